// orvanta-preview: shows one view of the board from documents on disk, with
// no backend and no pairing, in a window or to a PNG.
//
//   orvanta-preview banners [--config APP.json [--screen N]] [--media DIR]
//                           [--size WxH] [--screenshot FILE] [FILE...]
//   orvanta-preview board [--config APP.json] [--plugin-config PLUGIN.json]
//                         [--context CONTEXT.json] [--script SCRIPT.json] [--media DIR]
//                         [--size WxH] [--screenshot FILE]
//   orvanta-preview home [--config APP.json] [--media DIR]
//                        [--plugin-config PLUGIN.json [--context CONTEXT.json]]...
//                        [--script SCRIPT.json] [--offline] [--size WxH]
//                        [--screenshot FILE]
//
// "banners" shows what a banner-only pane of that screen shows: a carousel,
// or the idle pages when the banners make pages. The banners are the
// configuration's addresses, each found in DIR by its file name, or the
// files given.
//
// "board" shows the queue board of a plug-in configuration with a queue
// context, and replays a script of timed contexts so orders arrive, fly
// and leave; the configuration sets how often its columns turn their pages
// (see board_preview.h).
//
// With --media, every media address the board would load from the
// documents (banners, icons, pictures, fonts) is the file of the same name
// in DIR.
//
// "home" shows the whole customer screen of a configuration: every logical
// screen with its queue, banners, idle pages or stub and its clock, and the
// marketing shows when they come; --offline shows the fallback of a lost
// link (see home_preview.h).

#include "board_preview.h"
#include "home_preview.h"
#include "models/eq_app_static_config.h"
#include "preview_support.h"
#include "services/eq_static_config_parser.h"
#include "services/layout/service_layout_resolver.h"
#include "services/service_banner_catalog.h"
#include "services/service_carousel_sync.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/register_logger.h"
#include "tools/bundled_fonts.h"
#include "views/banners/banner_idle_pager_controller.h"
#include "views/banners/virtual_pages_controller.h"
#include "views/foundation/clock.h"
#include "views/foundation/view_frames.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto readyLimit = 20s;

struct BannerSource
{
    QStringList addresses;
    QHash<QString, bool> fullscreen;
    std::chrono::milliseconds interval = 10s;
};
using PreviewSupport::designHeight;
using PreviewSupport::fail;

BannerSource bannersFromConfig(const QString &file, int screenIndex)
{
    EqAppStaticConfig config;
    try {
        config = EqStaticConfigParser::parseApp(PreviewSupport::readJson(file));
    } catch (const std::exception &error) {
        fail(file + u": "_s + QString::fromUtf8(error.what()));
    }
    const QList<EqScreenConfig> screens = config.resolvedScreens();
    if (screenIndex < 0 || screenIndex >= screens.size())
        fail(u"the configuration has %1 screen(s); there is no screen %2"_s.arg(screens.size())
                 .arg(screenIndex));
    BannerSource source;
    source.interval = config.rotationDuration();
    const QDateTime now = QDateTime::currentDateTime();
    for (const EqBannerItem &item : config.bannerItemsForScreen(screens.at(screenIndex))) {
        if (!item.isActiveAt(now))
            continue; // out of its validity, as the board would leave it out
        source.addresses << item.url;
        source.fullscreen.insert(item.url, item.fullscreen);
    }
    return source;
}

// The file of an address: itself when it names a file, else the file of
// the same name in the media folder.
std::optional<QString> fileFor(const QString &address, const QString &mediaDir)
{
    const QUrl url(address);
    const QString local = url.isLocalFile() ? url.toLocalFile() : address;
    if (QFileInfo(local).isFile())
        return QFileInfo(local).absoluteFilePath();
    if (mediaDir.isEmpty())
        return std::nullopt;
    const QString named = QDir(mediaDir).filePath(QFileInfo(url.path()).fileName());
    return QFileInfo(named).isFile() ? std::optional(named) : std::nullopt;
}

QSize parseSize(const QString &text)
{
    const QStringList parts = text.split(u'x');
    bool widthOk = false, heightOk = false;
    const QSize size
        = parts.size() == 2 ? QSize(parts[0].toInt(&widthOk), parts[1].toInt(&heightOk)) : QSize();
    if (!widthOk || !heightOk || size.isEmpty())
        fail(u"--size wants WIDTHxHEIGHT, not "_s + text);
    return size;
}

