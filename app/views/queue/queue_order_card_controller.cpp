/*
 * Works out what an order card shows and plays the reveal of its loyalty frame and marker. Setters
 * that affect the drawing store their input and call rebuild, which recomputes the geometry and
 * announces it. The reveal is a chain: syncLoyaltyReveal waits on a timer, the frame animation
 * runs, then the marker animation if the tag has a marker, and at the end the tracker is told.
 * Both animations write through setValues, so a changed step rebuilds the geometry. The tracker's
 * record lets a card for an order already revealed appear complete instead of playing again.
 */
#include "queue_order_card_controller.h"

#include "services/service_eq_context.h"
#include "services/service_url_disk_cache.h"
#include "support/app/service_registry.h"
#include "tools/text_characters.h"
#include "views/foundation/view_frames.h"

#include <QFile>
#include <QFileInfo>
#include <QQuickWindow>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

QString assetOfSource(OrderSourceType type)
{
    switch (type) {
    case OrderSourceType::mobile:
        return u"assets/icons/phone.svg"_s;
    case OrderSourceType::website:
        return u"assets/icons/web.svg"_s;
    case OrderSourceType::deliverySamokat:
        return u"assets/icons/samokat.svg"_s;
    case OrderSourceType::deliveryYandex:
        return u"assets/icons/yandex.svg"_s;
    }
    return {};
}

bool isTintedSource(OrderSourceType type)
{
    return type == OrderSourceType::mobile || type == OrderSourceType::website;
}

bool fileExists(const std::optional<QString> &path)
{
    return hasText(path) && QFileInfo::exists(*path);
}

} // namespace

QueueOrderCardController::QueueOrderCardController(QQuickItem *parent)
    : QQuickItem(parent)
{
    for (QVariantAnimation *animation : { &m_frameAnim, &m_markerAnim }) {
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(revealStepMs);
    }
    // Each animation changes its own value and passes the other's current one along, so neither
    // undoes the other.
    connect(&m_frameAnim, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setValues(value.toDouble(), m_marker); });
    connect(&m_markerAnim, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setValues(m_frame, value.toDouble()); });
    connect(&m_frameAnim, &QAbstractAnimation::finished, this,
        &QueueOrderCardController::onFrameFinished);
    connect(&m_markerAnim, &QAbstractAnimation::finished, this,
        &QueueOrderCardController::onMarkerFinished);

    connect(inject<ServiceIconCache>().get(), &ServiceUrlDiskCache::changed, this,
        &QueueOrderCardController::refreshMarkerIcon);
    connect(inject<ServiceEqContext>().get(), &ServiceEqContext::changed, this,
        &QueueOrderCardController::rebuild);
    rebuild();
}

QueueOrderCardController::~QueueOrderCardController()
{
    m_complete = false;
    m_revealTimer.cancel();
    // Disconnected before they are stopped, so neither animation can call back into a card being
    // destroyed.
    m_frameAnim.disconnect(this);
    m_markerAnim.disconnect(this);
    m_frameAnim.stop();
    m_markerAnim.stop();
}

void QueueOrderCardController::setOrder(const QueueOrder &order)
{
    if (order == m_order)
        return;
    // Geometry and marker icon are renewed before orderChanged, so its handlers read values that
    // fit the new order.
    const QueueOrder previous = std::exchange(m_order, order);
    rebuild();
    refreshMarkerIcon();
    emit orderChanged();
    if (!isMounted())
        return;
    // Another order starts its reveal afresh. The same order replays nothing when it changes but
    // keeps its tag; only a tag lost or gained matters.
    if (previous.id != order.id) {
        resetLoyalty();
        syncLoyaltyReveal();
    } else if (previous.tag && !order.tag) {
        resetLoyalty();
    } else if (!previous.tag && order.tag) {
        syncLoyaltyReveal();
    }
}

void QueueOrderCardController::setOrderValue(const QVariant &value)
{
    if (value.canConvert<QueueOrder>())
        setOrder(value.value<QueueOrder>());
}

void QueueOrderCardController::setScaleFactor(qreal scale)
{
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    // The geometry is renewed before inputChanged, here and in the other setters that emit it, so
    // handlers read a current one.
    rebuild();
    emit inputChanged();
}

void QueueOrderCardController::setMaxWidth(qreal width)
{
    if (width == m_maxWidth)
        return;
    m_maxWidth = width;
    rebuild();
    emit inputChanged();
}

void QueueOrderCardController::setInFlight(bool inFlight)
{
    if (inFlight == m_inFlight)
        return;
    // Starts no reveal by itself: syncLoyaltyReveal reads the flag when it next runs.
    m_inFlight = inFlight;
    rebuild();
    emit inputChanged();
}

void QueueOrderCardController::setStyled(bool styled)
{
    if (styled == m_styled)
        return;
    m_styled = styled;
    rebuild();
    emit inputChanged();
}

void QueueOrderCardController::setCardColor(std::optional<QColor> color)
{
    // An invalid colour means none, so fillColor falls back instead of painting with it.
    if (color && !color->isValid())
        color.reset();
    if (color == m_cardColor)
        return;
    m_cardColor = color;
    rebuild();
    emit inputChanged();
}

