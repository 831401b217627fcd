// The crash handler. Everything from the signal on calls only async-signal-safe functions
// (and backtrace, whose library is loaded at installation): no allocation, no locks, no stdio.
#include "CrashHandler.h"

#include "CrashDump.h"
#include "PosixProcess.h"
#include "SwapFiles.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

// When one of the handled signals arrives, this code writes a crash dump and, if a display exists,
// starts a new instance of the program with the dump's path. InstallCrashHandler prepares
// everything that may allocate or lock, and only then registers HandleCrash. HandleCrash lets one
// thread in, creates the dump file, has the sections written in a fixed order, restarts after a
// complete dump, and finally lets the signal's default action end the process. The application and
// the handler share one diagnostics block, which is dumped byte for byte. Threads other than the
// installing one need their own ThreadSignalStack to survive a stack overflow long enough for a
// dump.
extern char** environ;

namespace platform
{
namespace
{
constexpr std::size_t kSignalStackBytes = 64 * 1024;
// Deeper stacks lose their outermost callers, since backtrace starts at the innermost frame.
constexpr int kMaxReturnAddresses = 64;
constexpr int kMaxDumpNumber = 99;
// 4 << 20 is 4194304 bytes, 4 MiB. A longer map text is cut there.
constexpr std::size_t kMaxMemoryMapBytes = 4 << 20;
constexpr int kHandledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};

// constinit sets the block up before any code runs, so a crash during static initialisation of
// other objects cannot meet a half-built block. The two -1 values and the null pointer mean that
// no window and no object are registered.
constinit TvkCrashDiagnostics g_Diagnostics{0, 0, {}, -1, -1, nullptr, 0, 0, {}};

// Prepared at installation; the handler only reads it.
struct HandlerSetup
{
    // The strings are complete before the handler is registered, so Restart can use c_str()
    // without allocating.
    std::string programPath;
    std::string restartSwitch;
    std::string folder; // ends with '/'
    bool displayPresent = false;
    // The exception to the read-only rule: CreateDumpFile builds the path here inside the handler,
    // and Restart passes it on. It is a fixed array because the handler may not allocate.
    char dumpPath[4096] = {};
};
// A plain pointer has no destructor, so the setup is still there if the process crashes while
// static objects are being destroyed at exit.
HandlerSetup* g_Setup = nullptr;

// The thread id of the thread inside the handler, 0 while none is.
std::atomic<pid_t> g_HandlingThread{0};

pid_t ThreadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// Repeats write until everything is out, because one call may take only part of the bytes, and
// starts again when a signal interrupts it. With a count of 0 it returns true without touching
// data, which the empty sections with a null pointer rely on.
bool WriteAll(int fd, const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (count > 0)
    {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Appends the decimal digits of value to text at position; returns the new position.
std::size_t AppendNumber(char* text, std::size_t position, unsigned long value)
{
    // A 64-bit value has at most 20 decimal digits, so 24 are enough.
    char digits[24];
    std::size_t count = 0;
    do
    {
        // The digits come out lowest first and are copied back in reverse: 305 is stored as 5, 0,
        // 3 and appended as "305". The do loop makes sure that 0 still yields one digit.
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        text[position++] = digits[--count];
    return position;
}

// Creates "dump<pid>_<n>" in the folder, n the first free of 0..99; -1 when none can be made.
int CreateDumpFile(HandlerSetup& setup)
{
    const std::size_t folderLength = setup.folder.size();
    // 40 bytes cover what follows the folder: "dump", up to 20 digits of process id, the
    // underscore, two digits and the final zero make 28.
    if (folderLength + 40 > sizeof setup.dumpPath)
        return -1;
    std::memcpy(setup.dumpPath, setup.folder.data(), folderLength);
    for (int number = 0; number <= kMaxDumpNumber; ++number)
    {
        std::size_t position = folderLength;
        std::memcpy(setup.dumpPath + position, "dump", 4);
        // For process 1234 and the folder "/tmp/" the first name tried is "/tmp/dump1234_0", then
        // "/tmp/dump1234_1".
        position = AppendNumber(setup.dumpPath, position + 4, static_cast<unsigned long>(::getpid()));
        setup.dumpPath[position++] = '_';
        position = AppendNumber(setup.dumpPath, position, static_cast<unsigned long>(number));
        setup.dumpPath[position] = '\0';
        // O_EXCL makes the check for a free name and the creation one step, so an existing dump is
        // never overwritten. Mode 0600 keeps the dump, which holds process memory, readable by its
        // owner only.
        const int fd = ::open(setup.dumpPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name already taken is worth another number; any other error, such as a missing
        // folder, would come back for each one.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Written to the file as it lies in memory, so its field order and sizes are the file format: 4 +
// 4 + 8 = 16 bytes without padding.
struct SectionHeader
{
    std::uint32_t tag;
    std::uint32_t flags;
    std::uint64_t length;
};
static_assert(sizeof(SectionHeader) == kCrashSectionHeaderBytes);

bool WriteSection(int fd, CrashSection tag, std::uint32_t flags, const void* data, std::size_t length)
{
    const SectionHeader header{static_cast<std::uint32_t>(tag), flags, length};
    return WriteAll(fd, &header, sizeof header) && WriteAll(fd, data, length);
}

// The object is written straight from its memory: a page that is not mapped makes write fail
// with EFAULT (or stop short) instead of faulting, and the section says so.
bool WriteObjectSection(int fd, const void* object)
{
    // The length is known only after the copy, so room for the header is skipped now and filled in
    // at start later.
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    if (start < 0 || ::lseek(fd, sizeof(SectionHeader), SEEK_CUR) < 0)
        return false;
    std::size_t done = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(object);
    while (done < kCrashObjectBytes)
    {
        const ssize_t written = ::write(fd, bytes + done, kCrashObjectBytes - done);
        if (written < 0 && errno == EINTR)
            continue;
        // A failed write ends the copy but not the dump. If 1000 bytes went out before an unmapped
        // page, the section has length 1000 and the unreadable flag; with none it has length 0 and
        // the same flag.
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    const std::uint32_t flags = done < kCrashObjectBytes ? kCrashSectionUnreadable : 0;
    const SectionHeader header{static_cast<std::uint32_t>(CrashSection::Object), flags, done};
    // pwrite does not move the file position, so the position is then set explicitly to the end of
    // this section, where the next one begins.
    return ::pwrite(fd, &header, sizeof header, start) == static_cast<ssize_t>(sizeof header) &&
           ::lseek(fd, start + static_cast<off_t>(sizeof header + done), SEEK_SET) >= 0;
}

bool WriteMemoryMapSection(int fd)
{
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    // Without the map the dump is still worth having, so an empty section takes its place.
    if (maps < 0)
        return WriteSection(fd, CrashSection::MemoryMap, 0, nullptr, 0);
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    // As in WriteObjectSection, the header is written last: the files under /proc do not tell
    // their length beforehand.
    bool ok = start >= 0 && ::lseek(fd, sizeof(SectionHeader), SEEK_CUR) >= 0;
    std::size_t total = 0;
    char buffer[4096];
    while (ok && total < kMaxMemoryMapBytes)
    {
        const ssize_t count = ::read(maps, buffer, std::min(sizeof buffer, kMaxMemoryMapBytes - total));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        // Unlike a failed read, which just ends the text, a failed write to the dump makes the
        // whole section fail.
        ok = WriteAll(fd, buffer, static_cast<std::size_t>(count));
        total += static_cast<std::size_t>(count);
    }
    ::close(maps);
    const SectionHeader header{static_cast<std::uint32_t>(CrashSection::MemoryMap), 0, total};
    return ok && ::pwrite(fd, &header, sizeof header, start) == static_cast<ssize_t>(sizeof header) &&
           ::lseek(fd, start + static_cast<off_t>(sizeof header + total), SEEK_SET) >= 0;
}

bool WriteHeader(int fd, int signal, const siginfo_t* info, const void* context)
{
    // Zeroed first, because the last 4 bytes, the reserved field, are not put: 8 + 6 * 4 + 2 * 8 +
    // 4 = 52 of the 56 bytes are filled below. The order of the put calls is the file format.
    std::uint8_t header[kCrashDumpHeaderBytes] = {};
    std::size_t position = 0;
    auto put = [&](const void* value, std::size_t bytes) {
        std::memcpy(header + position, value, bytes);
        position += bytes;
    };
    const std::uint32_t version = kCrashDumpVersion;
    const auto pid = static_cast<std::uint32_t>(::getpid());
    const auto threadId = static_cast<std::uint32_t>(ThreadId());
    const std::int32_t signalNumber = signal;
    const std::int32_t signalCode = info ? info->si_code : 0;
    // Without a context the count is 0 and no registers follow the header, so count and contents
    // agree.
    const std::uint32_t registerCount = context ? NGREG : 0;
    const auto faultAddress = info ? reinterpret_cast<std::uint64_t>(info->si_addr) : 0;
    put(kCrashDumpMagic, sizeof kCrashDumpMagic);
    put(&version, 4);
    put(&pid, 4);
    put(&threadId, 4);
    put(&signalNumber, 4);
    put(&signalCode, 4);
    put(&registerCount, 4);
    put(&faultAddress, 8);
    put(&g_Diagnostics.crashTime, 8);
    put(&g_Diagnostics.utcOffsetSeconds, 4);
    if (!WriteAll(fd, header, sizeof header))
        return false;
    if (!context)
        return true;
    const auto& registers = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    static_assert(NGREG <= kCrashDumpMaxRegisters && sizeof(registers[0]) == 8);
    return WriteAll(fd, registers, sizeof registers);
}

// True when the dump is complete.
bool WriteDump(int fd, int signal, const siginfo_t* info, const void* context)
{
    void* returnAddresses[kMaxReturnAddresses];
    const int addressCount = ::backtrace(returnAddresses, kMaxReturnAddresses);
    // Loaded once, so the null test and the copy below use the same pointer even if another thread
    // changes the registration meanwhile.
    const void* object = g_Diagnostics.registeredObject.load(std::memory_order_relaxed);
    // The chain stops at the first failure, so the end section is written only after all the
    // others succeeded. The object section is left out when nothing is registered.
    return WriteHeader(fd, signal, info, context) &&
           WriteSection(fd, CrashSection::Diagnostics, 0, &g_Diagnostics, sizeof g_Diagnostics) &&
           (!object || WriteObjectSection(fd, object)) &&
           WriteSection(fd, CrashSection::ReturnAddresses, 0, returnAddresses,
                        sizeof(void*) * static_cast<std::size_t>(addressCount > 0 ? addressCount : 0)) &&
           WriteMemoryMapSection(fd) && WriteSection(fd, CrashSection::End, 0, nullptr, 0);
}

void Restart(const HandlerSetup& setup)
{
    if (!setup.displayPresent)
    {
        // Without a display the dump's path is printed for the user of the console, and no new
        // instance starts.
        const std::size_t length = std::strlen(setup.dumpPath);
        WriteAll(STDERR_FILENO, setup.dumpPath, length);
        WriteAll(STDERR_FILENO, "\n", 1);
        return;
    }
    // _Fork runs no atfork handlers, which makes it usable in a signal handler where fork is not.
    // The parent, and also a failed fork with -1, returns so that HandleCrash can end this
    // process.
    const pid_t child = ::_Fork();
    if (child != 0)
        return;
    ::setsid();
    // The new instance must crash as cleanly as this one: the handler runs with the crash
    // signal blocked, and an exec keeps both the mask and every descriptor without
    // close-on-exec (sockets, pipes and files of the crashed process).
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    CloseDescriptorsAtExec(3);
    char* const arguments[] = {const_cast<char*>(setup.programPath.c_str()),
                               const_cast<char*>(setup.restartSwitch.c_str()), const_cast<char*>(setup.dumpPath),
                               nullptr};
    ::execve(arguments[0], arguments, environ);
    ::_exit(127);
}

// Has to come before raise, or the signal would only enter HandleCrash again.
void RestoreDefaultAction(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

void HandleCrash(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const pid_t self = ThreadId();
    pid_t expected = 0;
    // The first thread to crash stores its id and goes on. For a later one the exchange fails and
    // puts the holder's id into expected, which tells a second fault of the same thread from a
    // crash elsewhere. The id is not reset, so a process writes at most one dump.
    if (!g_HandlingThread.compare_exchange_strong(expected, self))
    {
        if (expected == self)
        {
            // A fault inside the handler: the default action ends the process.
            RestoreDefaultAction(signal);
            ::raise(signal);
            return;
        }
        // Another thread is writing the dump and will end the process.
        for (;;)
            ::pause();
    }
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Milliseconds from seconds and nanoseconds: 5 s and 250000000 ns give 5250. It must be set
    // before WriteDump, which copies it into both the header and the diagnostics section.
    g_Diagnostics.crashTime = static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    HandlerSetup& setup = *g_Setup;
    const int fd = CreateDumpFile(setup);
    if (fd >= 0)
    {
        const bool complete = WriteDump(fd, signal, info, context);
        const bool closed = ::close(fd) == 0;
        // The new instance is given the path, so it is started only when the file is complete and
        // closed without an error.
        if (complete && closed)
            Restart(setup);
    }
    RestoreDefaultAction(signal);
    errno = savedErrno;
    // Delivered as soon as the handler returns, with the default action: the process ends
    // by its own signal.
    ::raise(signal);
}

// Seconds east of UTC, 7200 for UTC+2. Taken at installation because localtime_r may lock and read
// time zone files, which the handler must not do.
std::int32_t LocalUtcOffsetSeconds()
{
    const time_t now = ::time(nullptr);
    tm local = {};
    ::localtime_r(&now, &local);
    return static_cast<std::int32_t>(local.tm_gmtoff);
}

// A variable that exists but is empty counts as not set.
bool VariableSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}
}

TvkCrashDiagnostics& GetCrashDiagnostics()
{
    return g_Diagnostics;
}

void RegisterCrashDumpObject(const void* object, int windowId, int topLevelWindowId)
{
    // A null object leaves the earlier registration as it is; ClearCrashDumpObject is the way to
    // remove one.
    if (!object)
        return;
    g_Diagnostics.windowId.store(windowId, std::memory_order_relaxed);
    g_Diagnostics.topLevelWindowId.store(topLevelWindowId, std::memory_order_relaxed);
    g_Diagnostics.registeredObject.store(object, std::memory_order_relaxed);
}

void ClearCrashDumpObject()
{
    g_Diagnostics.registeredObject.store(nullptr, std::memory_order_relaxed);
    g_Diagnostics.windowId.store(-1, std::memory_order_relaxed);
    g_Diagnostics.topLevelWindowId.store(-1, std::memory_order_relaxed);
}

void InstallCrashHandler(const std::string& programPath, const std::string& restartSwitch)
{
    auto setup = std::make_unique<HandlerSetup>();
    setup->programPath = programPath;
    setup->restartSwitch = restartSwitch;
    setup->folder = TemporaryFolderPath();
    setup->displayPresent = VariableSet("DISPLAY") || VariableSet("WAYLAND_DISPLAY");
    g_Diagnostics.utcOffsetSeconds = LocalUtcOffsetSeconds();
    // The first backtrace loads the unwinder, which must not happen inside the handler.
    void* frame[1];
    ::backtrace(frame, 1);
    // The main thread's signal stack lives until the process ends.
    static const ThreadSignalStack mainThreadStack;
    delete g_Setup;
    // Must be in place before the sigaction calls below, since HandleCrash uses the pointer
    // without a null check.
    g_Setup = setup.release();
    struct sigaction action = {};
    action.sa_sigaction = HandleCrash;
    // SA_ONSTACK moves the handler to the alternate stack, without which a stack overflow would
    // leave it no room to run. SA_SIGINFO supplies the fault address and the registers.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kHandledSignals)
        if (::sigaction(signal, &action, nullptr) != 0)
        {
            // Read before the exception's allocation can change it.
            const int error = errno;
            throw std::system_error(error, std::generic_category(), "sigaction");
        }
}

// The alternate stack belongs to the calling thread alone, so the object must be created and
// destroyed on the thread it protects.
ThreadSignalStack::ThreadSignalStack()
{
    void* memory = ::mmap(nullptr, kSignalStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = kSignalStackBytes;
    if (::sigaltstack(&stack, nullptr) != 0)
    {
        ::munmap(memory, kSignalStackBytes);
        return;
    }
    // Set only once the kernel has accepted the stack, so the destructor undoes nothing that did
    // not happen.
    m_Stack = memory;
}

ThreadSignalStack::~ThreadSignalStack()
{
    if (!m_Stack)
        return;
    stack_t stack = {};
    // The stack is switched off before its memory is unmapped; the other way round, a signal in
    // between would run on memory that is gone.
    stack.ss_flags = SS_DISABLE;
    ::sigaltstack(&stack, nullptr);
    ::munmap(m_Stack, kSignalStackBytes);
}
}
