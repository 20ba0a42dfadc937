#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QString>

// What tells one version of a file from the next: its modification time and
// size (-1 when it does not exist).
struct FileStamp
{
    QDateTime modified;
    qint64 size = -1;

    static FileStamp of(const QString &path)
    {
        const QFileInfo file(path);
        return FileStamp { file.lastModified(), file.exists() ? file.size() : -1 };
    }

    bool operator==(const FileStamp &) const = default;
};
