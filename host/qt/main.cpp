// The host program for Linux desktops: one window of 1280 × 720 that shows
// the root of the application module.

#include "app.h"
#include "configs/config_live.h"

#include <QGuiApplication>
#include <QQuickView>

#include <QCoro/QCoroTask>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("quelmar"));
    QGuiApplication::setApplicationName(QStringLiteral("orvanta"));

    QQuickView view;
    view.setTitle(QStringLiteral("Orvanta"));
    view.setColor(Qt::black);
    view.resize(1280, 720);

    auto config = ConfigLive::load(QGuiApplication::arguments());
    QCoro::connect(App::start(std::move(config), view), &view, [&view] {
        if (view.status() == QQuickView::Error) {
            for (const auto &error : view.errors())
                std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
            QGuiApplication::exit(1);
            return;
        }
        view.show();
    });

    return QGuiApplication::exec();
}