QVariant QueueOrderCardController::cardColorValue() const
{
    return m_cardColor ? QVariant(*m_cardColor) : QVariant();
}

void QueueOrderCardController::setCardColorValue(const QVariant &value)
{
    // QML's undefined and null clear the colour. A string that names no colour gives an invalid
    // QColor, which setCardColor also takes as none.
    if (!value.isValid() || value.isNull())
        setCardColor(std::nullopt);
    else if (value.metaType() == QMetaType::fromType<QString>())
        setCardColor(QColor::fromString(value.toString()));
    else
        setCardColor(value.value<QColor>());
}

void QueueOrderCardController::setTracker(LoyaltyRevealTracker *tracker)
{
    if (tracker == m_tracker)
        return;
    m_tracker = tracker;
    emit trackerChanged();
}

QColor QueueOrderCardController::fillColor() const
{
    if (m_cardColor)
        return *m_cardColor;
    return m_styled ? QColor(Qt::white) : plainFill;
}

QueueOrderCardController::IconKind QueueOrderCardController::sourceIconKind() const
{
    if (hasText(m_order.sourceIconPath))
        return isSvgFile(*m_order.sourceIconPath) ? IconKind::Vector : IconKind::Picture;
    return m_order.sourceType ? IconKind::Vector : IconKind::None;
}

QString QueueOrderCardController::sourceIconPath() const
{
    if (hasText(m_order.sourceIconPath))
        return *m_order.sourceIconPath;
    return m_order.sourceType ? assetPath(assetOfSource(*m_order.sourceType)) : QString();
}

QUrl QueueOrderCardController::sourceIconUrl() const
{
    return hasText(m_order.sourceIconPath) ? QUrl::fromLocalFile(*m_order.sourceIconPath) : QUrl();
}

bool QueueOrderCardController::sourceIconTinted() const
{
    return !hasText(m_order.sourceIconPath) && m_order.sourceType
        && isTintedSource(*m_order.sourceType);
}

QString QueueOrderCardController::markerFallbackPath() const
{
    const auto &tag = m_order.tag;
    return assetPath(tag && hasText(tag->assetIcon) ? *tag->assetIcon : crownAsset);
}

bool QueueOrderCardController::isSvgFile(const QString &path)
{
    const QString lower = path.toLower();
    // The name decides first, without opening the file: "Icon.SVG?v=3" is cut to "icon.svg" and
    // accepted.
    if (lower.section(u'?', 0, 0).endsWith(u".svg"_s))
        return true;
    for (const auto &raster : { u".png"_s, u".jpg"_s, u".jpeg"_s, u".webp"_s, u".gif"_s })
        if (lower.endsWith(raster))
            return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A name that settles nothing leaves it to the first 256 bytes. After an XML declaration the
    // svg tag must also fall within them, or the answer is false. Latin-1 maps each byte to a
    // character, so a multi-byte sequence cut at the end does no harm.
    const QByteArray head = file.read(256);
    file.close();
    const QString text = QString::fromLatin1(head).trimmed().toLower();
    if (text.startsWith(u"<svg"_s))
        return true;
    return text.startsWith(u"<?xml"_s) && text.contains(u"<svg"_s);
}

QString QueueOrderCardController::assetPath(const QString &asset)
{
    // "assets/icons/web.svg" becomes ":/assets/icons/web.svg"; a path that already has the prefix
    // stays as it is.
    return asset.startsWith(u":/"_s) ? asset : u":/"_s + asset;
}

void QueueOrderCardController::classBegin()
{
    QQuickItem::classBegin();
    // The QML engine calls this before it assigns the properties and componentComplete after, so
    // m_complete is false while the card is half configured.
    m_complete = false;
}

void QueueOrderCardController::componentComplete()
{
    QQuickItem::componentComplete();
    m_complete = true;
    resolveDependencies();
}

void QueueOrderCardController::resolveDependencies()
{
    if (m_initialised)
        return;
    m_initialised = true;
    syncLoyaltyReveal(true);
}

void QueueOrderCardController::syncLoyaltyReveal(bool deferNewAnim)
{
    if (!isMounted())
        return;
    if (!m_order.tag) {
        resetLoyalty();
        return;
    }
    // The flyer carries a card that was on show: it keeps its frame and
    // badge all the way.
    if (m_inFlight) {
        m_revealTimer.cancel();
        snapLoyaltyComplete();
        markRevealed();
        return;
    }
    // With no tracker there is no record to consult and no delay to ask for, so the card appears
    // complete.
    if (!m_tracker) {
        snapLoyaltyComplete();
        return;
    }
    const QString id = m_order.id;
    if (m_tracker->hasRevealed(id)) {
        m_revealTimer.cancel();
        m_tracker->beginLayoutLoyalty(id);
        snapLoyaltyComplete();
        return;
    }
    if (m_tracker->layoutShowsLoyalty(id)) {
        m_revealTimer.cancel();
        snapLoyaltyComplete();
        m_tracker->markRevealed(id);
        return;
    }
    // A reveal under way or finished is left alone. One still waiting on the timer is not caught
    // here: its timer is restarted below.
    if (m_started || isFrameAnimating() || m_frame >= 1.0 || isMarkerAnimating() || m_marker >= 1.0)
        return;
    if (deferNewAnim) {
        // The later call runs the checks again, since tag, flight or tracker may have changed by
        // then.
        ViewFrames::callAfterFrame(window(), this, [this] { syncLoyaltyReveal(); });
        return;
    }
    m_revealTimer.cancel();
    m_revealTimer.start(m_tracker->delayBeforeLoyaltyAnim(id), [this] { onRevealTimer(); });
}

