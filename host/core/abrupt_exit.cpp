#include "abrupt_exit.h"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kiosk {

namespace {

// Straight to the handle, past the C library's stream and its lock.
void WriteToStandardError(const std::string &text)
{
#ifdef _WIN32
    const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (handle && handle != INVALID_HANDLE_VALUE)
        ::WriteFile(handle, text.data(), DWORD(text.size()), &written, nullptr);
    ::OutputDebugStringA(text.c_str());
#else
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (written <= 0)
            return;
        done += size_t(written);
    }
#endif
}

struct Written
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

} // namespace

void ExitAbruptly(int code, const std::string &line)
{
    auto written = std::make_shared<Written>();
    std::thread([written, text = line + "\n"] {
        WriteToStandardError(text);
        const std::lock_guard lock(written->mutex);
        written->finished = true;
        written->done.notify_all();
    }).detach();
    {
        std::unique_lock lock(written->mutex);
        written->done.wait_for(lock, lastLineWriteLimit, [&] { return written->finished; });
    }
#ifdef _WIN32
    // Unlike ExitProcess, no library is told to detach: one of them might
    // wait for a lock the hung thread holds.
    ::TerminateProcess(::GetCurrentProcess(), UINT(code));
#endif
    std::_Exit(code);
}

} // namespace kiosk
