#pragma once

#include <QObject>

class QQuickItem;

// The entrance to the service menu: the footer's clock and the connect
// dialog open it through here, on the logical screen they belong to.
class ScreenDebug : public QObject
{
    Q_OBJECT

public:
    // A negative index leaves the logical screen to the overlay that shows
    // the menu (the one around `context`, else the middle one).
    void open(QQuickItem *context, int overlayScreenIndex);

signals:
    void openRequested(int overlayScreenIndex);
};
