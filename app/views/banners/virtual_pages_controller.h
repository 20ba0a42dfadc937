#pragma once

#include "pager_view.h"
#include "views/foundation/view_epoch.h"
#include "views/foundation/view_timer.h"
#include "virtual_pages_model.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

class ServiceCarouselSync;

// What the banner carousel and the idle pager share: a pager over virtual
// pages (20 cycles of the items, starting in the middle and brought back
// there, so it can always turn forwards), turns on the shared wall-clock
// ticker or after a long video has played, a wait of at most 12 s for a
// video page to get ready before it is shown, and a frozen picture of the
// slot over every turn to a video until it is ready. The subclasses say what an item is
// and when it is ready.
class VirtualPagesController : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int rotationInterval READ rotationIntervalMs WRITE setRotationIntervalMs NOTIFY
            rotationIntervalChanged)
    Q_PROPERTY(QQuickItem *pager READ pagerItem WRITE setPagerItem NOTIFY pagerChanged)
    Q_PROPERTY(QQuickItem *frame READ frameItem WRITE setFrameItem NOTIFY frameChanged)
    Q_PROPERTY(VirtualPagesModel *pages READ pages CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentChanged)
    Q_PROPERTY(int activePage READ activePage NOTIFY currentChanged)
    Q_PROPERTY(bool holding READ holding NOTIFY holdFrameChanged)
    Q_PROPERTY(bool paused READ isPaused WRITE setPaused NOTIFY pausedChanged)

public:
    static constexpr auto readyWaitLimit = std::chrono::seconds(12);
    static constexpr auto turnDuration = std::chrono::milliseconds(500);

    // viewName: the start of the view's log lines ("WidgetBannerContainer");
    // resetError: what pending waits fail with on a reset or removal.
    VirtualPagesController(QString viewName, QString resetError, QQuickItem *parent = nullptr);
    ~VirtualPagesController() override;

    std::chrono::milliseconds rotationInterval() const { return m_rotationInterval; }
    void setRotationInterval(std::chrono::milliseconds interval);
    int rotationIntervalMs() const { return int(m_rotationInterval.count()); }
    void setRotationIntervalMs(int milliseconds)
    {
        setRotationInterval(std::chrono::milliseconds(milliseconds));
    }

    QQuickItem *pagerItem() const { return m_pagerItem; }
    void setPagerItem(QQuickItem *pager);
    // Tests drive the controller with a pager of their own.
    void setPagerView(std::unique_ptr<PagerView> pager);
    QQuickItem *frameItem() const { return m_frameItem; }
    void setFrameItem(QQuickItem *frame);

    VirtualPagesModel *pages() { return &m_pages; }
    int count() const { return itemCount(); }
    int currentIndex() const { return m_currentIndex; }
    int activePage() const { return m_activePage; }
    bool isAdvancing() const { return m_advancing; }
    bool holding() const { return m_holding; }
    bool isCurrentPageReady() const { return isItemReady(m_currentIndex); }
    // Whether the rotation is armed: on the shared ticker or the dwell timer.
    bool isRotationArmed() const;

    // A paused view does not turn (it is covered); it goes on from the
    // page it shows when it resumes.
    bool isPaused() const { return m_paused; }
    void setPaused(bool paused);

    // The pager was laid out anew (its size changed): show the active page.
    Q_INVOKABLE void pagerResized();

signals:
    void rotationIntervalChanged();
    void pagerChanged();
    void frameChanged();
    void countChanged();
    void currentChanged();
    void holdFrameChanged();
    void pausedChanged();

protected:
    virtual int itemCount() const = 0;
    virtual bool isVideoItem(int index) const = 0;
    virtual bool isItemReady(int index) const = 0;
    // How long the current page must still stay for its video; none when it
    // can turn on the shared tick.
    virtual std::optional<std::chrono::milliseconds> currentDwell() = 0;
    // The page that became current after a turn or a reset.
    virtual void currentPageShown() { }

    void restartRotation();
    void cancelRotation();
    // An item reported ready: a turn waiting for it goes on.
    void itemBecameReady(int index);
    // New items: aborts a turn, fails the waits, keeps `preservedIndex`
    // shown (at the virtual page nearest to where the pager stood) and
    // restarts the rotation. The model must already hold the new items.
    void resetToItems(int preservedIndex, int previousCount);
    QString shortId() const;

private:
    struct ReadyWait
    {
        Completion<bool> done;
        std::unique_ptr<ViewTimer> limit;
    };

    QCoro::Task<> advanceToNext();
    QCoro::Task<bool> waitForPageReady(int index);
    void showActivePage();
    bool canHoldFrame() const;
    void finishTurn(int targetPage);
    void bringPageIntoRange();
    void setCurrent(int index, int page);
    void setHolding(bool holding);
    void failWaits();
    bool pagerAttached() const { return m_pager && m_pager->isAttached(); }

    const QString m_viewName;
    const QString m_resetError;
    std::chrono::milliseconds m_rotationInterval { 10000 };
    QPointer<QQuickItem> m_pagerItem;
    QPointer<QQuickItem> m_frameItem;
    std::unique_ptr<PagerView> m_pager;
    VirtualPagesModel m_pages;
    std::shared_ptr<ServiceCarouselSync> m_sync;

    int m_currentIndex = 0;
    int m_activePage = 0;
    bool m_advancing = false;
    ViewEpoch m_turns; // a reset or removal turns a running turn stale
    ViewTimer m_dwellTimer;
    std::map<int, ReadyWait> m_readyWaits;
    bool m_holding = false;
    bool m_paused = false;
};
