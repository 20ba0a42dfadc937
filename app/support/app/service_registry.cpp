#include "service_registry.h"

#include <QtGlobal>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

namespace {

// GCC and Clang give mangled type names; MSVC's are readable already.
std::string readableTypeName(std::type_index type)
{
#if __has_include(<cxxabi.h>)
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
#else
    return type.name();
#endif
}

} // namespace

ServiceRegistry &ServiceRegistry::instance()
{
    // Deliberately never destroyed: services live until the process ends and
    // must not be torn down in an arbitrary order after the event loop is gone.
    static auto *registry = new ServiceRegistry;
    return *registry;
}

void ServiceRegistry::reset()
{
    // Move the entries out first so that destructors which use the registry
    // find it in a consistent state.
    auto entries = std::move(m_entries);
    m_entries.clear();
}

void ServiceRegistry::add(std::type_index type, Entry entry)
{
    if (m_entries.contains(type))
        fail("register", type, "a type that is already registered");
    m_entries.emplace(type, std::move(entry));
}

ServiceRegistry::Entry &ServiceRegistry::find(std::type_index type)
{
    const auto it = m_entries.find(type);
    if (it == m_entries.end())
        fail("get", type, "a type that is not registered");
    return it->second;
}

std::shared_ptr<void> ServiceRegistry::resolve(std::type_index type)
{
    Entry &entry = find(type);
    switch (entry.kind) {
    case Kind::Singleton:
        return entry.instance;
    case Kind::Factory:
        return entry.factory();
    case Kind::ParamFactory:
        fail("get", type, "a type that needs two parameters");
    case Kind::LazySingleton:
        break;
    }

    if (entry.instance)
        return entry.instance;
    if (entry.creating)
        fail("get", type, "a type whose factory depends on itself");
    entry.creating = true;
    std::shared_ptr<void> created;
    try {
        created = entry.factory();
    } catch (...) {
        // The factory may have registered more types, so look the entry up again.
        find(type).creating = false;
        throw;
    }
    Entry &current = find(type);
    current.creating = false;
    current.instance = created;
    return created;
}

void ServiceRegistry::fail(const char *operation, std::type_index type, const char *what)
{
    const std::string message = std::string("ServiceRegistry: ") + operation + " of " + what + ": "
        + readableTypeName(type);
    qCritical("%s", message.c_str());
    throw ServiceRegistryError(message);
}
