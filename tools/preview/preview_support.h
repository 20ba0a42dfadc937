#pragma once

#include "models/electronic_queue_dynamic_context.h"
#include "models/json.h"

#include <QList>
#include <QString>

class MediaFolder;
class ServiceEqContext;

#include <chrono>

// What the previews share: stopping with a message, documents from disk,
// the services a board needs with its disk caches in a throwaway folder,
// and queue contexts on a timeline.
namespace PreviewSupport {

inline constexpr double designHeight = 2205;
inline const QString componentKey = QStringLiteral("electronic-queue-app");
// The hash that keeps the store from asking a backend for the plug-in
// configuration the preview handed it.
inline const QString staticHash = QStringLiteral("preview");

// A larger document is no configuration of the board; it is not read.
inline constexpr qint64 maxDocumentBytes = 16 * 1024 * 1024;

[[noreturn]] void fail(const QString &message);
Json readJson(const QString &file);

// The services the board registers for its views, with the disk caches in
// `profile`; no service that talks to a backend.
void registerServices(const QString &profile);

// A plug-in configuration file (none: an empty one), its media found in
// `media`, kept by the store as a pull would keep it.
void storePluginConfig(
    ServiceEqContext &store, const QString &terminalId, const QString &file, MediaFolder &media);
// The board's configuration file, its banners found in `media`, applied as
// the board applies one.
void applyAppConfig(
    ServiceEqContext &store, const QString &terminalId, const QString &file, MediaFolder &media);

struct TimedContext
{
    std::chrono::milliseconds at;
    ElectronicQueueDynamicContext context;
};

// A queue context file of a terminal (at 0 ms), then the steps of a script
// ([{"at": ms, "context": {...}}], optional).
QList<TimedContext> timeline(
    const QString &contextFile, const QString &scriptFile, const QString &terminalId);

} // namespace PreviewSupport
