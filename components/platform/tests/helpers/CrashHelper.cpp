// A program that installs the crash handler and then crashes in the way its first argument
// names, holding a file open without close-on-exec. Started again by its own handler with
// "-crash <dump>", it prints those arguments on standard output, separated by line feeds,
// then the signals it started with blocked and its descriptors above 2, and ends. A second
// argument "no-close-range" first makes the system refuse close_range to it and its restart,
// as some sandboxes do.
#include "CrashHandler.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{
// The registered object: a pattern the tests find in the dump.
std::uint8_t g_Object[platform::kCrashObjectBytes];

void NullWrite()
{
    *static_cast<volatile int*>(nullptr) = 1;
}

int DivideByZero()
{
    // Both volatile: 1 / x compiles to comparisons without a division.
    volatile int dividend = 1;
    volatile int zero = 0;
    return dividend / zero;
}

// Deeper than any stack; the limit only keeps the compiler from calling it endless.
int Recurse(long depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == std::numeric_limits<long>::max())
        return frame[0];
    return Recurse(depth + 1) + frame[0];
}

void OverflowOnWorker()
{
    std::thread([] {
        const platform::ThreadSignalStack signalStack;
        Recurse(0);
    }).join();
}

void TwoThreadsAtOnce()
{
    std::thread first(NullWrite);
    std::thread second(NullWrite);
    first.join();
    second.join();
}

void PrintBlockedSignals()
{
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    std::printf("blocked signals:");
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&blocked, signal) == 1)
            std::printf(" %d", signal);
    std::printf("\n");
}

void PrintDescriptorsAbove2()
{
    std::printf("descriptors above 2:");
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        const int fd = std::stoi(entry.path().filename().string());
        // The listing's own descriptor is gone once the iteration ends; it shows as a folder.
        if (fd > 2 && !std::filesystem::is_directory(entry.path()))
            std::printf(" %d", fd);
    }
    std::printf("\n");
}

// close_range fails with EPERM from here on, in this process and what it starts.
bool RefuseCloseRange()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close_range, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

const void* UnmappedObject()
{
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    munmap(page, 4096);
    return page;
}
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "-crash") == 0)
    {
        for (int i = 1; i < argc; ++i)
            std::printf("%s\n", argv[i]);
        PrintBlockedSignals();
        PrintDescriptorsAbove2();
        return 0;
    }
    if (argc < 2)
        return 2;
    const std::string how = argv[1];
    if (argc > 2 && std::strcmp(argv[2], "no-close-range") == 0 && !RefuseCloseRange())
        return 4;
    platform::InstallCrashHandler(argv[0], "-crash");
    // Like a socket or pipe of the program's own: the restart must not inherit it.
    if (open("/dev/null", O_RDONLY) < 0)
        return 3;
    platform::TvkCrashDiagnostics& diagnostics = platform::GetCrashDiagnostics();
    diagnostics.StartupStage = 7;
    std::memcpy(diagnostics.StartupError, u"测试", sizeof u"测试");
    for (std::size_t i = 0; i < sizeof g_Object; ++i)
        g_Object[i] = static_cast<std::uint8_t>(i * 7 + 3);
    if (how == "unmapped")
        platform::RegisterCrashDumpObject(UnmappedObject(), 10000, 10000);
    else if (how != "nowindow")
        platform::RegisterCrashDumpObject(g_Object, 10007, 10003);
    if (how == "divide")
        return DivideByZero();
    if (how == "abort")
        std::abort();
    if (how == "exception")
        throw std::runtime_error("uncaught");
    if (how == "trap")
        __builtin_trap();
    if (how == "overflow")
        OverflowOnWorker();
    if (how == "twothreads")
        TwoThreadsAtOnce();
    NullWrite();
    return 0;
}
