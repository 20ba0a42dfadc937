#pragma once

#include "models/json.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

// The board's own component configuration (screens, banners, marketing):
// checked before it is kept, kept in memory and storage so the board starts
// with it offline, applied to the queue store, and uploaded on request.
class ServiceEqLocalConfig : public QObject
{
    Q_OBJECT

public:
    void loadFromStorage();
    QCoro::Task<> reapplyCached();
    // Fails when the configuration does not read or cannot be applied; it
    // then replaces nothing.
    QCoro::Task<> saveAndApply(Json config, QString terminalId);
    void persistRaw(const Json &config);
    std::optional<Json> rawConfig() const { return m_config; }
    // Applies a configuration staff edited, then uploads it. A failed upload
    // leaves it applied and fails with a message for staff that says so.
    QCoro::Task<> saveEditedConfig(Json config);
    QCoro::Task<> uploadLocalConfig();
    void clear();

private:
    std::optional<Json> m_config;
};
