#pragma once

#include "models/banner_creative.h"
#include "tools/carousel_tools.h"
#include "virtual_pages_controller.h"

#include <QDateTime>
#include <QList>

// The logic of one banner slot (WidgetBannerContainer.qml): rotates its
// creatives in step with every other carousel of the same interval, stays
// on a video until it has played through, and keeps showing the same
// banner when its configuration changes.
class BannerCarouselController : public VirtualPagesController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        QVariant creatives READ creativesValue WRITE setCreativesValue NOTIFY creativesChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(int mediaGeneration READ mediaGeneration NOTIFY creativesChanged)
    Q_PROPERTY(
        int formFactor READ formFactorValue WRITE setFormFactorValue NOTIFY formFactorChanged)
    Q_PROPERTY(bool showPaginator READ showPaginator WRITE setShowPaginator NOTIFY paginatorChanged)
    Q_PROPERTY(bool paginatorVisible READ paginatorVisible NOTIFY paginatorChanged)

public:
    explicit BannerCarouselController(QQuickItem *parent = nullptr);

    const QList<BannerCreative> &creatives() const { return m_creatives; }
    void setCreatives(const QList<BannerCreative> &creatives);
    QVariant creativesValue() const { return QVariant::fromValue(m_creatives); }
    void setCreativesValue(const QVariant &value);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    int mediaGeneration() const { return m_mediaGeneration; }

    BannerFormFactor formFactor() const { return m_formFactor; }
    void setFormFactor(BannerFormFactor formFactor);
    int formFactorValue() const { return int(m_formFactor); }
    void setFormFactorValue(int value) { setFormFactor(BannerFormFactor(value)); }
    bool showPaginator() const { return m_showPaginator; }
    void setShowPaginator(bool show);
    // Asked for, room for it (not a narrow strip), and something to page.
    bool paginatorVisible() const;

    bool isReady(int index) const { return m_ready.readyPages.contains(index); }

    // A media view of creative `index` reported (lengthMs ≤ 0: no length).
    Q_INVOKABLE void mediaReported(int index, bool ready, qint64 lengthMs);

signals:
    // The current page, and again whenever its readiness or video length
    // changes (lengthMs 0: no length).
    void pageChanged(bool ready, qint64 lengthMs);
    void creativesChanged();
    void activeChanged();
    void formFactorChanged();
    void paginatorChanged();

protected:
    int itemCount() const override { return int(m_creatives.size()); }
    bool isVideoItem(int index) const override;
    bool isItemReady(int index) const override { return isReady(index); }
    std::optional<std::chrono::milliseconds> currentDwell() override;
    void currentPageShown() override;

private:
    void reportCurrentPage();
    std::optional<std::chrono::milliseconds> lengthOf(int index) const;

    QList<BannerCreative> m_creatives;
    bool m_active = true;
    BannerFormFactor m_formFactor = BannerFormFactor::wide;
    bool m_showPaginator = false;
    int m_mediaGeneration = 0;
    BannerReadyState m_ready;
    QHash<int, QDateTime> m_videoStarted;
};

Q_DECLARE_METATYPE(QList<BannerCreative>)
