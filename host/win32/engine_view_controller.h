#pragma once

#include "orvanta_engine.h"
#include "project_settings.h"

#include <cstdint>
#include <windows.h>

// Loads the application module from the data folder and starts its engine
// with a view of the given size inside `parent`. Destroying the controller
// releases the engine's view; the module itself stays loaded until the
// process ends (see the destructor).
class EngineViewController
{
public:
    EngineViewController(HWND parent, int width, int height, const ProjectSettings &project,
        const OrvantaHostCallbacks &host);
    ~EngineViewController();

    EngineViewController(const EngineViewController &) = delete;
    EngineViewController &operator=(const EngineViewController &) = delete;

    bool hasEngine() const { return engine_ != nullptr; }
    HWND view() const;

    // Offers a message of the top-level window; true when the engine took it.
    bool HandleTopLevelMessage(
        HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT *result);
    void ReloadSystemFonts();
    void ForceRedraw();
    void Reply(uint64_t callId, OrvantaReply reply);
    void Invoke(const char *channel, const char *method, const char *argument);

private:
    bool LoadModule(const ProjectSettings &project);

    HMODULE module_ = nullptr;
    OrvantaEngine *engine_ = nullptr;
    OrvantaEngineCreateFn create_ = nullptr;
    OrvantaEngineDestroyFn destroy_ = nullptr;
    OrvantaEngineViewFn view_ = nullptr;
    OrvantaEngineHandleTopLevelMessageFn handleTopLevelMessage_ = nullptr;
    OrvantaEngineReloadSystemFontsFn reloadSystemFonts_ = nullptr;
    OrvantaEngineForceRedrawFn forceRedraw_ = nullptr;
    OrvantaEngineReplyFn reply_ = nullptr;
    OrvantaEngineInvokeFn invoke_ = nullptr;
};
