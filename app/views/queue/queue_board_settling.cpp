/*
 * Looks for the first thing that keeps a board from being settled and returns it as text. The
 * controller's own state is asked first, then the visual tree is searched for leaving cards and
 * loading pictures, and last the column controllers for header sampling. Nothing is stored, so a
 * caller has to ask again.
 */
#include "queue_board_settling.h"

#include "queue_board_controller.h"
#include "queue_column_body_controller.h"
#include "queue_column_controller.h"

#include <QQuickItem>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool isImage(const QQuickItem *item)
{
    for (const QMetaObject *type = item->metaObject(); type; type = type->superClass()) {
        // The class is matched by name along the whole inheritance chain, so types derived from
        // it, such as Image, count too.
        if (qstrcmp(type->className(), "QQuickImageBase") == 0)
            return true;
    }
    return false;
}

bool isLoadingPicture(const QQuickItem *item)
{
    constexpr int loading = 2; // Image.Loading
    if (isImage(item) && item->property("status").toInt() == loading)
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), isLoadingPicture);
}

// A removed card fades out on a timer, drawing nothing while it waits.
bool hasLeavingCard(const QQuickItem *item)
{
    if (const auto *body = qobject_cast<const QueueColumnBodyController *>(item);
        body && !body->leavingIds().isEmpty())
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), hasLeavingCard);
}

bool isSamplingHeader(const QQuickItem *board)
{
    // This searches the QObject tree, unlike the checks above, which follow the visual children.
    const auto columns = board->findChildren<QueueColumnController *>();
    return std::any_of(columns.cbegin(), columns.cend(),
        [](const QueueColumnController *column) { return column->isSampling(); });
}

} // namespace

namespace QueueBoardSettling {

QString unsettledBy(const QQuickItem *board)
{
    // A missing board property, or one of another type, gives null here and is reported as
    // unsettled.
    const auto *controller = board->property("controller").value<QueueBoardController *>();
    if (!controller)
        return u"no queue board"_s;
    if (!controller->isSettled())
        return u"a card in flight or an order waiting for one"_s;
    if (hasLeavingCard(board))
        return u"a card leaving"_s;
    if (isLoadingPicture(board))
        return u"a picture loading"_s;
    if (isSamplingHeader(board))
        return u"a header colour being taken from its picture"_s;
    return {};
}

} // namespace QueueBoardSettling
