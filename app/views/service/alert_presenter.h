#pragma once

#include <QObject>

// Shows the standard alert (title, one button) over the current screen.
// The view that draws alerts listens to alertRequested; it also tells the
// presenter whether a screen is there to show one over.
class AlertPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasScreen READ hasScreen WRITE setHasScreen NOTIFY hasScreenChanged)

public:
    bool hasScreen() const { return m_hasScreen; }
    void setHasScreen(bool hasScreen)
    {
        if (m_hasScreen == hasScreen)
            return;
        m_hasScreen = hasScreen;
        emit hasScreenChanged();
    }

    void showAlert(const QString &title, const QString &buttonLabel, bool errorLabel)
    {
        emit alertRequested(title, buttonLabel, errorLabel);
    }

signals:
    void hasScreenChanged();
    void alertRequested(const QString &title, const QString &buttonLabel, bool errorLabel);

private:
    bool m_hasScreen = false;
};
