/*
 * Finds the corner colour of a picture given as a file, an address or raw bytes; all three end in
 * bottomRightColor(). Files and addresses look in m_samples first and store only a found colour,
 * so a failed attempt is repeated on the next call. Raw bytes have no key and are decoded each
 * time.
 */
#include "service_queue_background_sampler.h"

#include <QBuffer>
#include <QCoro/QCoroNetworkReply>
#include <QFile>
#include <QImageReader>
#include <QNetworkReply>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct ReplyDeleter
{
    // Deletion is deferred because the coroutine may be resumed from the reply's own finished
    // signal, and the sender must survive until that returns.
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// Only pictures of the web: the network manager would just as well read a
// local file, a resource of the program or the bytes of a data: address.
bool isWebAddress(const QUrl &address)
{
    const QString scheme = address.scheme();
    return address.isValid() && !address.host().isEmpty()
        && (scheme.compare(u"http"_s, Qt::CaseInsensitive) == 0
            || scheme.compare(u"https"_s, Qt::CaseInsensitive) == 0);
}

} // namespace

QCoro::Task<std::optional<QColor>> ServiceQueueBackgroundSampler::sampleFileBottomRight(
    QString path)
{
    // The path alone is the key, so a file replaced under the same path keeps its first colour.
    const QString key = u"file:"_s + path;
    if (const auto found = m_samples.constFind(key); found != m_samples.constEnd())
        co_return *found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxPictureBytes)
        co_return std::nullopt;
    const std::optional<QColor> color = bottomRightColor(file.readAll());
    if (color)
        m_samples.insert(key, *color);
    co_return color;
}

QCoro::Task<std::optional<QColor>> ServiceQueueBackgroundSampler::sampleUrlBottomRight(QString url)
{
    const QString key = url.trimmed();
    if (key.isEmpty())
        co_return std::nullopt;
    if (const auto found = m_samples.constFind(key); found != m_samples.constEnd())
        co_return *found;
    const std::optional<QByteArray> body = co_await fetch(key);
    if (!body || body->isEmpty())
        co_return std::nullopt;
    const std::optional<QColor> color = bottomRightColor(*body);
    if (color)
        m_samples.insert(key, *color);
    co_return color;
}

QCoro::Task<std::optional<QColor>> ServiceQueueBackgroundSampler::sampleBytesBottomRight(
    QByteArray bytes)
{
    co_return bottomRightColor(bytes);
}

std::optional<QColor> ServiceQueueBackgroundSampler::bottomRightColor(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    const QImage frame = reader.read();
    if (frame.isNull() || frame.width() < 1 || frame.height() < 1)
        return std::nullopt;
    // Pixels count from zero: in a 1920 by 1080 frame this is (1919, 1079).
    QColor corner = frame.pixelColor(frame.width() - 1, frame.height() - 1);
    if (!corner.isValid())
        return std::nullopt;
    // The alpha is overwritten, not blended: red 10, green 20, blue 30 at half opacity becomes the
    // same three values, fully opaque.
    corner.setAlpha(255);
    return corner.toRgb();
}

QCoro::Task<std::optional<QByteArray>> ServiceQueueBackgroundSampler::fetch(QString url)
{
    const QUrl address(url);
    if (!isWebAddress(address))
        co_return std::nullopt;
    QNetworkRequest request(address);
    request.setTransferTimeout(int(std::chrono::milliseconds(transferTimeout).count()));
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(m_network.get(request));
    QNetworkReply *pending = reply.get();
    // abort() ends the wait below with an error, so an oversized answer takes the same way out as
    // a failed one.
    connect(pending, &QNetworkReply::downloadProgress, pending, [pending](qint64 received, qint64) {
        if (received > maxPictureBytes)
            pending->abort();
    });
    co_await pending;
    if (reply->error() != QNetworkReply::NoError)
        co_return std::nullopt;
    co_return reply->readAll();
}
