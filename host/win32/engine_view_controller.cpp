#include "engine_view_controller.h"

#include "utils.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A path relative to the folder of the running program, or the path itself
// when it is absolute.
std::wstring ResolveBesideProgram(const std::wstring &path)
{
    // "C:\data" passes by its colon and "\\server\share" by its leading backslash; "data\app.dll"
    // is taken as relative.
    if (path.size() > 1 && (path[1] == L':' || path[0] == L'\\'))
        return path;
    // When the buffer is too small the function fills it and returns its full size. The loop then
    // doubles it, 260 to 520 and so on, until the length is smaller, which means the path is
    // whole. A failure returns 0 and ends the loop too, leaving the given path unchanged.
    std::wstring program(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = ::GetModuleFileNameW(nullptr, program.data(), DWORD(program.size())))
        == program.size())
        program.resize(program.size() * 2);
    program.resize(length);
    // The separator is kept: "D:\board\host.exe" and "data\app.dll" give "D:\board\data\app.dll".
    const size_t folderEnd = program.find_last_of(L"\\/");
    return (folderEnd == std::wstring::npos ? std::wstring() : program.substr(0, folderEnd + 1))
        + path;
}

// A line for whoever looks: the console of whoever started us, and the
// debugger output (a program started by the logon task has no console).
void ReportProblem(const std::string &line)
{
    const std::string text = line + '\n';
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    ::OutputDebugStringA(text.c_str());
}

// Adds the module's folder to the folders every later load searches, beside
// the program's folder and System32. The module's own imports would be found
// there anyway; the libraries Qt's QML plug-ins (in a folder below) need are
// found only so.
bool SearchModuleFolder(const std::wstring &modulePath)
{
    const size_t folderEnd = modulePath.find_last_of(L"\\/");
    const std::wstring folder
        = folderEnd == std::wstring::npos ? std::wstring() : modulePath.substr(0, folderEnd);
    if (::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)
        && ::AddDllDirectory(folder.c_str()))
        return true;
    const DWORD error = ::GetLastError();
    ReportProblem("module: " + Utf8FromUtf16(folder.c_str())
        + " cannot be added to the library search path (error " + std::to_string(error)
        + "); the QML plug-ins may not find their Qt libraries");
    return false;
}

// The type comes from the member passed in, and nothing checks it against the export. A changed
// signature in the module must be matched in the function's typedef.
template<class Function> bool Resolve(HMODULE module, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(reinterpret_cast<void *>(::GetProcAddress(module, name)));
    return function != nullptr;
}

} // namespace

EngineViewController::EngineViewController(HWND parent, int width, int height,
    const ProjectSettings &project, const OrvantaHostCallbacks &host)
{
    if (!LoadModule(project))
        return;

    // The settings hold bare pointers, so these strings and the argument list are kept in locals
    // that outlive the call to create_.
    const std::wstring assets = ResolveBesideProgram(project.assetsPath());
    const std::wstring icuData = ResolveBesideProgram(project.icuDataPath());
    const std::wstring modulePath = ResolveBesideProgram(project.modulePath());
    std::vector<const char *> arguments;
    for (const std::string &argument : project.entryArguments())
        arguments.push_back(argument.c_str());

    OrvantaProjectSettings settings {};
    settings.assetsPath = assets.c_str();
    settings.icuDataPath = icuData.c_str();
    settings.modulePath = modulePath.c_str();
    // A null entry point tells the engine that none was named.
    settings.entryPoint = project.entryPoint().empty() ? nullptr : project.entryPoint().c_str();
    settings.entryArgumentCount = int(arguments.size());
    settings.entryArguments = arguments.data();
    for (size_t i = 0; i < project.options().size(); ++i)
        settings.options[i] = project.options()[i];
    engine_ = create_(parent, width, height, &settings, &host);
}

EngineViewController::~EngineViewController()
{
    if (engine_)
        destroy_(engine_);
    // The module is never unloaded: its toolkit, services and worker threads
    // keep running its code until the process ends, which follows at once.
}

bool EngineViewController::LoadModule(const ProjectSettings &project)
{
    const std::wstring path = ResolveBesideProgram(project.modulePath());
    // Without the folder on the search path, its own imports are still
    // found there as the module's.
    const DWORD flags = SearchModuleFolder(path)
        ? LOAD_LIBRARY_SEARCH_DEFAULT_DIRS | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
        : LOAD_WITH_ALTERED_SEARCH_PATH;
    module_ = ::LoadLibraryExW(path.c_str(), nullptr, flags);
    if (!module_) {
        const DWORD error = ::GetLastError();
        ReportProblem("module: " + Utf8FromUtf16(path.c_str()) + " cannot be loaded (error "
            + std::to_string(error) + ")");
        return false;
    }
    return Resolve(module_, "OrvantaEngineCreate", create_)
        && Resolve(module_, "OrvantaEngineDestroy", destroy_)
        && Resolve(module_, "OrvantaEngineView", view_)
        && Resolve(module_, "OrvantaEngineHandleTopLevelMessage", handleTopLevelMessage_)
        && Resolve(module_, "OrvantaEngineReloadSystemFonts", reloadSystemFonts_)
        && Resolve(module_, "OrvantaEngineForceRedraw", forceRedraw_)
        && Resolve(module_, "OrvantaEngineReply", reply_)
        && Resolve(module_, "OrvantaEngineInvoke", invoke_);
}

HWND EngineViewController::view() const
{
    return engine_ ? static_cast<HWND>(view_(engine_)) : nullptr;
}

bool EngineViewController::HandleTopLevelMessage(
    HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT *result)
{
    if (!engine_)
        return false;
    intptr_t engineResult = 0;
    // *result is written only when the engine took the message; otherwise the caller's value stays
    // as it was.
    if (!handleTopLevelMessage_(engine_, window, message, wparam, lparam, &engineResult))
        return false;
    *result = LRESULT(engineResult);
    return true;
}

void EngineViewController::ReloadSystemFonts()
{
    if (engine_)
        reloadSystemFonts_(engine_);
}

void EngineViewController::ForceRedraw()
{
    if (engine_)
        forceRedraw_(engine_);
}

void EngineViewController::Reply(uint64_t callId, OrvantaReply reply)
{
    if (engine_)
        reply_(engine_, callId, reply);
}

void EngineViewController::Invoke(const char *channel, const char *method, const char *argument)
{
    if (engine_)
        invoke_(engine_, channel, method, argument);
}
