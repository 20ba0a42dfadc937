/*
 * Turns the stub picture address from the plug-in configuration into a local file URL for the
 * view. Store and icon cache changes both lead to the same rebuild, so it does not matter whether
 * the configuration or the cached file arrives last. A rebuild that ends in the same URL stays
 * silent.
 */
#include "eq_stub_controller.h"

#include "services/service_eq_context.h"
#include "services/service_url_disk_cache.h"
#include "support/app/service_registry.h"

EqStubController::EqStubController(QObject *parent)
    : QObject(parent)
    , m_store(inject<ServiceEqContext>())
    , m_iconCache(inject<ServiceIconCache>())
{
    connect(m_store.get(), &ServiceEqContext::changed, this, &EqStubController::rebuild);
    connect(m_iconCache.get(), &ServiceUrlDiskCache::changed, this, &EqStubController::rebuild);
    rebuild();
}

EqStubController::~EqStubController() = default;

void EqStubController::rebuild()
{
    const auto plugin = m_store->pluginStatic();
    const QString address = plugin && plugin->visual
        ? plugin->visual->stubImageUrl.value_or(QString()).trimmed()
        : QString();
    // A missing or blank address skips the cache lookup and ends as an empty URL.
    const std::optional<QString> path
        = address.isEmpty() ? std::nullopt : m_iconCache->pathFor(address);
    const QUrl picture = path ? QUrl::fromLocalFile(*path) : QUrl();
    if (picture == m_configuredPicture)
        return;
    m_configuredPicture = picture;
    emit configuredPictureChanged();
}
