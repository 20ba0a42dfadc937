#pragma once

// Reads the QR code in a picture back with zbarimg, as a scanner would.

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

inline QString codeReaderPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
}

// What zbarimg reads in the picture; empty when it finds no code, and a
// note in parentheses when it cannot be run.
inline QString readCode(const QImage &image)
{
    const QString zbarimg = codeReaderPath();
    if (zbarimg.isEmpty())
        return QStringLiteral("(zbarimg is not installed: scripts/install-deps)");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("code.png"));
    if (!image.save(path))
        return QStringLiteral("(the grab could not be saved)");
    QProcess process;
    process.start(zbarimg, { QStringLiteral("--raw"), QStringLiteral("-q"), path });
    if (!process.waitForFinished(30000))
        return QStringLiteral("(zbarimg did not finish)");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
