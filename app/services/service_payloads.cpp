/*
 * Mirrors the pairing between memory and storage: init() reads both entries, and the setters and
 * clear() change the member and its stored entry together, so the getters need no storage access.
 * The payload is stored as JSON text, the mode by its name.
 */
#include "service_payloads.h"

#include "support/app/service_registry.h"
#include "support/libs/logger/log.h"
#include "support/tools/storage_keys.h"
#include "support/tools/tools_storage.h"

void ServicePayloads::init()
{
    const auto storage = inject<ToolsStorage>();
    m_payload.reset();
    if (const auto stored = storage->getStringNullable(StorageKeys::payload)) {
        try {
            m_payload = RootPayload::fromJson(parseJsonDocument(stored->toStdString()));
        } catch (const DocumentError &error) {
            // m_payload was reset before parsing, so a failure here leaves the board unpaired;
            // removing the entry keeps the next start from failing on it again.
            logE(QStringLiteral("Failed parse stored payload, clearing cache"), error);
            storage->remove(StorageKeys::payload);
        }
    }
    m_subscriptionMode.reset();
    if (const auto stored = storage->getStringNullable(StorageKeys::subscriptionMode))
        m_subscriptionMode = subscriptionModeFromName(*stored);
}

void ServicePayloads::setData(const RootPayload &payload)
{
    m_payload = payload;
    inject<ToolsStorage>()->putString(StorageKeys::payload, toQString(payload.toJson().dump()));
}

void ServicePayloads::setSubscriptionMode(SubscriptionMode mode)
{
    m_subscriptionMode = mode;
    inject<ToolsStorage>()->putString(StorageKeys::subscriptionMode, subscriptionModeName(mode));
}

std::optional<QString> ServicePayloads::getSubscriptionAttributeValue(SubscriptionMode mode) const
{
    if (!m_payload)
        return std::nullopt;
    const TerminalInfo &info = m_payload->payload.terminalInfo;
    if (mode == SubscriptionMode::terminalGroup)
        return info.terminalGroup.id;
    // A paired board whose restaurant has no id gives an empty string, which callers can tell
    // apart from the nullopt of an unpaired one.
    return info.restaurant.id.value_or(QString());
}

QCoro::Task<> ServicePayloads::clear()
{
    m_payload.reset();
    m_subscriptionMode.reset();
    const auto storage = inject<ToolsStorage>();
    storage->removeQuietly(StorageKeys::payload);
    storage->removeQuietly(StorageKeys::subscriptionMode);
    co_return;
}
