// The Windows program: prepares the process, opens the board's window with
// the application module inside it and runs the message loop until the
// window is gone.

#include "engine_window.h"
#include "project_settings.h"
#include "utils.h"

#include <objbase.h>
#include <windows.h>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    // Output goes to the console of whoever started us; under a debugger
    // without one, to a console of our own.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        CreateAndAttachConsole();

    // For the libraries the engine uses that need COM.
    (void)::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    ProjectSettings project(L"data");
    project.setEntryArguments(GetCommandLineArguments());
    project.setOption(3, 2);

    EngineWindow window(project);
    if (!window.Create(L"orvanta", { 10, 10 }, { 1280, 720 }))
        return EXIT_FAILURE;
    window.SetQuitOnClose(true);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }

    ::CoUninitialize();
    return EXIT_SUCCESS;
}
