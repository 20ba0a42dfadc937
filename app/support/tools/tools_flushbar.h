#pragma once

#include <QColor>
#include <QObject>

#include <chrono>

// Short notifications at the top of the screen. The view that draws them
// listens to notificationRequested.
class ToolsFlushbar : public QObject
{
    Q_OBJECT

public:
    explicit ToolsFlushbar(
        std::chrono::seconds displayTime = std::chrono::seconds(7), bool centredText = true)
        : m_displayTime(displayTime)
        , m_centredText(centredText)
    { }

    std::chrono::seconds displayTime() const { return m_displayTime; }
    bool centredText() const { return m_centredText; }

    void showError(const QString &text) { emit notificationRequested(text, errorColor); }
    void showMessage(const QString &text) { emit notificationRequested(text, messageColor); }
    // The confirmation shown after something was copied.
    void showMessage() { showMessage(QStringLiteral("Скопировано")); }

    // Colours shared by every notification of the process.
    static QColor errorColor;
    static QColor messageColor;

signals:
    void notificationRequested(const QString &text, const QColor &background);

private:
    std::chrono::seconds m_displayTime;
    bool m_centredText;
};
