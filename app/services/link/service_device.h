#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

// The name of the computer the board runs on, as the terminals service
// shows it. Read from the system once and then kept in storage, so the
// board keeps reporting the name it was first known by.
class ServiceDevice : public QObject
{
    Q_OBJECT

public:
    void init();
    QCoro::Task<QString> getDeviceName();

    // The computer name as the system reports it.
    static QString readComputerName();

private:
    std::optional<QString> m_name;
};
