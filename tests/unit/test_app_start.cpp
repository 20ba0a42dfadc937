/*
 * Checks that App::init leaves the core services registered, configured and shared, and that
 * App::_logAppVersion writes a single line whether or not the version can be read. Every test has
 * its own registry scope, and QCoro::waitFor runs each start-up coroutine to its end before
 * anything is checked. The version tests skip App::init and register a logger and a package reader
 * by hand, which lets them compare the entire log.
 */
#include "app.h"
#include "configs/app_config.h"
#include "services/layout/service_layout_resolver.h"
#include "services/layout/service_queue_layout.h"
#include "services/service_queue_background_sampler.h"
#include "support/tools/tools_device.h"
#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_storage.h"
#include "support/wrappers/wrapper_package_info.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"

#include <QCoro/QCoroTask>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAppStart : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;

private slots:
    void init() { m_scope = std::make_unique<RegistryScope>(false); }
    void cleanup() { m_scope.reset(); }

    void initBringsUpTheCoreInOrder()
    {
        auto config = std::make_shared<AppConfig>();
        config->componentKey = u"test-component"_s;
        QCoro::waitFor(App::init(config));

        auto &registry = ServiceRegistry::instance();
        // Raw pointers are compared, so the registry must hold the very object that was passed in
        // and not a copy of it.
        QCOMPARE(registry.get<AppConfig>().get(), config.get());
        QVERIFY(registry.get<ToolsStorage>()->isOpen());
        // QColor::fromRgba reads the number as 0xAARRGGBB, so the leading FF makes both colours
        // fully opaque.
        QCOMPARE(ToolsFlushbar::messageColor, QColor::fromRgba(0xFF8FC056));
        QCOMPARE(ToolsFlushbar::errorColor, QColor::fromRgba(0xFFE74C3C));
        QCOMPARE(registry.get<ToolsFlushbar>()->displayTime(), std::chrono::seconds(7));
        QCOMPARE(registry.get<ToolsDevice>()->systemOverlayStyle(), SystemOverlayStyle {});

        // After the application's set-up the package information is shared.
        QCOMPARE(
            registry.get<WrapperPackageInfo>().get(), registry.get<WrapperPackageInfo>().get());

        // This is only the beginning of the line: a build number may follow the version, hence
        // startsWith below. The line is searched for among all messages, as init may log others.
        const QString expected = u"[App._logAppVersion] Версия приложения: "_s
            + WrapperPackageInfo::buildInfo().version;
        const QStringList messages = loggedMessages();
        QVERIFY2(std::any_of(messages.begin(), messages.end(),
                     [&](const QString &message) { return message.startsWith(expected); }),
            qPrintable(messages.join(u'\n')));
    }

    void layoutServicesAreSingletons()
    {
        QCoro::waitFor(App::init(std::make_shared<AppConfig>()));

        auto &registry = ServiceRegistry::instance();
        // Two lookups must give the same object. A service registered as a factory would give a
        // new one each time and fail here.
        QCOMPARE(registry.get<ServiceLayoutResolver>().get(),
            registry.get<ServiceLayoutResolver>().get());
        QCOMPARE(
            registry.get<ServiceQueueLayout>().get(), registry.get<ServiceQueueLayout>().get());
        QCOMPARE(registry.get<ServiceQueueBackgroundSampler>().get(),
            registry.get<ServiceQueueBackgroundSampler>().get());
    }

    void bundledOrderFontIsUsedWhateverTheMachineHas()
    {
        QCoro::waitFor(App::init(std::make_shared<AppConfig>()));

        QVERIFY(BundledFonts::registerAll().contains(u"Inter"_s));
        // Qt quietly substitutes another family when the requested one is missing. QFontInfo
        // reports the font actually chosen, so a substitute shows up here.
        const QFontInfo resolved(QFont(u"Inter"_s));
        QCOMPARE(resolved.family(), u"Inter"_s);
        // Orders carry guest names in Cyrillic; the clock and cards use weight 600.
        QVERIFY(QFontDatabase::writingSystems(u"Inter"_s).contains(QFontDatabase::Cyrillic));
        // Without this style in the font database, Qt would settle for another weight when 600 is
        // asked for.
        QVERIFY(QFontDatabase::styles(u"Inter"_s).contains(u"Semi Bold"_s));
    }

    void versionLineJoinsVersionAndBuildNumber_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("buildNumber");
        QTest::addColumn<QString>("expected");

        // The build number is joined with a dot, so 1.4.0 and 17 give 1.4.0.17. Both parts are
        // trimmed first, and a build number that is empty or all blanks leaves out the dot too.
        QTest::newRow("with build number")
            << u"1.4.0"_s << u"17"_s << u"Версия приложения: 1.4.0.17"_s;
        QTest::newRow("blanks trimmed")
            << u" 1.4.0 "_s << u" 17\n"_s << u"Версия приложения: 1.4.0.17"_s;
        QTest::newRow("empty build number") << u"1.4.0"_s << u""_s << u"Версия приложения: 1.4.0"_s;
        QTest::newRow("blank build number")
            << u"1.4.0"_s << u"   "_s << u"Версия приложения: 1.4.0"_s;
    }

    void versionLineJoinsVersionAndBuildNumber()
    {
        QFETCH(QString, version);
        QFETCH(QString, buildNumber);
        QFETCH(QString, expected);

        registerLogger({});
        // The factory and the reader inside it run later than this statement, so both lambdas hold
        // copies of the row's strings.
        ServiceRegistry::instance().registerLazySingleton<WrapperPackageInfo>([=] {
            return std::make_shared<WrapperPackageInfo>([=] {
                return WrapperPackageInfo::PackageInfo { version, buildNumber };
            });
        });
        QCoro::waitFor(App::_logAppVersion());

        // The whole list is compared, so any additional message would fail the row.
        QCOMPARE(loggedMessages(), QStringList { u"[App._logAppVersion] "_s + expected });
    }

    void unreadableVersionIsLoggedAndStartGoesOn()
    {
        registerLogger({});
        ServiceRegistry::instance().registerLazySingleton<WrapperPackageInfo>([] {
            // The return type is spelled out because a body that only throws would be deduced as
            // returning void.
            return std::make_shared<WrapperPackageInfo>([]() -> WrapperPackageInfo::PackageInfo {
                throw std::runtime_error("no package");
            });
        });
        // waitFor rethrows what escapes the coroutine, so the test gets past this line only if
        // _logAppVersion handles the exception itself.
        QCoro::waitFor(App::_logAppVersion());

        // Whole lines are read here instead of messages, since the level mark [E] and the error
        // text are part of what is checked.
        const QStringList lines = loggedLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(
            lines.first().endsWith(
                u"[E] [App._logAppVersion] Не удалось прочитать версию приложения  ERROR: no package"_s),
            qPrintable(lines.first()));
    }
};

// The font test needs a QGuiApplication, so this suite cannot use the QTEST_GUILESS_MAIN of its
// neighbours.
ORVANTA_GUI_TEST_MAIN(TestAppStart)

#include "test_app_start.moc"
