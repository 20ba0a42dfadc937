/*
 * Relays the row model's change signals as the controller's own, so that bindings to the forwarded
 * properties are re-evaluated.
 */
#include "debug_data_controller.h"

DebugDataController::DebugDataController(QObject *parent)
    : QObject(parent)
{
    connect(&m_rows, &DebugDataModel::payloadChanged, this, &DebugDataController::payloadChanged);
    connect(&m_rows, &DebugDataModel::searchChanged, this, &DebugDataController::searchChanged);
    connect(&m_rows, &DebugDataModel::matchColorsChanged, this,
        &DebugDataController::matchColorsChanged);
}