void QueueOrderCardController::onRevealTimer()
{
    // Things can change during the delay, so mount, tag, tracker and record are checked afresh
    // before anything plays.
    if (!isMounted() || !m_order.tag)
        return;
    if (!m_tracker) {
        snapLoyaltyComplete();
        return;
    }
    const QString id = m_order.id;
    if (m_tracker->hasRevealed(id)) {
        m_tracker->beginLayoutLoyalty(id);
        snapLoyaltyComplete();
        return;
    }
    m_started = true;
    m_tracker->beginLayoutLoyalty(id);
    // The marker waits at zero until onFrameFinished starts it. The frame animation is stopped
    // first because start does nothing on one that is running.
    m_markerAnim.stop();
    setValues(m_frame, 0.0);
    m_frameAnim.stop();
    m_frameAnim.start();
}

void QueueOrderCardController::snapLoyaltyComplete()
{
    // Both animations stop before the values are set, or their next step would overwrite them. An
    // early stop does not emit finished, so telling the tracker is left to the callers.
    m_frameAnim.stop();
    m_markerAnim.stop();
    const bool marker = m_order.tag && m_order.tag->hasMarker();
    m_started = true;
    setValues(1.0, marker ? 1.0 : 0.0);
}

void QueueOrderCardController::resetLoyalty()
{
    // The tracker keeps its record: an order it counts as revealed will appear complete at the
    // next sync instead of playing again.
    m_revealTimer.cancel();
    m_started = false;
    m_frameAnim.stop();
    m_markerAnim.stop();
    setValues(0.0, 0.0);
}

void QueueOrderCardController::onFrameFinished()
{
    // The marker follows the frame, so a reveal with a marker lasts two times revealStepMs and one
    // without lasts one.
    if (m_order.tag && m_order.tag->hasMarker())
        m_markerAnim.start();
    else
        markRevealed();
}

void QueueOrderCardController::onMarkerFinished()
{
    markRevealed();
}

void QueueOrderCardController::markRevealed()
{
    if (m_tracker)
        m_tracker->markRevealed(m_order.id);
}

void QueueOrderCardController::setValues(double frame, double marker)
{
    if (frame == m_frame && marker == m_marker)
        return;
    m_frame = frame;
    m_marker = marker;
    rebuild();
}

void QueueOrderCardController::rebuild()
{
    QueueOrderCardGeometry::Input input;
    input.order = m_order;
    input.scale = m_scale;
    input.maxWidth = m_maxWidth;
    input.inFlight = m_inFlight;
    input.frame = m_frame;
    input.marker = std::clamp(m_marker, 0.0, 1.0);
    const auto context = inject<ServiceEqContext>();
    input.fontFamily = context->orderFontFamily();
    input.fontUrl = context->orderFontUrl();
    m_geometry = QueueOrderCardGeometry::build(input);

    QStringList characters;
    // Each end is also the next start: ends 2 and 3 in a text of three code units give a piece of
    // two units and a piece of one.
    qsizetype start = 0;
    const QString &number = m_geometry.numberText;
    for (const qsizetype end : TextCharacters::ends(number)) {
        characters << number.sliced(start, end - start);
        start = end;
    }
    // The number's characters are delegates: they stay while the number does.
    if (characters != m_numberCharacters) {
        m_numberCharacters = characters;
        emit numberCharactersChanged();
    }
    emit geometryChanged();
}

void QueueOrderCardController::refreshMarkerIcon()
{
    const MarkerIcon icon = resolveMarkerIcon();
    if (icon == m_markerIcon)
        return;
    m_markerIcon = icon;
    emit markerIconChanged();
}

QueueOrderCardController::MarkerIcon QueueOrderCardController::resolveMarkerIcon() const
{
    const auto &tag = m_order.tag;
    if (!tag)
        return {};
    std::optional<QString> file;
    // The cached file for iconUrl comes before the tag's own iconPath, and either counts only if
    // it exists on disk. With neither, the result is empty.
    if (hasText(tag->iconUrl)) {
        const auto cached = inject<ServiceIconCache>()->pathFor(*tag->iconUrl);
        if (fileExists(cached))
            file = cached;
    }
    if (!file && fileExists(tag->iconPath))
        file = tag->iconPath;
    if (!file)
        return {};
    return { isSvgFile(*file) ? IconKind::Vector : IconKind::Picture, *file };
}
