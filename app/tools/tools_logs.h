#pragma once

class QQuickItem;

// Opens the log viewer on the logical pane of the screen that asks, at the
// kiosk's larger text size; one viewer at a time.
class ToolsLogs
{
public:
    static void open(QQuickItem *context);
    static bool isOpen();
};
