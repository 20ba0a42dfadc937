/*
 * Decodes off the calling thread and drops the pixels, keeping just the error text.
 */
#include "image_preloader.h"

#include <QCoro/QCoroFuture>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

namespace ImagePreloader {

QCoro::Task<std::optional<QString>> preload(QString path)
{
    // The path is captured by copy, so the worker does not reach into the coroutine's frame.
    QFuture<QString> decoding = QtConcurrent::run([path] {
        QImageReader reader(path);
        return reader.read().isNull() ? reader.errorString() : QString();
    });
    const QString error = co_await decoding;
    if (error.isEmpty())
        co_return std::nullopt;
    co_return error;
}

} // namespace ImagePreloader
