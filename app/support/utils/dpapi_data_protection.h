#pragma once

#include "data_protection.h"

// The Windows per-user data protection (CryptProtectData): the bytes can be
// read back only by the same user on the same machine.
class DpapiDataProtection : public DataProtection
{
public:
    std::optional<QByteArray> protect(const QByteArray &plain) override;
    std::optional<QByteArray> unprotect(const QByteArray &protectedData) override;
};
