#include "file_text_sharing.h"

#include "support/libs/logger/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// Enough names for every share of one millisecond.
constexpr int maxNameAttempts = 100;

QString bounded(const QString &text)
{
    if (text.size() <= FileTextSharing::maxCharacters)
        return text;
    qsizetype kept = FileTextSharing::maxCharacters;
    if (text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept) + u"…[+%1 bytes]"_s.arg(text.sliced(kept).toUtf8().size());
}

QString fileName(const QDateTime &at, int attempt)
{
    const QString suffix = attempt > 1 ? u'-' + QString::number(attempt) : QString();
    return u"shared-"_s + at.toString(u"yyyyMMdd-HHmmss-zzz"_s) + suffix + u".txt"_s;
}

} // namespace

FileTextSharing::FileTextSharing(QString folder)
    : m_folder(std::move(folder))
{ }

QString FileTextSharing::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/shared"_s;
}

TextSharing::Outcome FileTextSharing::share(const QString &, const QString &text, QWindow *)
{
    QFile file;
    QString error = createFile(file);
    if (error.isEmpty()) {
        const QByteArray bytes = bounded(text).toUtf8();
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            error = file.errorString();
            file.remove();
        }
    }
    if (!error.isEmpty()) {
        const QString folder = QDir::toNativeSeparators(m_folder);
        logE(u"Не удалось сохранить запись в "_s + folder, error);
        return { false, u"Не удалось сохранить запись в "_s + folder };
    }
    const QString path = QDir::toNativeSeparators(file.fileName());
    logI(u"Запись сохранена: "_s + path);
    return { true, u"Запись сохранена: "_s + path };
}

QString FileTextSharing::createFile(QFile &file) const
{
    if (!QDir().mkpath(m_folder))
        return u"the folder cannot be made"_s;
    const QDateTime now = QDateTime::currentDateTime();
    for (int attempt = 1; attempt <= maxNameAttempts; ++attempt) {
        file.setFileName(QDir(m_folder).filePath(fileName(now, attempt)));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return {};
        if (!file.exists())
            return file.errorString();
    }
    return u"every name is taken"_s;
}
