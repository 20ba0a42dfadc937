/*
 * Chooses the protection at build time: Windows ignores the key directory, while other systems
 * pass the path of token.key inside it.
 */
#include "data_protection.h"

#ifdef Q_OS_WIN
#include "dpapi_data_protection.h"
#else
#include "sodium_data_protection.h"
#endif

#include <QString>

std::shared_ptr<DataProtection> DataProtection::createDefault(const QString &keyDirectory)
{
#ifdef Q_OS_WIN
    Q_UNUSED(keyDirectory)
    return std::make_shared<DpapiDataProtection>();
#else
    return std::make_shared<SodiumDataProtection>(keyDirectory + QStringLiteral("/token.key"));
#endif
}
