#pragma once

// The window the real-window tests show a view of the Orvanta module in.

#include <QDebug>
#include <QQmlEngine>
#include <QQuickView>
#include <QTest>

#include <memory>

// A frameless window at the screen's corner showing `source` (a view of
// the Orvanta module) at `size`, exposed; none when the view does not load
// (its errors are printed) or the window is not exposed.
inline std::unique_ptr<QQuickView> openView(
    const QUrl &source, const QSize &size, const QVariantMap &properties = {})
{
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setColor(Qt::black);
    view->setFlags(Qt::FramelessWindowHint);
    view->setGeometry(QRect(QPoint(0, 0), size));
    view->setInitialProperties(properties);
    view->setSource(source);
    if (view->status() != QQuickView::Ready) {
        for (const QQmlError &error : view->errors())
            qWarning() << error.toString();
        return nullptr;
    }
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    return view;
}
