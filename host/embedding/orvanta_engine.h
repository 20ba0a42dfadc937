/* The boundary between the Windows host and the application module.
 *
 * The module (data\app.dll) exports these functions; the host loads it at
 * start and drives it from its one UI thread. The module draws into a view
 * it creates as a child window of the host's top-level window and talks to
 * the host only through method calls on named channels. The module stays
 * loaded until the process ends: its threads and the toolkit it runs are
 * never torn down, so the host never unloads it. Texts are UTF-8; every text crossing the
 * boundary is copied by the receiver during the call and never freed by the
 * other side.
 *
 * Calls from the module to the host are answered later, from the host's
 * message loop, with OrvantaEngineReply: the host never re-enters the module
 * from inside one of its calls, so a "destroy" can tear the module down
 * safely. Calls from the host to the module ask for no answer.
 *
 * The watchdog: from its UI thread, at least once a second, the module calls
 * ORVANTA_WATCHDOG_HEARTBEAT on the channel ORVANTA_WATCHDOG_CHANNEL, without
 * an argument, so a blocked UI thread stops the calls. The host answers them
 * like any other call; the module waits for none of these answers. After 30 s
 * without a heartbeat (ORVANTA_WATCHDOG_SECONDS in the environment, when set
 * to a number of seconds above zero) the host writes one line to standard
 * error and ends the process with exit code 3, without running any more of
 * the module's code, so that whatever started the program starts it again.
 */
#ifndef ORVANTA_ENGINE_H
#define ORVANTA_ENGINE_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && defined(ORVANTA_ENGINE_BUILDING)
#define ORVANTA_ENGINE_EXPORT __declspec(dllexport)
#elif defined(_WIN32)
#define ORVANTA_ENGINE_EXPORT __declspec(dllimport)
#else
#define ORVANTA_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

typedef struct OrvantaEngine OrvantaEngine;

#define ORVANTA_WATCHDOG_CHANNEL "com.quelmar.kiosk.queue/watchdog"
#define ORVANTA_WATCHDOG_HEARTBEAT "heartbeat"

typedef enum OrvantaReply {
    OrvantaReplySuccess = 0,
    OrvantaReplyNotImplemented = 1,
    OrvantaReplyError = 2
} OrvantaReply;

/* What the host hands to the engine when it starts it. */
typedef struct OrvantaProjectSettings
{
    const wchar_t *assetsPath; /* the engine's asset folder */
    const wchar_t *icuDataPath; /* the ICU data file */
    const wchar_t *modulePath; /* the application module itself */
    const char *entryPoint; /* NULL: the module's default entry */
    int entryArgumentCount;
    const char *const *entryArguments; /* the program's arguments after its name */
    int options[4];
} OrvantaProjectSettings;

typedef struct OrvantaHostCallbacks
{
    void *host;
    /* The engine has rendered its first frame into its view. A child window
     * is drawn only while its parent is visible, so the host keeps its
     * window shown (but fully transparent) until this call. */
    void (*firstFrame)(void *host);
    /* A call of the module on `channel`; `argument` may be NULL. The host
     * answers with OrvantaEngineReply(engine, callId, ...). */
    void (*methodCall)(
        void *host, uint64_t callId, const char *channel, const char *method, const char *argument);
} OrvantaHostCallbacks;

/* Starts the engine with a view of `width` × `height` pixels, created as a
 * child of the host's top-level window `parentWindow` (HWND); NULL when the
 * engine or its view cannot be created. */
typedef OrvantaEngine *(*OrvantaEngineCreateFn)(void *parentWindow, int width, int height,
    const OrvantaProjectSettings *settings, const OrvantaHostCallbacks *callbacks);
/* Releases the engine's view before the host's window goes. The rest of
 * the module lives on until the process ends. */
typedef void (*OrvantaEngineDestroyFn)(OrvantaEngine *engine);
/* The view's native window handle (HWND). */
typedef void *(*OrvantaEngineViewFn)(OrvantaEngine *engine);
/* Offers a message of the top-level window to the engine; nonzero when the
 * engine handled it, with its result in *result. */
typedef int (*OrvantaEngineHandleTopLevelMessageFn)(OrvantaEngine *engine, void *window,
    unsigned message, uintptr_t wparam, intptr_t lparam, intptr_t *result);
typedef void (*OrvantaEngineReloadSystemFontsFn)(OrvantaEngine *engine);
typedef void (*OrvantaEngineForceRedrawFn)(OrvantaEngine *engine);
/* The host's answer to a call of the module. */
typedef void (*OrvantaEngineReplyFn)(OrvantaEngine *engine, uint64_t callId, OrvantaReply reply);
/* A call of the host on `channel`, without an answer; `argument` may be NULL. */
typedef void (*OrvantaEngineInvokeFn)(
    OrvantaEngine *engine, const char *channel, const char *method, const char *argument);

ORVANTA_ENGINE_EXPORT OrvantaEngine *OrvantaEngineCreate(void *parentWindow, int width, int height,
    const OrvantaProjectSettings *settings, const OrvantaHostCallbacks *callbacks);
ORVANTA_ENGINE_EXPORT void OrvantaEngineDestroy(OrvantaEngine *engine);
ORVANTA_ENGINE_EXPORT void *OrvantaEngineView(OrvantaEngine *engine);
ORVANTA_ENGINE_EXPORT int OrvantaEngineHandleTopLevelMessage(OrvantaEngine *engine, void *window,
    unsigned message, uintptr_t wparam, intptr_t lparam, intptr_t *result);
ORVANTA_ENGINE_EXPORT void OrvantaEngineReloadSystemFonts(OrvantaEngine *engine);
ORVANTA_ENGINE_EXPORT void OrvantaEngineForceRedraw(OrvantaEngine *engine);
ORVANTA_ENGINE_EXPORT void OrvantaEngineReply(
    OrvantaEngine *engine, uint64_t callId, OrvantaReply reply);
ORVANTA_ENGINE_EXPORT void OrvantaEngineInvoke(
    OrvantaEngine *engine, const char *channel, const char *method, const char *argument);

#ifdef __cplusplus
}
#endif

#endif /* ORVANTA_ENGINE_H */
