#pragma once

#include <QColor>

// The style of the system bars drawn over the application. Desktop systems
// draw no such bars, so there it is only remembered.
struct SystemOverlayStyle
{
    enum class Brightness { Light, Dark };

    QColor statusBarColor = Qt::transparent;
    Brightness statusBarBrightness = Brightness::Dark;
    Brightness statusBarIconBrightness = Brightness::Light;

    bool operator==(const SystemOverlayStyle &) const = default;
};

// Device-level settings of the user interface.
class ToolsDevice
{
public:
    void setSystemOverlayStyle(const SystemOverlayStyle &style) { m_overlayStyle = style; }
    const SystemOverlayStyle &systemOverlayStyle() const { return m_overlayStyle; }

private:
    SystemOverlayStyle m_overlayStyle;
};
