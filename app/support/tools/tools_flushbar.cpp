/*
 * Defines the shared notification colours, both opaque through their FF alpha byte.
 */
#include "tools_flushbar.h"

QColor ToolsFlushbar::errorColor = QColor::fromRgba(0xFFE74C3C);
QColor ToolsFlushbar::messageColor = QColor::fromRgba(0xFF3CB670);
