/*
 * Turns the wide command line into UTF-8 arguments and gives a process without a console one of
 * its own. A text that does not convert becomes empty, so the arguments after it keep their
 * positions in the list.
 */
#include "utils.h"

#include <cstdio>
#include <io.h>
#include <iostream>
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

namespace {

// The longest text a UNICODE_STRING can hold.
constexpr size_t maxTextLength = 32767;

void ReopenOnConsole(FILE *stream, int descriptor)
{
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stream) != 0)
        _dup2(_fileno(stdout), descriptor);
}

} // namespace

void CreateAndAttachConsole()
{
    if (!::AllocConsole())
        return;
    ReopenOnConsole(stdout, 1);
    ReopenOnConsole(stderr, 2);
    std::ios::sync_with_stdio();
}

std::vector<std::string> GetCommandLineArguments()
{
    int count = 0;
    wchar_t **arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments)
        return {};
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i)
        result.push_back(Utf8FromUtf16(arguments[i]));
    ::LocalFree(arguments);
    return result;
}

std::string Utf8FromUtf16(const wchar_t *utf16)
{
    if (!utf16)
        return {};
    // Text beyond the limit is cut off, which also keeps the length within an int.
    const int length = int(wcsnlen(utf16, maxTextLength));
    if (length == 0)
        return {};
    // This call just measures. With an explicit length no terminating null is counted, so the
    // string gets exactly the text's size.
    const int size = ::WideCharToMultiByte(
        CP_UTF8, WC_ERR_INVALID_CHARS, utf16, length, nullptr, 0, nullptr, nullptr);
    if (size == 0)
        return {};
    std::string utf8(size_t(size), '\0');
    if (::WideCharToMultiByte(
            CP_UTF8, WC_ERR_INVALID_CHARS, utf16, length, utf8.data(), size, nullptr, nullptr)
        == 0)
        return {};
    return utf8;
}
