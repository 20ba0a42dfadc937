#pragma once

#include <QByteArray>

#include <memory>
#include <optional>

// Protects small secrets at rest for the current user of the machine: the
// protected bytes are useless to other users and on other machines.
class DataProtection
{
public:
    virtual ~DataProtection() = default;

    // The protected form of `plain`, or nothing when protection is unavailable.
    virtual std::optional<QByteArray> protect(const QByteArray &plain) = 0;

    // The original bytes, or nothing when `protectedData` was altered, made
    // by another user or machine, or cannot be read for any other reason.
    virtual std::optional<QByteArray> unprotect(const QByteArray &protectedData) = 0;

    // The platform's protection: DPAPI on Windows, a per-user key file elsewhere.
    static std::shared_ptr<DataProtection> createDefault(const QString &keyDirectory);
};
