#include "pager_view.h"

#include <QEasingCurve>
#include <QPropertyAnimation>

#include <cmath>

ListViewPager::ListViewPager(QQuickItem *listView)
    : m_listView(listView)
{ }

ListViewPager::~ListViewPager()
{
    stop();
}

bool ListViewPager::isAttached() const
{
    return m_listView && m_listView->width() > 0;
}

std::optional<int> ListViewPager::page() const
{
    if (!isAttached())
        return std::nullopt;
    const qreal offset
        = m_listView->property("contentX").toReal() - m_listView->property("originX").toReal();
    return int(std::lround(offset / m_listView->width()));
}

void ListViewPager::jumpTo(int page)
{
    if (!m_listView)
        return;
    stop();
    // The view places its delegates when it polishes: after a resize they
    // still stand where the old width put them, so lay them out first.
    QMetaObject::invokeMethod(m_listView, "forceLayout");
    // ListView.Beginning: the page's left edge at the view's left edge.
    QMetaObject::invokeMethod(m_listView, "positionViewAtIndex", Q_ARG(int, page), Q_ARG(int, 0));
}

Completion<> ListViewPager::animateTo(int page, std::chrono::milliseconds duration)
{
    Completion<> arrived;
    if (!isAttached()) {
        arrived.complete();
        return arrived;
    }
    stop();
    // Pages are one view wide, one after another from the content's origin.
    const qreal target = m_listView->property("originX").toReal() + page * m_listView->width();
    auto *animation = new QPropertyAnimation(m_listView, "contentX", m_listView);
    animation->setDuration(int(duration.count()));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setEndValue(target);
    QObject::connect(animation, &QObject::destroyed, [arrived]() mutable { arrived.complete(); });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return arrived;
}

void ListViewPager::stop()
{
    if (m_animation)
        m_animation->stop();
}
