#pragma once

#include <QByteArray>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>

#include <chrono>
#include <optional>

// The colour of the bottom-right pixel of a column's background picture,
// from which the column's header colour is derived. Pictures come from a
// file or by a plain GET of their http or https address (a client of its
// own, without the backends' interceptors); other schemes give no colour. Found colours are
// remembered for the life of the process. Nothing here ever fails: a picture that cannot be had or
// decoded gives no colour, and the header keeps its configured colours.
class ServiceQueueBackgroundSampler : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds transferTimeout { 30 };
    // A larger answer is no background picture; it is not read to the end.
    static constexpr qint64 maxPictureBytes = 64 * 1024 * 1024;

    QCoro::Task<std::optional<QColor>> sampleFileBottomRight(QString path);
    QCoro::Task<std::optional<QColor>> sampleUrlBottomRight(QString url);
    QCoro::Task<std::optional<QColor>> sampleBytesBottomRight(QByteArray bytes);

    // The first frame's bottom-right pixel, opaque.
    static std::optional<QColor> bottomRightColor(const QByteArray &bytes);

private:
    QCoro::Task<std::optional<QByteArray>> fetch(QString url);

    QHash<QString, QColor> m_samples; // "file:" + path, or the address
    QNetworkAccessManager m_network;
};
