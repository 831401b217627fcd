// A program that runs the file layer's writes and opens under planted conditions and prints,
// one line per case, the case's name and the system error code it reported (0: none).
//
// Its allocations leave "No space left on device" in errno while a case runs, as any call
// between a failing call and the read of errno may change it; its write(2) hands back short
// counts and EINTR for the descriptor a case names. It is built without the sanitizers, whose
// allocator would take the place of this one.
#include "PosixFileIo.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <system_error>

extern "C" void* __libc_malloc(std::size_t size);

namespace
{
std::atomic<bool> g_SpoilErrno{false};
// The descriptor whose writes are interrupted and cut short in turn; -1: none.
std::atomic<int> g_UnsteadyFd{-1};
std::atomic<int> g_WriteCalls{0};
}

extern "C" void* malloc(std::size_t size) noexcept
{
    void* block = __libc_malloc(size);
    if (g_SpoilErrno.load(std::memory_order_relaxed))
        errno = ENOSPC;
    return block;
}

extern "C" ssize_t write(int fd, const void* buffer, std::size_t count)
{
    if (fd == g_UnsteadyFd.load(std::memory_order_relaxed))
    {
        const int call = g_WriteCalls.fetch_add(1, std::memory_order_relaxed);
        if (call % 3 == 0)
        {
            errno = EINTR;
            return -1;
        }
        if (call % 3 == 1 && count > 1)
            count = count / 2 + 1;
    }
    return syscall(SYS_write, fd, buffer, count);
}

namespace
{
// Runs the case with spoiling allocations and prints its code.
void Report(const char* name, const std::function<void()>& body)
{
    int code = 0;
    g_SpoilErrno = true;
    try
    {
        body();
    }
    catch (const std::system_error& error)
    {
        code = error.code().value();
    }
    g_SpoilErrno = false;
    std::printf("%s %d\n", name, code);
}

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs("usage: FileFailureHelper folder\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string bytes = Pattern(100000);

    // Interrupted and short writes go on until every byte is written.
    Report("unsteady", [&] {
        const int fd = platform::OpenFile(folder + "/unsteady", platform::FileAccess::Create);
        g_UnsteadyFd = fd;
        platform::WriteFully(fd, bytes.data(), bytes.size());
        g_UnsteadyFd = -1;
        platform::SeekFile(fd, 0, 0);
        std::string back(bytes.size() + 1, '\0');
        const std::size_t read = platform::ReadFully(fd, back.data(), back.size());
        platform::CloseFile(fd);
        if (g_WriteCalls < 3 || back.substr(0, read) != bytes)
            throw std::system_error(EIO, std::generic_category(), "unsteady bytes differ");
    });
    // A device that is full keeps its reason.
    Report("full", [&] {
        const int fd = platform::OpenFile("/dev/full", platform::FileAccess::Write);
        platform::WriteFully(fd, bytes.data(), bytes.size());
    });
    // A file size limit is no full disk.
    Report("size limit", [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = 10;
        setrlimit(RLIMIT_FSIZE, &limit);
        // Given back after the case: the reports go to a file when standard output is one.
        struct Restore
        {
            const rlimit& previous;
            ~Restore() { setrlimit(RLIMIT_FSIZE, &previous); }
        } restore{previous};
        const int fd = platform::OpenFile(folder + "/limited", platform::FileAccess::Create);
        platform::WriteFully(fd, bytes.data(), bytes.size());
    });
    Report("missing folder", [&] { platform::OpenFile(folder + "/missing/file", platform::FileAccess::Create); });
    Report("read-only descriptor", [&] {
        const int fd = platform::OpenFile(folder + "/unsteady", platform::FileAccess::Read);
        platform::WriteFully(fd, bytes.data(), 1);
    });
    return 0;
}
