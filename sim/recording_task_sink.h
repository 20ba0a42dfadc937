#pragma once

#include "task.h"
#include "task_sink.h"

#include <QList>

// Keeps the newest created tasks as they were at their creation, in order.
class RecordingTaskSink : public TaskSink
{
public:
    static constexpr qsizetype keptLimit = 20000;

    void taskCreated(const Task &task) override
    {
        m_tasks.append(task);
        if (m_tasks.size() > keptLimit)
            m_tasks.removeFirst();
        ++m_count;
    }

    const QList<Task> &tasks() const { return m_tasks; }
    // Every task since the start or the last clear, kept or not.
    qint64 count() const { return m_count; }
    void clear()
    {
        m_tasks.clear();
        m_count = 0;
    }

private:
    QList<Task> m_tasks;
    qint64 m_count = 0;
};
