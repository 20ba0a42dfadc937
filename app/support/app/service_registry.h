#pragma once

#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

// Thrown when the registry is used against its contract: a lookup of a type
// that was never registered, a second registration of the same type, a
// lookup with the wrong parameter types, or a dependency cycle. These are
// programming errors, so they fail loudly instead of yielding a null object.
class ServiceRegistryError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// The process-wide service locator. Long-lived services are registered once
// at start-up, keyed by their type, and looked up by type from then on.
//
// Four kinds of registration exist:
//  - singleton: an instance created by the caller and shared;
//  - lazy singleton: created by its factory on the first lookup, then shared;
//  - factory: a new object on every lookup;
//  - two-parameter factory: a new object built from the lookup's arguments.
//
// The registry is used from the UI thread only.
class ServiceRegistry
{
public:
    template<class T> using Factory = std::function<std::shared_ptr<T>()>;
    template<class T, class P1, class P2>
    using ParamFactory = std::function<std::shared_ptr<T>(P1, P2)>;

    // The registry shared by the application and its support layer.
    static ServiceRegistry &instance();

    template<class T> void registerSingleton(std::shared_ptr<T> service)
    {
        if (!service)
            fail("registerSingleton", typeid(T), "a null instance");
        Entry entry;
        entry.kind = Kind::Singleton;
        entry.instance = std::move(service);
        add(typeid(T), std::move(entry));
    }

    template<class T> void registerLazySingleton(Factory<T> factory)
    {
        Entry entry;
        entry.kind = Kind::LazySingleton;
        entry.factory = [factory = std::move(factory)] { return std::shared_ptr<void>(factory()); };
        add(typeid(T), std::move(entry));
    }

    template<class T> void registerFactory(Factory<T> factory)
    {
        Entry entry;
        entry.kind = Kind::Factory;
        entry.factory = [factory = std::move(factory)] { return std::shared_ptr<void>(factory()); };
        add(typeid(T), std::move(entry));
    }

    template<class T, class P1, class P2> void registerFactoryParam(ParamFactory<T, P1, P2> factory)
    {
        Entry entry;
        entry.kind = Kind::ParamFactory;
        entry.paramFactory = std::move(factory);
        add(typeid(T), std::move(entry));
    }

    template<class T> bool isRegistered() const { return m_entries.contains(typeid(T)); }

    // Removes the registration of T; shared instances stay alive for as long
    // as somebody still holds them.
    template<class T> void unregister()
    {
        if (m_entries.erase(typeid(T)) == 0)
            fail("unregister", typeid(T), "a type that is not registered");
    }

    template<class T> std::shared_ptr<T> get()
    {
        return std::static_pointer_cast<T>(resolve(typeid(T)));
    }

    template<class T, class P1, class P2> std::shared_ptr<T> get(P1 first, P2 second)
    {
        Entry &entry = find(typeid(T));
        if (entry.kind != Kind::ParamFactory)
            fail("get", typeid(T), "parameters for a type registered without them");
        const auto *factory = std::any_cast<ParamFactory<T, P1, P2>>(&entry.paramFactory);
        if (!factory)
            fail("get", typeid(T), "parameters of other types than registered");
        return (*factory)(std::move(first), std::move(second));
    }

    // Forgets every registration; used by tests between cases.
    void reset();

private:
    enum class Kind { Singleton, LazySingleton, Factory, ParamFactory };

    struct Entry
    {
        Kind kind = Kind::Singleton;
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>()> factory;
        std::any paramFactory;
        bool creating = false;
    };

    void add(std::type_index type, Entry entry);
    Entry &find(std::type_index type);
    std::shared_ptr<void> resolve(std::type_index type);
    [[noreturn]] static void fail(const char *operation, std::type_index type, const char *what);

    std::unordered_map<std::type_index, Entry> m_entries;
};

// Shorthand for a lookup in the process-wide registry.
template<class T> std::shared_ptr<T> inject()
{
    return ServiceRegistry::instance().get<T>();
}
