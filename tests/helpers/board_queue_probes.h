#pragma once

// What end-to-end tests ask of a board program and the stand-in backends
// about the queue: the numbers each column shows, whether they are the
// ones the point of sale published last, and a card followed in flight.

#include "board_program.h"
#include "sim_process.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointF>
#include <QTest>

#include <functional>
#include <utility>

namespace BoardQueueProbes {

// The card numbers the column shows now, sorted.
inline QStringList shownNumbers(BoardProgram &board, const QString &columnName)
{
    const QList<BoardProgram::Item> columns = board.shownNamed(columnName);
    if (columns.isEmpty())
        return {};
    QStringList numbers;
    for (const BoardProgram::Item &card : board.shownNamed(QStringLiteral("orderCard"))) {
        if (columns.first().rect.contains(card.rect.center()))
            numbers << card.number();
    }
    numbers.sort();
    return numbers;
}

// The queue the point of sale published last (one board is connected):
// the numbers in progress and ready, sorted.
inline std::pair<QStringList, QStringList> lastPublishedNumbers(SimProcess &sim)
{
    const QJsonArray published = sim.send("GET", QStringLiteral("/sim/published")).array();
    for (auto it = published.end(); it != published.begin();) {
        const QJsonObject task = (--it)->toObject();
        if (task[QStringLiteral("method")].toString() != QStringLiteral("eq_update_context"))
            continue;
        const QJsonObject queue
            = task[QStringLiteral("payload")][QStringLiteral("queue")].toObject();
        const auto numbersOf = [&queue](const QString &column) {
            QStringList numbers;
            for (const QJsonValue &order : queue[column].toArray())
                numbers << order[QStringLiteral("number")].toString();
            numbers.sort();
            return numbers;
        };
        return { numbersOf(QStringLiteral("inProgress")), numbersOf(QStringLiteral("ready")) };
    }
    return {};
}

// The board shows exactly the queue published last (asked again until the
// two agree: the sim publishes every few seconds).
inline bool showsLastPublishedQueue(BoardProgram &board, SimProcess &sim, int waitMs)
{
    return QTest::qWaitFor(
        [&] {
            const auto [inProgress, ready] = lastPublishedNumbers(sim);
            return !(inProgress.isEmpty() && ready.isEmpty())
                && shownNumbers(board, QStringLiteral("inWorkColumn")) == inProgress
                && shownNumbers(board, QStringLiteral("readyColumn")) == ready;
        },
        waitMs);
}

inline bool isOnline(BoardProgram &board)
{
    return board.isShown(QStringLiteral("onlineDotLeft"))
        && !board.isShown(QStringLiteral("offline-queue-stub"));
}

struct Flight
{
    QString number; // empty when no card flew
    QList<QPointF> positions; // of the card in flight, as it was seen
    int grabs = 0;
};

// Waits for a card to fly and follows it to its landing; `grab(n)` keeps a
// picture of its first frames, three at most, and says whether it could.
inline Flight followAFlight(BoardProgram &board, int waitMs, const std::function<bool(int)> &grab)
{
    QElapsedTimer waited;
    waited.start();
    Flight flight;
    while (flight.number.isEmpty() && waited.elapsed() < waitMs) {
        QList<BoardProgram::Item> flyer = board.shownNamed(QStringLiteral("flyer"));
        if (flyer.isEmpty()) {
            QTest::qWait(5);
            continue;
        }
        flight.number = flyer.first().number();
        for (; !flyer.isEmpty() && waited.elapsed() < waitMs;
             flyer = board.shownNamed(QStringLiteral("flyer"))) {
            if (!flight.positions.contains(flyer.first().rect.topLeft()))
                flight.positions << flyer.first().rect.topLeft();
            if (flight.grabs < 3 && grab(flight.grabs))
                ++flight.grabs;
        }
    }
    return flight;
}

} // namespace BoardQueueProbes
