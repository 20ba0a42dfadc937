#pragma once

#include "services/service_carousel_sync.h"
#include "test_support.h"
#include "views/banners/pager_view.h"
#include "views/foundation/driven_clock.h"

#include <QList>
#include <QString>

#include <memory>

struct PagerMove
{
    QString kind; // "jump" or "animate"
    int page;
    qint64 atMs; // epoch milliseconds
};

// A pager for controller tests: moves at once and notes every move with the
// clock's time.
class RecordingPager : public PagerView
{
public:
    RecordingPager(std::shared_ptr<Clock> clock, std::shared_ptr<QList<PagerMove>> moves)
        : m_clock(std::move(clock))
        , m_moves(std::move(moves))
    { }

    bool isAttached() const override { return true; }
    std::optional<int> page() const override { return m_page; }
    void jumpTo(int page) override { move(QStringLiteral("jump"), page); }
    Completion<> animateTo(int page, std::chrono::milliseconds) override
    {
        move(QStringLiteral("animate"), page);
        Completion<> arrived;
        arrived.complete();
        return arrived;
    }
    void stop() override { }

private:
    void move(const QString &kind, int page)
    {
        m_page = page;
        m_moves->append({ kind, page, m_clock->epochMilliseconds() });
    }

    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<QList<PagerMove>> m_moves;
    int m_page = 0;
};

// The epoch seconds at which a pager was animated (its turns).
inline QList<qint64> turnSeconds(const QList<PagerMove> &moves)
{
    QList<qint64> seconds;
    for (const PagerMove &move : moves)
        if (move.kind == QStringLiteral("animate"))
            seconds << move.atMs / 1000;
    return seconds;
}

// A fresh registry whose clock is a DrivenClock starting at `start`, with the
// shared carousel ticker on it: what pager controllers need in a test.
class DrivenPagerScope
{
public:
    explicit DrivenPagerScope(const QDateTime &start)
        : clock(std::make_shared<DrivenClock>(start))
    {
        ServiceRegistry::instance().registerSingleton<Clock>(clock);
        ServiceRegistry::instance().registerSingleton<ServiceCarouselSync>(
            std::make_shared<ServiceCarouselSync>(clock));
    }

    RegistryScope registry; // first in, last out
    std::shared_ptr<DrivenClock> clock;
};
