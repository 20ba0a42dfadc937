#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The chime block of the service menu (WidgetDebugChimeCheck): whether the
// board chimes when an order turns ready, and the button that plays the
// chime once so that the staff hear the speakers.
class ChimeCheckController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString statusText READ statusText CONSTANT)
    // What the last press did, until the next one; empty before the first.
    Q_PROPERTY(QString checkText READ checkText NOTIFY checkTextChanged)

public:
    using QObject::QObject;

    QString statusText() const;
    QString checkText() const { return m_checkText; }

    Q_INVOKABLE void press();

signals:
    void checkTextChanged();

private:
    QString m_checkText;
};
