// The crash handler: a dump of our own format written from the signal handler, then a new
// instance of the program started with the restart switch and the dump's path.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform
{
// The diagnostics every dump carries, as one block written byte for byte. The application
// fills the start-up fields; the window fields belong to RegisterCrashDumpObject.
struct TvkCrashDiagnostics
{
    std::int64_t StartTime;        // ms since 1970 (UTC), set when the application starts
    std::atomic<std::int32_t> StartupStage;
    char16_t StartupError[200];    // zero-terminated
    std::atomic<std::int32_t> windowId;         // -1 when none
    std::atomic<std::int32_t> topLevelWindowId; // -1 when none
    std::atomic<const void*> registeredObject;  // null when none
    std::int64_t crashTime;        // ms since 1970 (UTC), set by the handler
    std::int32_t utcOffsetSeconds; // of local time at installation, set by the handler
    std::uint8_t reserved[12];
};
constexpr std::size_t kCrashDiagnosticsBytes = 456;
static_assert(sizeof(TvkCrashDiagnostics) == kCrashDiagnosticsBytes);
static_assert(std::atomic<const void*>::is_always_lock_free && std::atomic<std::int32_t>::is_always_lock_free);

// The one block of the process.
TvkCrashDiagnostics& GetCrashDiagnostics();

// How many bytes of the registered object a dump holds.
constexpr std::size_t kCrashObjectBytes = 2040;
// The object (usually a window) whose event is being handled, with the ids of the window
// and of its top-level window. Relaxed stores: the handler reads whatever it finds.
void RegisterCrashDumpObject(const void* object, int windowId, int topLevelWindowId);
void ClearCrashDumpObject();

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and SIGABRT on an
// alternate stack. Everything the handler needs is prepared here: the restart vector
// {programPath, restartSwitch, dump path}, the dump folder ($TMPDIR when absolute, else
// /tmp), whether a display exists (without one, a console run, the dump's path goes to
// standard error instead of a restart), the UTC offset. The calling thread gets its alternate
// stack here. Throws std::system_error when the handler cannot be installed.
void InstallCrashHandler(const std::string& programPath, const std::string& restartSwitch);

// A 64 KiB alternate signal stack for the calling thread while the object lives, so that a
// stack overflow of this thread still leaves a dump. Every thread our code starts holds one
// for its whole life. Does nothing when no stack can be had.
class ThreadSignalStack
{
public:
    ThreadSignalStack();
    ~ThreadSignalStack();
    ThreadSignalStack(const ThreadSignalStack&) = delete;
    ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

private:
    void* m_Stack = nullptr;
};
}
