#pragma once

#include "support/libs/async/completion.h"

#include <QPointer>
#include <QQuickItem>

#include <chrono>
#include <memory>
#include <optional>

class QPropertyAnimation;

// The strip of virtual pages a carousel turns: where it stands and how it
// moves. The views use a horizontal ListView; controller tests put a pager
// of their own in its place.
class PagerView
{
public:
    virtual ~PagerView() = default;

    // Whether the pager exists and has a size, so pages can be shown.
    virtual bool isAttached() const = 0;
    // The page shown, rounded; none while the pager cannot tell.
    virtual std::optional<int> page() const = 0;
    virtual void jumpTo(int page) = 0;
    // Settles when the pager has arrived, or when the move was stopped.
    virtual Completion<> animateTo(int page, std::chrono::milliseconds duration) = 0;
    virtual void stop() = 0;
};

// A horizontal ListView whose delegates are one page wide each.
class ListViewPager : public PagerView
{
public:
    explicit ListViewPager(QQuickItem *listView);
    ~ListViewPager() override;

    bool isAttached() const override;
    std::optional<int> page() const override;
    void jumpTo(int page) override;
    Completion<> animateTo(int page, std::chrono::milliseconds duration) override;
    void stop() override;

private:
    QPointer<QQuickItem> m_listView;
    QPointer<QPropertyAnimation> m_animation;
};
