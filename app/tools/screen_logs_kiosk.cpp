/*
 * Stores the log viewer's text as a file on the kiosk and tells the staff how it went. The text
 * passes from the viewer through save() to saveText(), which picks the folder, names the file by
 * the clock, writes it and logs the outcome. A failure travels back as an optional message, and
 * save() turns it into an alert and the title and text it returns.
 */
#include "screen_logs_kiosk.h"

#include "support/app/service_registry.h"
#include "support/libs/logger/log.h"
#include "support/libs/logger/screen_logs_controller.h"
#include "views/foundation/clock.h"
#include "views/home/logical_screen_overlay.h"
#include "views/service/widget_alert.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// Why `text` did not get into the file `path` in `folder`, in words for
// the staff; none once it is there.
std::optional<QString> failureToWrite(
    const QString &text, const QString &folder, const QString &path)
{
    // Without its folder a file only says "Unknown error": name the folder.
    if (!QDir().mkpath(folder))
        return u"Не удалось создать папку "_s + QDir::toNativeSeparators(folder);
    QSaveFile file(path);
    // The steps stop at the first failure, so errorString() describes that step. QSaveFile puts
    // the file at its final path only in commit(), so a failed write leaves no partial log there.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        return u"Не удалось записать "_s + QDir::toNativeSeparators(path) + u": "_s
            + file.errorString();
    return std::nullopt;
}

} // namespace

QString ScreenLogsKiosk::defaultFolder()
{
    // writableLocation() returns an empty string when the location cannot be determined, hence the
    // second choice below.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty())
        return downloads;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QVariantMap ScreenLogsKiosk::save(ScreenLogsController *viewer, QQuickItem *view) const
{
    // Without a viewer the text is empty, and a file is still written.
    const Saved saved = saveText(viewer ? viewer->logs()->allText() : QString());
    WidgetAlert result;
    result.title = saved.error ? u"Ошибка сохранения"_s : u"Логи сохранены"_s;
    result.message = saved.error.value_or(saved.path);
    result.buttonLabel = u"OK"_s;
    if (view)
        result.show(view);
    return { { u"title"_s, result.title }, { u"text"_s, *result.message } };
}

void ScreenLogsKiosk::close(QQuickItem *view) const
{
    LogicalScreenOverlay::closeEnclosing(view);
}

ScreenLogsKiosk::Saved ScreenLogsKiosk::saveText(const QString &text, const QString &folder)
{
    const QString directory = folder.isEmpty() ? defaultFolder() : folder;
    const QString name
        = u"logs-"_s + QString::number(inject<Clock>()->epochMilliseconds()) + u".txt"_s;
    const QString path = QDir(directory).filePath(name);
    Saved saved { QDir::toNativeSeparators(path), failureToWrite(text, directory, path) };
    if (saved.error)
        logE(u"Ошибка сохранения логов"_s, *saved.error);
    else
        logI(u"Логи сохранены: "_s + saved.path);
    return saved;
}
