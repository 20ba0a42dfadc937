#pragma once

#include "loyalty_reveal_tracker.h"
#include "models/queue_order.h"
#include "queue_order_card_geometry.h"
#include "views/foundation/view_timer.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The logic of one order card (WidgetQueueOrderCard.qml): its geometry for
// the order, scale and slot width, its fill, its icons, and the reveal of
// its loyalty frame and badge. The reveal of a new tagged order starts
// 400 ms after the order appeared (LoyaltyRevealTracker): the frame grows
// for 300 ms, then the badge scales in for 300 ms; a card of an order the
// board has revealed before, or one that flies between the columns, shows
// both at once.
//
// The item is invisible itself; it sits in the card so it knows its window
// (for "after the frame") and dies with it.
class QueueOrderCardController : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant order READ orderValue WRITE setOrderValue NOTIFY orderChanged)
    Q_PROPERTY(qreal scaleFactor READ scaleFactor WRITE setScaleFactor NOTIFY inputChanged)
    Q_PROPERTY(qreal maxWidth READ maxWidth WRITE setMaxWidth NOTIFY inputChanged)
    Q_PROPERTY(bool inFlight READ inFlight WRITE setInFlight NOTIFY inputChanged)
    Q_PROPERTY(bool styled READ styled WRITE setStyled NOTIFY inputChanged)
    // A colour, or undefined for none.
    Q_PROPERTY(QVariant cardColor READ cardColorValue WRITE setCardColorValue NOTIFY inputChanged)
    Q_PROPERTY(LoyaltyRevealTracker *tracker READ tracker WRITE setTracker NOTIFY trackerChanged)

    Q_PROPERTY(qreal markerValue READ markerValue NOTIFY geometryChanged)
    Q_PROPERTY(QueueOrderCardGeometry geometry READ geometry NOTIFY geometryChanged)
    Q_PROPERTY(QStringList numberCharacters READ numberCharacters NOTIFY numberCharactersChanged)
    Q_PROPERTY(QColor fillColor READ fillColor NOTIFY geometryChanged)
    Q_PROPERTY(bool bordered READ bordered NOTIFY geometryChanged)
    Q_PROPERTY(QColor borderColor READ borderColor CONSTANT)
    Q_PROPERTY(QColor tagColor READ tagColor NOTIFY geometryChanged)

    Q_PROPERTY(bool showsSourceIcon READ showsSourceIcon NOTIFY geometryChanged)
    Q_PROPERTY(IconKind sourceIconKind READ sourceIconKind NOTIFY geometryChanged)
    Q_PROPERTY(QString sourceIconPath READ sourceIconPath NOTIFY geometryChanged)
    Q_PROPERTY(QUrl sourceIconUrl READ sourceIconUrl NOTIFY geometryChanged)
    Q_PROPERTY(bool sourceIconTinted READ sourceIconTinted NOTIFY geometryChanged)
    Q_PROPERTY(IconKind markerIconKind READ markerIconKind NOTIFY markerIconChanged)
    Q_PROPERTY(QString markerIconPath READ markerIconPath NOTIFY markerIconChanged)
    Q_PROPERTY(QUrl markerIconUrl READ markerIconUrl NOTIFY markerIconChanged)
    Q_PROPERTY(QString markerFallbackPath READ markerFallbackPath NOTIFY markerIconChanged)

