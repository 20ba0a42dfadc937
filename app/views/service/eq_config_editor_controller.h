#pragma once

#include "models/json.h"
#include "views/foundation/view_epoch.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The logic of the configuration editor (ScreenEqConfigEditor.qml): the
// board's component configuration as JSON text, checked with the parser
// the board reads configurations with, re-indented on request, and saved:
// applied to the running board and uploaded to the terminals service.
// What goes wrong is told twice: in `errorText` under the header and in an
// alert (`alertRequested`).
class EqConfigEditorController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool saving READ isSaving NOTIFY savingChanged)
    // The screen, over which the alerts are shown; none in tests.
    Q_PROPERTY(QQuickItem *view MEMBER m_view)

public:
    explicit EqConfigEditorController(QObject *parent = nullptr);

    QString text() const { return m_text; }
    // An edit: a shown error goes at once.
    void setText(const QString &text);
    QString errorText() const { return m_errorText; }
    bool isSaving() const { return m_saving; }

    // The reason the text is refused, none when it is a configuration the
    // board can read.
    static std::optional<QString> validate(const QString &text);

    Q_INVOKABLE void format();
    Q_INVOKABLE void save();
    // "Назад": closes the editor unless it is saving.
    Q_INVOKABLE void close(QQuickItem *view);

signals:
    void textChanged();
    void errorTextChanged();
    void savingChanged();
    void alertRequested(const QString &title, const QString &message, bool errorLabel);

private:
    std::optional<Json> parseValidated();
    QCoro::Task<> saveValidated(Json config);
    void setErrorText(const QString &text);
    void setSaving(bool saving);
    void showAlert(const QString &title, const QString &message, bool errorLabel);

    QString m_text;
    QString m_errorText;
    bool m_saving = false;
    QPointer<QQuickItem> m_view;
    ViewEpoch m_alive; // its tickets go stale with the screen
};
