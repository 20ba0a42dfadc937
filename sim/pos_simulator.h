#pragma once

#include "pos_queue.h"
#include "task_sink.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

class TerminalsService;
struct SimSeed;

// The point-of-sale terminals of the seed, each running a PosQueue: every
// stored configuration of the seed is a terminal's plug-in. A terminal is an
// online component of the terminals service under its plug-in's key, with
// the group and restaurant attributes of the pairing code that names it, so
// a board's bulk "update_eq_context" request reaches it; it then publishes
// at once. It also publishes every `interval` (never with 0).
//
// Publishing means one "eq_update_context" task, whose payload is the
// queue context, for each board that connected: each online
// "electronic-queue-app" component of another terminal, unless its
// subscription attributes name another terminal group or restaurant.
class PosSimulator : public QObject, public TaskSink
{
    Q_OBJECT

public:
    PosSimulator(
        TerminalsService &terminals, std::chrono::seconds interval, double pace = 1,
        QObject *parent = nullptr);

    // The terminals of the seed, registered again, their queues started
    // afresh with a new generation.
    void reset(const SimSeed &seed);

    // Publishes the queue of every terminal, or only of terminalId; returns
    // the ids of the tasks made.
    QStringList publish(const QString &terminalId = {});
    qint64 contextCount() const { return m_contexts; }

    void taskCreated(const Task &task) override;

private:
    struct Terminal
    {
        QString id;
        QString componentKey;
        QString groupId;
        QString restaurantId;
        std::unique_ptr<PosQueue> queue;
    };

    QStringList publish(Terminal &terminal);
    Terminal *find(const QString &terminalId);
    bool isSimulated(const QString &terminalId) const;
    QString staticContextHash(const Terminal &terminal) const;

    TerminalsService &m_terminals;
    std::vector<Terminal> m_simulated;
    QTimer m_timer;
    double m_pace = 1; // how many times faster than real time the kitchens work
    qint64 m_contexts = 0;
};
