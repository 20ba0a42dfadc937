/*
 * Passes byte arrays through the two DPAPI calls and hands back fresh ones. blobOf() lends the
 * input to Windows without copying it; takeBlob() copies the buffer Windows allocated, then wipes
 * and frees it, and turns a failed call into nullopt.
 */
#include "dpapi_data_protection.h"

#include <windows.h>
// after windows.h, whose types it uses
#include <dpapi.h>

namespace {

std::optional<QByteArray> takeBlob(BOOL ok, DATA_BLOB &blob)
{
    if (!ok)
        return std::nullopt;
    QByteArray bytes(
        reinterpret_cast<const char *>(blob.pbData), static_cast<qsizetype>(blob.cbData));
    // After decryption this buffer holds the plain text, so it is wiped before the memory goes
    // back to the heap.
    SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
    return bytes;
}

DATA_BLOB blobOf(const QByteArray &bytes)
{
    // The blob points into the array's own memory, so `bytes` must stay alive and unchanged while
    // the blob is in use.
    return DATA_BLOB { static_cast<DWORD>(bytes.size()),
        reinterpret_cast<BYTE *>(const_cast<char *>(bytes.constData())) };
}

} // namespace

std::optional<QByteArray> DpapiDataProtection::protect(const QByteArray &plain)
{
    DATA_BLOB in = blobOf(plain);
    DATA_BLOB out {};
    const BOOL ok = CryptProtectData(
        &in, L"orvanta", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    return takeBlob(ok, out);
}

std::optional<QByteArray> DpapiDataProtection::unprotect(const QByteArray &protectedData)
{
    DATA_BLOB in = blobOf(protectedData);
    DATA_BLOB out {};
    const BOOL ok = CryptUnprotectData(
        &in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    return takeBlob(ok, out);
}
