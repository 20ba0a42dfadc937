/*
 * Joins what QML sets on a card to what its bindings read. The setters take the inputs, and many
 * of the output getters read one stored QueueOrderCardGeometry, so they are as fresh as its last
 * build and share the geometryChanged signal. Two values from 0 to 1 hold the progress of the
 * reveal, timed by a timer and two animations that live inside the object. The badge icon and the
 * characters of the number are stored apart from the geometry and have signals of their own.
 * Inputs arrive one by one while QML creates the item; m_complete marks the end of that phase.
 */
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

    Q_PROPERTY(qreal frameValue READ frameValue NOTIFY geometryChanged)
    Q_PROPERTY(qreal markerValue READ markerValue NOTIFY geometryChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY geometryChanged)
    Q_PROPERTY(int fontPixelSize READ fontPixelSize NOTIFY geometryChanged)
    Q_PROPERTY(qreal letterSpacing READ letterSpacing NOTIFY geometryChanged)
    Q_PROPERTY(qreal lineHeight READ lineHeight CONSTANT)
    Q_PROPERTY(qreal rowHeight READ rowHeight NOTIFY geometryChanged)
    Q_PROPERTY(qreal leftInset READ leftInset NOTIFY geometryChanged)
    Q_PROPERTY(qreal rightInset READ rightInset NOTIFY geometryChanged)
    Q_PROPERTY(qreal innerLeftInset READ innerLeftInset NOTIFY geometryChanged)
    Q_PROPERTY(qreal rowInset READ rowInset NOTIFY geometryChanged)
    Q_PROPERTY(qreal frameWidth READ frameWidth NOTIFY geometryChanged)
    Q_PROPERTY(qreal topOffset READ topOffset NOTIFY geometryChanged)
    Q_PROPERTY(qreal parametersWidth READ parametersWidth NOTIFY geometryChanged)
    Q_PROPERTY(qreal digitSlotWidth READ digitSlotWidth NOTIFY geometryChanged)
    Q_PROPERTY(QStringList numberCharacters READ numberCharacters NOTIFY numberCharactersChanged)
    Q_PROPERTY(QString guestText READ guestText NOTIFY geometryChanged)
    Q_PROPERTY(qreal guestTextWidth READ guestTextWidth NOTIFY geometryChanged)
    Q_PROPERTY(qreal pillWidth READ pillWidth NOTIFY geometryChanged)
    Q_PROPERTY(qreal pillHeight READ pillHeight NOTIFY geometryChanged)
    Q_PROPERTY(qreal cardWidth READ cardWidth NOTIFY geometryChanged)
    Q_PROPERTY(qreal cardHeight READ cardHeight NOTIFY geometryChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius NOTIFY geometryChanged)
    Q_PROPERTY(bool framed READ framed NOTIFY geometryChanged)
    Q_PROPERTY(QColor fillColor READ fillColor NOTIFY geometryChanged)
    Q_PROPERTY(bool bordered READ bordered NOTIFY geometryChanged)
    Q_PROPERTY(QColor tagColor READ tagColor NOTIFY geometryChanged)
    Q_PROPERTY(bool showsMarker READ showsMarker NOTIFY geometryChanged)
    Q_PROPERTY(qreal markerX READ markerX NOTIFY geometryChanged)
    Q_PROPERTY(qreal markerY READ markerY NOTIFY geometryChanged)
    Q_PROPERTY(qreal markerSize READ markerSize NOTIFY geometryChanged)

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
    // fromRgba() reads the value as AARRGGBB, so the leading FF makes this fill opaque.
    static inline const QColor plainFill = QColor::fromRgba(0xFFE4E5EE);
    // Black with an alpha of 0x0F, 15 of 255 or about 6 %. Building it with QColor(QRgb) instead
    // would ignore the alpha and give solid black.
    static inline const QColor borderColor = QColor::fromRgba(0x0F000000);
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

    QString fontFamily() const { return m_geometry.style.family(); }
    // A whole number of pixels once build() has made the style. Before that the style is a default
    // QFont, and this is -1 if that font is sized in points.
    int fontPixelSize() const { return m_geometry.style.pixelSize(); }
    qreal letterSpacing() const { return m_geometry.letterSpacing; }
    // A fixed ratio that depends on neither the order nor the scale, which is why its property can
    // be CONSTANT.
    qreal lineHeight() const { return QueueOrderCardGeometry::lineHeight; }
    qreal rowHeight() const { return m_geometry.rowHeight; }
    qreal leftInset() const { return m_geometry.leftInset; }
    qreal rightInset() const { return m_geometry.rightInset; }
    qreal innerLeftInset() const { return m_geometry.innerLeftInset; }
    qreal rowInset() const { return m_geometry.rowInset; }
    qreal frameWidth() const { return m_geometry.frameWidth; }
    qreal topOffset() const { return m_geometry.topOffset; }
    // The source icon with its gap, if shown, plus the number; the guest name and its separator
    // are not included.
    qreal parametersWidth() const { return m_geometry.parametersWidth; }
    qreal digitSlotWidth() const { return m_geometry.digitSlotWidth; }
    QStringList numberCharacters() const { return m_numberCharacters; }
    QString guestText() const { return m_geometry.guestText; }
    qreal guestTextWidth() const { return m_geometry.guestTextWidth; }
    qreal pillWidth() const { return m_geometry.pillWidth; }
    qreal pillHeight() const { return m_geometry.pillHeight; }
    qreal cardWidth() const { return m_geometry.cardWidth; }
    qreal cardHeight() const { return m_geometry.cardHeight; }
    // Worked out from the current scale instead of the stored geometry: 25 px at scale 0.5. The
    // property is announced by geometryChanged, so a change of scale has to reach that signal as
    // well as inputChanged.
    qreal cornerRadius() const { return QueueOrderCardGeometry::cornerDesignRadius * m_scale; }
    bool framed() const { return m_geometry.framed; }
    QColor fillColor() const;
    // The thin border gives way to the loyalty frame: a styled card has it while the frame width
    // is 0 and loses it at the first step of the frame's growth. The optional is tested for
    // holding a colour, not for which one.
    bool bordered() const { return !m_geometry.framed && (m_styled || m_cardColor); }
    // An order without a tag gives an invalid QColor, so test framed or showsMarker before drawing
    // with it.
    QColor tagColor() const { return m_order.tag ? m_order.tag->color : QColor(); }
    bool showsMarker() const { return m_geometry.showsMarker; }
    qreal markerX() const { return m_geometry.markerX; }
    qreal markerY() const { return m_geometry.markerY; }
    qreal markerSize() const { return m_geometry.markerSize; }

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
