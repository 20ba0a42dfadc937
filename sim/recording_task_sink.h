#pragma once

#include "task.h"
#include "task_sink.h"

#include <QList>

// Keeps each created task as it was at its creation, in order.
class RecordingTaskSink : public TaskSink
{
public:
    void taskCreated(const Task &task) override { m_tasks.append(task); }

    const QList<Task> &tasks() const { return m_tasks; }
    void clear() { m_tasks.clear(); }

private:
    QList<Task> m_tasks;
};
