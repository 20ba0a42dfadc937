/*
 * Keeps the token in m_authData and as JSON under one storage key. init() fills the memory copy
 * from storage, while getNewToken() passes a fetched token through setAuthData(), which updates
 * both. Clearing removes both again, and clearApp() goes on to the payloads.
 */
#include "service_auth.h"

#include "api/auth_rest_client.h"
#include "api/request.h"
#include "configs/app_config.h"
#include "service_payloads.h"
#include "support/libs/logger/log.h"
#include "support/tools/storage_keys.h"
#include "support/tools/tools_storage.h"

void ServiceAuth::init()
{
    // Reset first, so that a missing or unreadable stored value leaves no earlier token behind.
    m_authData.reset();
    const auto stored = inject<ToolsStorage>()->getStringNullable(StorageKeys::authData);
    if (!stored)
        return;
    try {
        m_authData = AuthData::fromJson(parseJsonDocument(stored->toStdString()));
    } catch (const DocumentError &error) {
        logW(QStringLiteral("stored token cannot be read; a new one will be requested"), error);
    }
}

bool ServiceAuth::isContainsToken() const
{
    // Either token is enough, so accessToken() can still be empty when this is true.
    return m_authData
        && (!m_authData->accessToken.isEmpty() || !m_authData->refreshToken.isEmpty());
}

QString ServiceAuth::accessToken() const
{
    return m_authData ? m_authData->accessToken : QString();
}

void ServiceAuth::setAuthData(const std::optional<AuthData> &data)
{
    m_authData = data;
    const auto storage = inject<ToolsStorage>();
    if (!data)
        storage->removeQuietly(StorageKeys::authData);
    else
        storage->putString(StorageKeys::authData, toQString(data->toJson().dump()));
}

QCoro::Task<AuthData> ServiceAuth::getNewToken(bool withProgress)
{
    const auto config = inject<AppConfig>();
    Request<AuthData> request(inject<AuthRestClient>()->getToken(
                                  config->authPassword, config->authRealm, config->authUsername),
        /*isAutoCatchTokenError=*/false, /*isShowDefaultErrors=*/false);
    if (withProgress)
        request.withProgressDialog();
    const ResponseDetails<AuthData> details = co_await request.send();
    // The dereferences below rely on throwFailure() leaving the function by an exception.
    if (!details.data)
        details.throwFailure(QStringLiteral("Failed auth.getToken"));
    setAuthData(*details.data);
    co_return *details.data;
}

QCoro::Task<> ServiceAuth::clear()
{
    m_authData.reset();
    inject<ToolsStorage>()->removeQuietly(StorageKeys::authData);
    co_return;
}

QCoro::Task<> ServiceAuth::clearApp()
{
    // The token goes first, so it is already gone if clearing the payloads fails.
    co_await clear();
    co_await inject<ServicePayloads>()->clear();
}
