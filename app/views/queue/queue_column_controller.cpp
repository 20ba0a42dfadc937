/*
 * Keeps two copies of a column's style: the given one, and the effective one that the colour,
 * picture and icon getters read. setStyle shows the given colours at once, or those already
 * sampled from the same picture, and otherwise lets scheduleHeaderSample start a coroutine that
 * replaces the header and title colours when it succeeds. m_sampled remembers the last result with
 * its picture key, and m_sampleGeneration lets a newer run displace an older one.
 */
#include "queue_column_controller.h"

#include "queue_order_card_controller.h"
#include "services/service_queue_background_sampler.h"
#include "support/app/service_registry.h"
#include "tools/bundled_fonts.h"
#include "tools/tools_queue_color.h"

#include <QGuiApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

QString trimmed(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

} // namespace

QueueColumnController::QueueColumnController(QObject *parent)
    : QObject(parent)
{
    // A configured font is registered after the title is first drawn, and
    // known under its configured name only once the registration is done.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this,
            &QueueColumnController::titleFontChanged, Qt::QueuedConnection);
}

void QueueColumnController::setStyle(const ResolvedQueueColumnStyle &style)
{
    if (style == m_style)
        return;
    m_style = style;
    // Goes out before the effective style follows, so handlers of styleChanged still read the
    // previous effective colours.
    emit styleChanged();
    const auto key = imageSampleKey(style);
    if (m_sampled && key == m_sampled->key) {
        setEffective(style.copyWith(m_sampled->header, m_sampled->title, m_sampled->title));
        return;
    }
    setEffective(style);
    scheduleHeaderSample();
}

void QueueColumnController::setStyleValue(const QVariant &value)
{
    if (value.canConvert<ResolvedQueueColumnStyle>())
        setStyle(value.value<ResolvedQueueColumnStyle>());
}

void QueueColumnController::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
}

void QueueColumnController::setFontFamily(const QString &family)
{
    if (family == m_fontFamily)
        return;
    m_fontFamily = family;
    emit titleFontChanged();
}

QString QueueColumnController::titleFontFamily() const
{
    return BundledFonts::headingFamily(m_fontFamily.trimmed());
}

QUrl QueueColumnController::backgroundSource() const
{
    // Only a local file counts: a style with nothing but an address has no background source.
    const QString path = trimmed(m_effective.backgroundImagePath);
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

QUrl QueueColumnController::iconFileUrl() const
{
    const QString path = iconFile();
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

// By the name alone, whatever follows a "?".
bool QueueColumnController::iconFileIsSvg() const
{
    return iconFile().toLower().section(u'?', 0, 0).endsWith(u".svg"_s);
}

QString QueueColumnController::defaultIconPath() const
{
    const QString asset = m_effective.defaultIconAsset;
    // assetPath would turn an empty name into ":/", so empty has to stay empty here.
    return asset.isEmpty() ? QString() : QueueOrderCardController::assetPath(asset);
}

QVariant QueueColumnController::cardColor() const
{
    return m_effective.cardColor ? QVariant(*m_effective.cardColor) : QVariant();
}

std::optional<QString> QueueColumnController::imageSampleKey(const ResolvedQueueColumnStyle &style)
{
    // The prefixes keep a path and an address of the same text apart; a value of spaces alone
    // counts as missing.
    if (const QString path = trimmed(style.backgroundImagePath); !path.isEmpty())
        return u"path:"_s + path;
    if (const QString url = trimmed(style.backgroundImageUrl); !url.isEmpty())
        return u"url:"_s + url;
    return std::nullopt;
}

void QueueColumnController::setEffective(const ResolvedQueueColumnStyle &style)
{
    if (style == m_effective)
        return;
    m_effective = style;
    emit effectiveStyleChanged();
}

void QueueColumnController::scheduleHeaderSample()
{
    if (!m_style.sampleHeader) {
        m_sampled.reset();
        return;
    }
    const auto key = imageSampleKey(m_style);
    if (!key || (m_sampled && m_sampled->key == *key))
        return;
    // The returned task can be dropped: a QCoro task starts at once and runs on without its
    // handle. Raising the generation makes runs that are still waiting outdated.
    sampleHeaderColor(inject<ServiceQueueBackgroundSampler>(), *key, ++m_sampleGeneration);
}

QCoro::Task<> QueueColumnController::sampleHeaderColor(
    std::shared_ptr<ServiceQueueBackgroundSampler> sampler, QString key, quint64 generation)
{
    // The controller may be destroyed during a co_await, so afterwards members are touched only
    // once self is checked; path and url are copied beforehand for the same reason.
    const QPointer<QueueColumnController> self(this);
    const QString path = trimmed(m_style.backgroundImagePath);
    const QString url = trimmed(m_style.backgroundImageUrl);
    ++m_samplesRunning;
    std::optional<QColor> colour;
    if (!path.isEmpty())
        colour = co_await sampler->sampleFileBottomRight(path);
    // The address is the second choice when the file gives no colour; the result is still stored
    // under the key of the file.
    if (!colour && !url.isEmpty() && self)
        colour = co_await sampler->sampleUrlBottomRight(url);
    if (!self)
        co_return;
    // Counted down before the result is judged, or isSampling would stay true after a failed or
    // outdated run.
    --m_samplesRunning;
    if (generation != m_sampleGeneration || !colour)
        co_return;
    const QColor header = ToolsQueueColor::darkenColor(*colour);
    const QColor title = ToolsQueueColor::pickReadableTextColor(header);
    m_sampled = Sampled { key, header, title };
    setEffective(m_style.copyWith(header, title, title));
}
