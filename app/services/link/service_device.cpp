/*
 * Settles on one computer name and keeps it in memory and storage. init() has to run before
 * getDeviceName(), otherwise the system name is read and written over the stored one.
 */
#include "service_device.h"

#include "support/app/service_registry.h"
#include "support/tools/storage_keys.h"
#include "support/tools/tools_storage.h"

#include <QSysInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

void ServiceDevice::init()
{
    const auto stored = inject<ToolsStorage>()->getStringNullable(StorageKeys::deviceName);
    if (stored && !stored->isEmpty())
        m_name = *stored;
}

QCoro::Task<QString> ServiceDevice::getDeviceName()
{
    if (!m_name) {
        const QString name = readComputerName();
        m_name = name;
        // An empty name is cached for this run but not stored, so the next run asks the system
        // again.
        if (!name.isEmpty())
            inject<ToolsStorage>()->putString(StorageKeys::deviceName, name);
    }
    co_return *m_name;
}

QString ServiceDevice::readComputerName()
{
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    // On input size counts the terminating null, on success it holds the length without it.
    if (GetComputerNameW(buffer, &size))
        return QString::fromWCharArray(buffer, int(size));
    return {};
#else
    return QSysInfo::machineHostName();
#endif
}
