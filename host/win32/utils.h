#pragma once

#include <string>
#include <vector>

// Opens a console of its own and points the standard streams at it.
void CreateAndAttachConsole();

// The program's arguments after its own path, as UTF-8; empty when the
// command line cannot be split.
std::vector<std::string> GetCommandLineArguments();

// UTF-8 of a UTF-16 text; the empty text when there is none or when it does
// not convert (an unpaired surrogate, say).
std::string Utf8FromUtf16(const wchar_t *utf16);
