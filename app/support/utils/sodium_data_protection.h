#pragma once

#include "data_protection.h"

#include <QString>

// Authenticated encryption (libsodium secretbox) under a random key kept in
// a file that only the current user may read (mode 0600). The key file is
// created on first use; a damaged one is replaced, which makes what it
// protected unreadable, as a lost key should.
//
// Layout of the protected bytes: a format byte, the nonce, the ciphertext.
class SodiumDataProtection : public DataProtection
{
public:
    explicit SodiumDataProtection(QString keyFilePath);

    std::optional<QByteArray> protect(const QByteArray &plain) override;
    std::optional<QByteArray> unprotect(const QByteArray &protectedData) override;

    const QString &keyFilePath() const { return m_keyFilePath; }

private:
    // The key, read or created on first use.
    std::optional<QByteArray> key();
    std::optional<QByteArray> readKey() const;
    std::optional<QByteArray> createKey() const;

    QString m_keyFilePath;
    std::optional<QByteArray> m_key;
};
