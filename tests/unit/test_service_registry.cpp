/*
 * Pins down how ServiceRegistry hands out lazy singletons, factory-made objects, objects built
 * from arguments and ready instances, and which misuses throw ServiceRegistryError. Each test
 * builds its own registry on the stack, so registrations do not carry over from one test to the
 * next. The small types below are the services; numbers stamped on them by the factories show
 * which run made which object.
 */
#include "support/app/service_registry.h"

#include <QTest>

namespace {

struct Counter
{
    explicit Counter(int id = 0)
        : id(id)
    { }
    int id;
};

// Has no constructor, so the factories build a temporary with braces and let make_shared move it
// into the shared object.
struct Greeting
{
    QString text;
    int times;
};

struct Base
{
    virtual ~Base() = default;
    virtual QString name() const { return QStringLiteral("base"); }
};

struct Derived : Base
{
    QString name() const override { return QStringLiteral("derived"); }
};

// Empty because only its type matters: it is the key under which a factory that asks for itself
// gets registered.
struct SelfDependent
{
};

} // namespace

class TestServiceRegistry : public QObject
{
    Q_OBJECT

private slots:
    void lazySingletonIsCreatedOnceOnFirstLookup()
    {
        ServiceRegistry registry;
        int created = 0;
        // The counter is raised before it is used as the id, so the first object gets id 1 and the
        // counter also tells how often the factory ran.
        registry.registerLazySingleton<Counter>(
            [&] { return std::make_shared<Counter>(++created); });
        // Registering alone must not run the factory.
        QCOMPARE(created, 0);

        const auto first = registry.get<Counter>();
        const auto second = registry.get<Counter>();
        QCOMPARE(created, 1);
        // Compares addresses, because two separate Counters could carry equal ids.
        QCOMPARE(first.get(), second.get());
    }

    void factoryMakesANewObjectPerLookup()
    {
        ServiceRegistry registry;
        int created = 0;
        registry.registerFactory<Counter>([&] { return std::make_shared<Counter>(++created); });

        const auto first = registry.get<Counter>();
        const auto second = registry.get<Counter>();
        // Both pointers are still held here, so the second object cannot reuse the address of a
        // freed first one.
        QVERIFY(first.get() != second.get());
        QCOMPARE(first->id, 1);
        QCOMPARE(second->id, 2);
    }

    void paramFactoryBuildsFromItsArguments()
    {
        ServiceRegistry registry;
        registry.registerFactoryParam<Greeting, QString, int>([](QString text, int times) {
            return std::make_shared<Greeting>(Greeting { text, times });
        });

        const auto greeting = registry.get<Greeting>(QStringLiteral("привет"), 3);
        QCOMPARE(greeting->text, QStringLiteral("привет"));
        QCOMPARE(greeting->times, 3);
        // Equal arguments must not bring back an earlier result; greeting is still alive, so a
        // differing address proves a new object.
        QVERIFY(registry.get<Greeting>(QStringLiteral("привет"), 3).get() != greeting.get());
    }

    void paramFactoryRejectsOtherParameterTypes()
    {
        ServiceRegistry registry;
        registry.registerFactoryParam<Greeting, QString, int>([](QString text, int times) {
            return std::make_shared<Greeting>(Greeting { text, times });
        });

        // 1.5 is a double. A plain call would convert it to int, but the lookup has to match the
        // registered parameter types exactly and throw.
        QVERIFY_THROWS_EXCEPTION(
            ServiceRegistryError, registry.get<Greeting>(QStringLiteral("x"), 1.5));
        // Leaving the arguments out is a mismatch too, although the type itself is registered.
        QVERIFY_THROWS_EXCEPTION(ServiceRegistryError, registry.get<Greeting>());
    }

    void singletonInstanceIsSharedUnderItsRegisteredType()
    {
        ServiceRegistry registry;
        const auto instance = std::make_shared<Derived>();
        // Base is the key. The Derived pointer converts to a Base pointer to the same object, so
        // the address check below holds.
        registry.registerSingleton<Base>(instance);

        QCOMPARE(registry.get<Base>().get(), instance.get());
        QCOMPARE(registry.get<Base>()->name(), QStringLiteral("derived"));
        // The dynamic type of the instance does not count as a registration.
        QVERIFY(!registry.isRegistered<Derived>());
    }

