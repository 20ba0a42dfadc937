/*
 * Relays the model's change signals to the controller's own properties and fills the model on
 * construction.
 */
#include "screen_logs_controller.h"

#include <QQuickWindow>

ScreenLogsController::ScreenLogsController(QObject *parent)
    : QObject(parent)
{
    connect(&m_logs, &ScreenLogsModel::filtersChanged, this, [this] {
        // Raised before the signal, so bindings that re-read it see the new number.
        ++m_filtersRevision;
        emit filtersChanged();
    });
    connect(&m_logs, &ScreenLogsModel::searchTextChanged, this,
        &ScreenLogsController::searchTextChanged);
    connect(&m_logs, &ScreenLogsModel::matchColorsChanged, this,
        &ScreenLogsController::matchColorsChanged);
    // Runs after the connections, so the default filter's signal already counts.
    m_logs.reload();
}

void ScreenLogsController::share(int row, QQuickItem *from)
{
    m_logs.share(row, from ? from->window() : nullptr);
}
