#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ServiceEqContext;
class ServiceIconCache;

// The picture of the stub (WidgetEqStub.qml): the stub picture of the
// plug-in configuration once the icon cache holds its file, else none, and
// the view draws the built-in one.
class EqStubController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl configuredPicture READ configuredPicture NOTIFY configuredPictureChanged)
    Q_PROPERTY(QString builtInPicture READ builtInPicture CONSTANT)

public:
    explicit EqStubController(QObject *parent = nullptr);
    ~EqStubController() override;

    QUrl configuredPicture() const { return m_configuredPicture; }
    static QString builtInPicture() { return QStringLiteral(":/assets/icons/stub.png"); }

signals:
    void configuredPictureChanged();

private:
    void rebuild();

    std::shared_ptr<ServiceEqContext> m_store;
    std::shared_ptr<ServiceIconCache> m_iconCache;
    QUrl m_configuredPicture;
};
