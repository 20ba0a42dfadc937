#pragma once

struct Task;

// Where every task the terminals service creates goes, whichever way it was
// created (one component, bulk, or the control endpoint). Today the sim only
// records them; a publisher to the broker is one more implementation.
class TaskSink
{
public:
    virtual ~TaskSink() = default;
    virtual void taskCreated(const Task &task) = 0;
};
