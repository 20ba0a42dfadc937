#pragma once

#include "tools/resolved_queue_column_style.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class ServiceQueueBackgroundSampler;

// The look of one queue column panel (WidgetQueueColumn.qml): its colours,
// its background picture, its header title and icon. The column keeps an
// effective style: the given one, except that a column with a background
// picture takes its header colour from the picture's bottom-right pixel,
// darkened, with a readable title over it. Until the picture is sampled
// (and when sampling fails) the given colours are shown.
class QueueColumnController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A ResolvedQueueColumnStyle.
    Q_PROPERTY(QVariant style READ styleValue WRITE setStyleValue NOTIFY styleChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    // The family the board's configuration names for its texts, or empty.
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY titleFontChanged)

    Q_PROPERTY(QString titleText READ titleText NOTIFY titleChanged)
    // The configured family when the machine has it, else the heading face.
    Q_PROPERTY(QString titleFontFamily READ titleFontFamily NOTIFY titleFontChanged)
    Q_PROPERTY(QColor headerColor READ headerColor NOTIFY effectiveStyleChanged)
    Q_PROPERTY(QColor bodyColor READ bodyColor NOTIFY effectiveStyleChanged)
    Q_PROPERTY(QColor titleColor READ titleColor NOTIFY effectiveStyleChanged)
    Q_PROPERTY(QColor iconColor READ iconColor NOTIFY effectiveStyleChanged)
    Q_PROPERTY(QUrl backgroundSource READ backgroundSource NOTIFY effectiveStyleChanged)
    Q_PROPERTY(bool hasBackground READ hasBackground NOTIFY effectiveStyleChanged)
    Q_PROPERTY(bool hasHeaderIcon READ hasHeaderIcon NOTIFY effectiveStyleChanged)
    Q_PROPERTY(QString iconFile READ iconFile NOTIFY effectiveStyleChanged)
    Q_PROPERTY(QUrl iconFileUrl READ iconFileUrl NOTIFY effectiveStyleChanged)
    Q_PROPERTY(bool iconFileIsSvg READ iconFileIsSvg NOTIFY effectiveStyleChanged)
    Q_PROPERTY(QString defaultIconPath READ defaultIconPath NOTIFY effectiveStyleChanged)
    Q_PROPERTY(bool styled READ styled NOTIFY effectiveStyleChanged)
    // A colour, or undefined for none.
    Q_PROPERTY(QVariant cardColor READ cardColor NOTIFY effectiveStyleChanged)

public:
    explicit QueueColumnController(QObject *parent = nullptr);

    const ResolvedQueueColumnStyle &style() const { return m_style; }
    void setStyle(const ResolvedQueueColumnStyle &style);
    QVariant styleValue() const { return QVariant::fromValue(m_style); }
    void setStyleValue(const QVariant &value);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString fontFamily() const { return m_fontFamily; }
    void setFontFamily(const QString &family);
    QString titleFontFamily() const;

    const ResolvedQueueColumnStyle &effectiveStyle() const { return m_effective; }
    QString titleText() const { return m_title.toUpper(); }
    QColor headerColor() const { return m_effective.headerColor; }
    QColor bodyColor() const { return m_effective.bodyColor; }
    QColor titleColor() const { return m_effective.titleColor; }
    QColor iconColor() const { return m_effective.iconColor; }
    QUrl backgroundSource() const;
    bool hasBackground() const { return !backgroundSource().isEmpty(); }
    bool hasHeaderIcon() const { return m_effective.hasHeaderIcon(); }
    QString iconFile() const { return m_effective.headerIconPath.value_or(QString()); }
    QUrl iconFileUrl() const;
    bool iconFileIsSvg() const;
    QString defaultIconPath() const;
    bool styled() const { return m_effective.styled; }
    QVariant cardColor() const;

    // Which picture the header colour comes from: "path:" + the cached
    // file, else "url:" + the address; none without a picture.
    static std::optional<QString> imageSampleKey(const ResolvedQueueColumnStyle &style);
    // A header colour is being taken from the background picture.
    bool isSampling() const { return m_samplesRunning > 0; }

signals:
    void styleChanged();
    void titleChanged();
    void titleFontChanged();
    void effectiveStyleChanged();

private:
    struct Sampled
    {
        QString key;
        QColor header;
        QColor title;
    };

    void setEffective(const ResolvedQueueColumnStyle &style);
    void scheduleHeaderSample();
    QCoro::Task<> sampleHeaderColor(
        std::shared_ptr<ServiceQueueBackgroundSampler> sampler, QString key, quint64 generation);

    ResolvedQueueColumnStyle m_style;
    ResolvedQueueColumnStyle m_effective;
    QString m_title;
    QString m_fontFamily;
    std::optional<Sampled> m_sampled;
    quint64 m_sampleGeneration = 0;
    int m_samplesRunning = 0;
};
