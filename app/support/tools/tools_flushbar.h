#pragma once

#include <QColor>

#include <chrono>

// Short notifications at the top of the screen. For now it holds their
// settings; the application sets its own success colour at start.
class ToolsFlushbar
{
public:
    explicit ToolsFlushbar(
        std::chrono::seconds displayTime = std::chrono::seconds(7), bool centredText = true)
        : m_displayTime(displayTime)
        , m_centredText(centredText)
    { }

    std::chrono::seconds displayTime() const { return m_displayTime; }
    bool centredText() const { return m_centredText; }

    // Colours shared by every notification of the process.
    static QColor errorColor;
    static QColor messageColor;

private:
    std::chrono::seconds m_displayTime;
    bool m_centredText;
};
