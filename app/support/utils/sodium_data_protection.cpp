/*
 * Encrypts and decrypts byte arrays with libsodium's secretbox under a key held in a file.
 * protect() and unprotect() both get the key from key(), which initialises the library, tries
 * readKey(), falls back to createKey() and caches the result in m_key for the life of the object.
 * The layout protect() writes is the one unprotect() takes apart, so the two must change together,
 * along with the format byte.
 */
#include "sodium_data_protection.h"

#include "support/libs/logger/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char formatVersion = 1;

} // namespace

SodiumDataProtection::SodiumDataProtection(QString keyFilePath)
    : m_keyFilePath(std::move(keyFilePath))
{ }

std::optional<QByteArray> SodiumDataProtection::protect(const QByteArray &plain)
{
    const auto secret = key();
    if (!secret)
        return std::nullopt;

    // Format byte, 24-byte nonce, 16-byte authentication tag, then as many bytes as the plain
    // text: 5 bytes of input give 1 + 24 + 16 + 5 = 46.
    QByteArray result(
        1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), 0);
    auto *out = reinterpret_cast<unsigned char *>(result.data());
    out[0] = formatVersion;
    unsigned char *nonce = out + 1;
    // A nonce must not repeat under the same key, so each call draws a new one. It is no secret
    // and travels in front of the ciphertext.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
        reinterpret_cast<const unsigned char *>(plain.constData()), plain.size(), nonce,
        reinterpret_cast<const unsigned char *>(secret->constData()));
    return result;
}

std::optional<QByteArray> SodiumDataProtection::unprotect(const QByteArray &protectedData)
{
    constexpr qsizetype headerSize = 1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // The size test comes first because it makes reading byte 0 valid and keeps the subtractions
    // below from going negative. Malformed input is turned away here before any key file is read
    // or created.
    if (protectedData.size() < headerSize || protectedData[0] != formatVersion)
        return std::nullopt;
    const auto secret = key();
    if (!secret)
        return std::nullopt;

    const auto *in = reinterpret_cast<const unsigned char *>(protectedData.constData());
    const unsigned char *nonce = in + 1;
    const unsigned char *cipher = nonce + crypto_secretbox_NONCEBYTES;
    const auto cipherSize
        = static_cast<unsigned long long>(protectedData.size() - 1 - crypto_secretbox_NONCEBYTES);
    // The cipher size includes the tag: 46 protected bytes leave 21 here, and 21 - 16 = 5 bytes of
    // plain text.
    QByteArray plain(cipherSize - crypto_secretbox_MACBYTES, 0);
    // The tag is verified as part of opening, so a different key or a single altered byte gives
    // nullopt instead of garbage.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), cipher,
            cipherSize, nonce, reinterpret_cast<const unsigned char *>(secret->constData()))
        != 0)
        return std::nullopt;
    return plain;
}

std::optional<QByteArray> SodiumDataProtection::key()
{
    if (m_key)
        return m_key;
    // Must come before the key is generated or used. A repeated call returns 1, which is why only
    // negative values count as failure.
    if (sodium_init() < 0) {
        logE(QStringLiteral("libsodium could not be initialised"));
        return std::nullopt;
    }
    m_key = readKey();
    if (!m_key)
        m_key = createKey();
    return m_key;
}

std::optional<QByteArray> SodiumDataProtection::readKey() const
{
    QFile file(m_keyFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asks for one byte more than a key has, so that a file that is too long is noticed as well as
    // one that is too short.
    const QByteArray bytes = file.read(crypto_secretbox_KEYBYTES + 1);
    if (bytes.size() != crypto_secretbox_KEYBYTES) {
        logW(QStringLiteral("key file is damaged and will be replaced: %1").arg(m_keyFilePath));
        return std::nullopt;
    }
    // Whatever widened the permissions, the key stays the user's own.
    ::chmod(QFile::encodeName(m_keyFilePath).constData(), S_IRUSR | S_IWUSR);
    return bytes;
}

std::optional<QByteArray> SodiumDataProtection::createKey() const
{
    QDir().mkpath(QFileInfo(m_keyFilePath).absolutePath());

    QByteArray bytes(crypto_secretbox_KEYBYTES, 0);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(bytes.data()));

    // Written beside the target and renamed over it, so a reader never sees
    // half a key; created 0600 from the start, so it is never readable by others.
    const QByteArray target = QFile::encodeName(m_keyFilePath);
    // In the same folder as the target, hence on the same file system, where rename() replaces the
    // old file in one step.
    const QByteArray temporary = target + ".new";
    ::unlink(temporary.constData());
    const int fd
        = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    bool written = fd >= 0 && ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    // Flushed before the rename, so that the final name is not given to data still waiting to be
    // written.
    written = fd >= 0 && ::fsync(fd) == 0 && written;
    if (fd >= 0)
        ::close(fd);
    if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        logE(QStringLiteral("cannot create the key file %1").arg(m_keyFilePath),
            QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    return bytes;
}