public:
    // What an icon slot draws: nothing, an SVG (TintedIcon) or a picture file (Image).
    enum class IconKind { None, Vector, Picture };
    // Makes the names known to QML, which can then compare an icon kind with
    // QueueOrderCardController.Vector instead of a bare number.
    Q_ENUM(IconKind)

    static constexpr int revealStepMs = 300;
    static inline const QColor plainFill = QColor::fromRgba(0xFFE4E5EE);
    static inline const QColor hairline = QColor::fromRgba(0x0F000000);
    static inline const QString crownAsset = QStringLiteral("assets/icons/crown.svg");

    explicit QueueOrderCardController(QQuickItem *parent = nullptr);
    ~QueueOrderCardController() override;

    // A reference to the card's own copy, not a snapshot: its content changes when another order
    // is set. Copy it to keep the old one.
    const QueueOrder &order() const { return m_order; }
    void setOrder(const QueueOrder &order);
    // Wraps a copy of the order, as the QML property is a QVariant; changing the returned value
    // does not change the card.
    QVariant orderValue() const { return QVariant::fromValue(m_order); }
    void setOrderValue(const QVariant &value);

    qreal scaleFactor() const { return m_scale; }
    void setScaleFactor(qreal scale);
    qreal maxWidth() const { return m_maxWidth; }
    void setMaxWidth(qreal width);
    bool inFlight() const { return m_inFlight; }
    void setInFlight(bool inFlight);
    bool styled() const { return m_styled; }
    void setStyled(bool styled);
    // No value means that no colour was given. A transparent or black colour is still a value, and
    // bordered() counts it as one.
    std::optional<QColor> cardColor() const { return m_cardColor; }
    void setCardColor(std::optional<QColor> color);
    QVariant cardColorValue() const;
    void setCardColorValue(const QVariant &value);
    // Null when no tracker is set, and also once the tracker has been destroyed, because the
    // member is a QPointer. Check it at each use.
    LoyaltyRevealTracker *tracker() const { return m_tracker; }
    void setTracker(LoyaltyRevealTracker *tracker);

    const QueueOrderCardGeometry &geometry() const { return m_geometry; }
    qreal frameValue() const { return m_frame; }
    qreal markerValue() const { return m_marker; }
    bool revealStarted() const { return m_started; }
    bool isRevealTimerActive() const { return m_revealTimer.isActive(); }
    // A paused animation does not count as animating, nor does one that has finished.
    bool isFrameAnimating() const { return m_frameAnim.state() == QAbstractAnimation::Running; }
    bool isMarkerAnimating() const { return m_markerAnim.state() == QAbstractAnimation::Running; }
    // The two 300 ms steps of the reveal, for tests that move them by hand
    // (setCurrentTime) instead of waiting for the frames.
    QVariantAnimation &frameAnimation() { return m_frameAnim; }
    QVariantAnimation &markerAnimation() { return m_markerAnim; }

    QStringList numberCharacters() const { return m_numberCharacters; }
    QColor fillColor() const;
    bool bordered() const { return !m_geometry.framed && (m_styled || m_cardColor); }
    QColor borderColor() const { return hairline; }
    QColor tagColor() const { return m_order.tag ? m_order.tag->color : QColor(); }

    // Read straight from the order but announced by geometryChanged, since the icon also changes
    // the width of the card.
    bool showsSourceIcon() const { return m_order.showSourceIcon; }
    IconKind sourceIconKind() const;
    QString sourceIconPath() const;
    QUrl sourceIconUrl() const;
    bool sourceIconTinted() const;
    IconKind markerIconKind() const { return m_markerIcon.kind; }
    QString markerIconPath() const { return m_markerIcon.path; }
    // An empty path gives an empty URL, so an Image bound to it has nothing to load.
    QUrl markerIconUrl() const { return QUrl::fromLocalFile(m_markerIcon.path); }
    QString markerFallbackPath() const;

    // Whether the file holds an SVG picture: by its name, else by its first
    // bytes (a cached icon may be stored as .bin).
    static bool isSvgFile(const QString &path);
    // The resource path of a built-in asset ("assets/icons/x.svg").
    static QString assetPath(const QString &asset);

signals:
    void orderChanged();
    // Shared by scaleFactor, maxWidth, inFlight, styled and cardColor: a change of one makes QML
    // read the bindings on the others again too.
    void inputChanged();
    void trackerChanged();
    void geometryChanged();
    // Kept apart from geometryChanged so that a step of the reveal, which alters sizes but not the
    // number, need not refresh what is bound to the characters.
    void numberCharactersChanged();
    void markerIconChanged();

protected:
    // The QML engine calls this before it sets the properties of the item, and componentComplete()
    // after it has set them. An object made with plain new in C++ gets neither call from the
    // engine.
    void classBegin() override;
    void componentComplete() override;

private:
    struct MarkerIcon
    {
        IconKind kind = IconKind::None; // None: the fallback
        QString path;
        // Compares kind and path, so a newly resolved icon can be checked against the stored one.
        // A file whose content changed under the same path still counts as equal.
        bool operator==(const MarkerIcon &) const = default;
    };

    void resolveDependencies();
    void syncLoyaltyReveal(bool deferNewAnim = false);
    void onRevealTimer();
    void snapLoyaltyComplete();
    void resetLoyalty();
    void onFrameFinished();
    void onMarkerFinished();
    void markRevealed();
    void setValues(double frame, double marker);
    bool isMounted() const { return m_complete; }
    void rebuild();
    void refreshMarkerIcon();
    // Const and returned by value: resolving an icon leaves m_markerIcon, which the getters read,
    // as it was.
    MarkerIcon resolveMarkerIcon() const;

    QueueOrder m_order;
    qreal m_scale = 1.0;
    // With 0, build() clamps both the pill and the card to no width, so a card stays without width
    // until its slot width is known.
    qreal m_maxWidth = 0.0;
    bool m_inFlight = false;
    bool m_styled = false;
    std::optional<QColor> m_cardColor;
    // Does not own the tracker, and turns null by itself if the tracker is destroyed first.
    QPointer<LoyaltyRevealTracker> m_tracker;

    bool m_complete = false; // mounted: QML has built the card
    bool m_initialised = false;
    bool m_started = false;
    // Kept as two values because the badge follows the frame. At frame 0.5 and scale 1, a tagged
    // card has a frame 6 px wide, while the badge can still be at 0.
    double m_frame = 0.0;
    double m_marker = 0.0;
    // These are members, destroyed with the controller before its QQuickItem base. Start them with
    // the default KeepWhenStopped policy: DeleteWhenStopped would try to delete memory that was
    // not allocated on its own.
    QVariantAnimation m_frameAnim;
    QVariantAnimation m_markerAnim;
    ViewTimer m_revealTimer;

    // Starts with zero sizes and an empty guest text, which is what the getters return before the
    // first build.
    QueueOrderCardGeometry m_geometry;
    QStringList m_numberCharacters;
    MarkerIcon m_markerIcon;
};
