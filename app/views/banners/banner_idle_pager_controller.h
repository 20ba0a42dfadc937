#pragma once

#include "services/layout/layout_resolver_result.h"
#include "tools/carousel_tools.h"
#include "virtual_pages_controller.h"

#include <QDateTime>
#include <QHash>
#include <QList>

// The logic of the idle pager (WidgetBannerIdlePager.qml) of a pane with no
// queue: pages of one wide banner or two square ones side by side, turned
// like a carousel's pages. A page is ready when all of its slots are.
class BannerIdlePagerController : public VirtualPagesController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        QVariant idlePages READ idlePagesValue WRITE setIdlePagesValue NOTIFY idlePagesChanged)

public:
    explicit BannerIdlePagerController(QQuickItem *parent = nullptr);

    const QList<BannerIdlePage> &idlePages() const { return m_idlePages; }
    void setIdlePages(const QList<BannerIdlePage> &pages);
    QVariant idlePagesValue() const { return QVariant::fromValue(m_idlePages); }
    void setIdlePagesValue(const QVariant &value);

    bool isPageReady(int page) const;

    // A slot of page `page` reported (lengthMs ≤ 0: no length).
    Q_INVOKABLE void slotReported(int page, int slot, bool ready, qint64 lengthMs);

signals:
    void idlePagesChanged();

protected:
    int itemCount() const override { return int(m_idlePages.size()); }
    bool isVideoItem(int index) const override;
    bool isItemReady(int index) const override { return isPageReady(index); }
    std::optional<std::chrono::milliseconds> currentDwell() override;

private:
    std::optional<std::chrono::milliseconds> slotLength(int page, int slot) const;

    QList<BannerIdlePage> m_idlePages;
    IdlePageReadyState m_ready;
    QHash<int, QHash<int, QDateTime>> m_videoStarted; // page → slot → first seen playing
};

Q_DECLARE_METATYPE(BannerIdlePage)
Q_DECLARE_METATYPE(QList<BannerIdlePage>)