// Saves what the window shows once its current page is ready (or after a
// while, with a warning), then quits.
void screenshotWhenReady(QQuickView &view, VirtualPagesController *pages, const QString &file)
{
    auto *poll = new QTimer(&view);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(poll, &QTimer::timeout, &view, [&view, pages, file, poll, waited] {
        const bool ready = pages && pages->isCurrentPageReady();
        if (!ready && waited->elapsed() < std::chrono::milliseconds(readyLimit).count())
            return;
        poll->stop();
        if (!ready)
            std::fprintf(stderr, "orvanta-preview: the banner was not ready in %llds\n",
                qlonglong(readyLimit.count()));
        ViewFrames::afterFrame(&view).whenSettled([&view, file](const Completion<> &) {
            const bool saved = view.grabWindow().save(file);
            if (!saved)
                std::fprintf(stderr, "orvanta-preview: cannot write %s\n", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    });
    poll->start(100);
}

// A banner carousel or idle pager in a window.
int runBannersPreview(const QCommandLineParser &parser, const QSize &size)
{
    const QStringList arguments = parser.positionalArguments();
    QTemporaryDir profile;
    if (!profile.isValid())
        fail(u"cannot make a temporary folder: "_s + profile.errorString());
    PreviewSupport::registerServices(profile.path());
    BannerSource source = parser.isSet(u"config"_s)
        ? bannersFromConfig(parser.value(u"config"_s), parser.value(u"screen"_s).toInt())
        : BannerSource {};
    source.addresses << arguments.mid(1);
    const QString mediaDir = parser.value(u"media"_s);
    const QList<BannerCreative> creatives = inject<ServiceBannerCatalog>()->creativesForCachedUrls(
        [&](const QString &address) { return source.fullscreen.value(address); },
        [&](const QString &address) { return fileFor(address, mediaDir); }, source.addresses);
    if (creatives.isEmpty())
        fail(u"no banner to show: give files, or --config with --media"_s);

    const LayoutResolverResult layout = inject<ServiceLayoutResolver>()->resolve(creatives, false);
    QQuickView view;
    view.engine()->addImportPath(u"qrc:/qt/qml"_s);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(Qt::black);
    view.resize(size);
    const bool paged = layout.layout == DisplayLayout::bannersOnlyPaged;
    QVariantMap properties { { u"rotationInterval"_s, int(source.interval.count()) },
        { u"scaleFactor"_s, qreal(size.height()) / designHeight } };
    if (paged) {
        properties.insert(u"idlePages"_s, QVariant::fromValue(layout.idlePages));
    } else {
        properties.insert(u"creatives"_s,
            QVariant::fromValue(
                layout.bigCreatives.isEmpty() ? layout.smallCreatives : layout.bigCreatives));
        properties.insert(u"formFactor"_s, int(layout.formFactor.value_or(BannerFormFactor::wide)));
    }
    view.setInitialProperties(properties);
    view.setSource(QUrl(paged ? u"qrc:/qt/qml/Orvanta/views/banners/WidgetBannerIdlePager.qml"_s
                              : u"qrc:/qt/qml/Orvanta/views/banners/WidgetBannerContainer.qml"_s));
    if (view.status() != QQuickView::Ready)
        fail(u"the view did not load"_s);
    auto *pages = view.rootObject()->property("controller").value<VirtualPagesController *>();

    if (parser.isSet(u"screenshot"_s))
        screenshotWhenReady(view, pages, parser.value(u"screenshot"_s));
    view.show();
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Shows a view of the board from documents on disk."_s);
    parser.addHelpOption();
    parser.addPositionalArgument(u"view"_s, u"What to show: banners, board or home."_s);
    parser.addPositionalArgument(u"files"_s, u"Media files to show (banners)."_s, u"[FILE...]"_s);
    parser.addOption({ u"config"_s, u"An app configuration (JSON)."_s, u"file"_s });
    parser.addOption(
        { u"screen"_s, u"The screen of the configuration (from 0)."_s, u"n"_s, u"0"_s });
    parser.addOption({ u"media"_s, u"Where the documents' media files are, by name."_s, u"dir"_s });
    parser.addOption({ u"plugin-config"_s,
        u"A plug-in configuration (JSON, board; home: one per terminal)."_s, u"file"_s });
    parser.addOption({ u"context"_s,
        u"A queue context (JSON, board; home: one per terminal, in the order of the plug-in "
        u"configurations)."_s,
        u"file"_s });
    parser.addOption({ u"offline"_s, u"Show the fallback of a lost link (home)."_s });
    parser.addOption({ u"script"_s,
        u"Timed queue contexts to replay (JSON: [{\"at\": ms, \"context\": {...}}], board)."_s,
        u"file"_s });
    parser.addOption({ u"size"_s, u"The window's size."_s, u"WxH"_s, u"1920x1080"_s });
    parser.addOption({ u"screenshot"_s, u"Save the window to a PNG and exit."_s, u"file"_s });
    parser.process(application);

    registerLogger({});
    // The order font, as the board registers it at start.
    BundledFonts::registerAll();
    const QString view = parser.positionalArguments().value(0);
    const QSize size = parseSize(parser.value(u"size"_s));
    int status = 0;
    if (view == u"banners") {
        status = runBannersPreview(parser, size);
    } else if (view == u"board") {
        status = runBoardPreview({ parser.value(u"config"_s), parser.value(u"plugin-config"_s),
            parser.value(u"context"_s), parser.value(u"script"_s), parser.value(u"media"_s), size,
            parser.value(u"screenshot"_s) });
    } else if (view == u"home") {
        status = runHomePreview({ parser.value(u"config"_s), parser.values(u"plugin-config"_s),
            parser.values(u"context"_s), parser.value(u"script"_s), parser.value(u"media"_s), size,
            parser.isSet(u"offline"_s), parser.value(u"screenshot"_s) });
    } else {
        fail(u"say which view to show: banners, board or home"_s);
    }
    ServiceRegistry::instance().reset();
    return status;
}