    void unregisterThenRegisterAgainGivesTheNewService()
    {
        ServiceRegistry registry;
        registry.registerLazySingleton<Counter>([] { return std::make_shared<Counter>(1); });
        // Keeps a share of the first object beyond unregister(), for the last check of this test.
        const auto old = registry.get<Counter>();

        registry.unregister<Counter>();
        QVERIFY(!registry.isRegistered<Counter>());
        QVERIFY_THROWS_EXCEPTION(ServiceRegistryError, registry.get<Counter>());

        registry.registerLazySingleton<Counter>([] { return std::make_shared<Counter>(2); });
        QVERIFY(registry.isRegistered<Counter>());
        QCOMPARE(registry.get<Counter>()->id, 2);
        QCOMPARE(old->id, 1); // whoever held the old one keeps a valid object
    }

    void contractViolationsFailLoudly_data()
    {
        // The number selects the case in the switch of the test function, so a new row needs a new
        // case there.
        QTest::addColumn<int>("violation");
        QTest::newRow("lookup of an unregistered type") << 0;
        QTest::newRow("second registration of a type") << 1;
        QTest::newRow("unregister of an unregistered type") << 2;
        QTest::newRow("null singleton") << 3;
        QTest::newRow("factory that needs itself") << 4;
    }

    void contractViolationsFailLoudly()
    {
        QFETCH(int, violation);
        ServiceRegistry registry;
        // Counter is registered for case 1 and SelfDependent for case 4; Greeting stays
        // unregistered, which cases 0, 2 and 3 depend on.
        registry.registerLazySingleton<Counter>([] { return std::make_shared<Counter>(); });
        // The inner lookup starts while the outer one is still building the object, so the
        // registry must throw here or the two would call each other without end.
        registry.registerLazySingleton<SelfDependent>([&registry] {
            registry.get<SelfDependent>();
            return std::make_shared<SelfDependent>();
        });

        // Has to come before the violation. Qt Test fails the test if the announced message does
        // not arrive, so every row also requires a critical log line with this prefix.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ServiceRegistry: "));
        switch (violation) {
        case 0:
            QVERIFY_THROWS_EXCEPTION(ServiceRegistryError, registry.get<Greeting>());
            break;
        case 1:
            QVERIFY_THROWS_EXCEPTION(ServiceRegistryError,
                registry.registerFactory<Counter>([] { return std::make_shared<Counter>(); }));
            break;
        case 2:
            QVERIFY_THROWS_EXCEPTION(ServiceRegistryError, registry.unregister<Greeting>());
            break;
        case 3:
            QVERIFY_THROWS_EXCEPTION(
                ServiceRegistryError, registry.registerSingleton<Greeting>(nullptr));
            break;
        case 4:
            QVERIFY_THROWS_EXCEPTION(ServiceRegistryError, registry.get<SelfDependent>());
            break;
        }
    }

    void unregisteredLookupNamesTheType()
    {
        ServiceRegistry registry;
        // The type name is required twice: in the log line here and in the text of the exception
        // below.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Greeting"));
        try {
            registry.get<Greeting>();
            QFAIL("lookup of an unregistered type did not throw");
        } catch (const ServiceRegistryError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(u"Greeting"), error.what());
        }
    }

    void failedLazyFactoryCanBeRetried()
    {
        ServiceRegistry registry;
        bool fail = true;
        // Captures the flag by reference, so clearing it later changes the outcome of the same
        // registered factory.
        registry.registerLazySingleton<Counter>([&] {
            if (fail)
                throw std::runtime_error("not yet");
            return std::make_shared<Counter>(7);
        });

        // The failed attempt must leave the service neither created nor marked as being built, or
        // the next lookup could not run the factory again.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, registry.get<Counter>());
        fail = false;
        QCOMPARE(registry.get<Counter>()->id, 7);
    }

    void lazyFactoryMayLookUpOtherServices()
    {
        ServiceRegistry registry;
        registry.registerLazySingleton<Counter>([] { return std::make_shared<Counter>(5); });
        // A lookup of another type inside a running factory is no cycle and must work; the 5 of
        // the Counter arrives as times.
        registry.registerLazySingleton<Greeting>([&registry] {
            return std::make_shared<Greeting>(
                Greeting { QStringLiteral("hi"), registry.get<Counter>()->id });
        });
        QCOMPARE(registry.get<Greeting>()->times, 5);
    }
};

QTEST_GUILESS_MAIN(TestServiceRegistry)
#include "test_service_registry.moc"
