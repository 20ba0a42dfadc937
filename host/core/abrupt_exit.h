#pragma once

#include <chrono>
#include <string>

namespace kiosk {

// How long the last line may take to be written before the process ends anyway.
inline constexpr std::chrono::seconds lastLineWriteLimit { 1 };

// Writes `line` to standard error and ends the process at once with `code`:
// no destructors, no handlers at exit, nothing that could wait for a hung
// thread. The line is written from a thread of its own and waited for at
// most lastLineWriteLimit, since the hung thread may be the one stuck
// writing into a full pipe.
[[noreturn]] void ExitAbruptly(int code, const std::string &line);

} // namespace kiosk
