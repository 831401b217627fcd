// Identity and names of the threads of this process.
#include "PosixThreads.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace platform
{
namespace
{
// gettid is a system call, slow on a virtual machine (over a microsecond), and the locks ask
// for the id on every acquisition; the kernel's id stays for the thread's life, so each thread
// asks once. A forked child's one thread starts with its parent thread's cached id, so fork
// forgets it.
thread_local std::uint32_t t_CachedThreadId = 0;

void ForgetCachedThreadId()
{
    t_CachedThreadId = 0;
}

void ForgetCachedIdOnFork()
{
    static const int registered = pthread_atfork(nullptr, nullptr, &ForgetCachedThreadId);
    static_cast<void>(registered);
}
}

std::uint32_t CurrentThreadId()
{
    if (t_CachedThreadId == 0)
    {
        ForgetCachedIdOnFork();
        t_CachedThreadId = static_cast<std::uint32_t>(gettid());
    }
    return t_CachedThreadId;
}

std::string CutUtf8(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    // Back over continuation bytes (10xxxxxx) to the start of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

void SetThreadName(std::uint32_t threadId, const std::string& utf8Name)
{
    const std::string name = CutUtf8(utf8Name, kThreadNameBytes);
    if (threadId == CurrentThreadId())
    {
        pthread_setname_np(pthread_self(), name.c_str());
        return;
    }
    // What pthread_setname_np does for another thread, reachable here by its kernel id: one
    // write of the whole name, without a stream's buffer and locale.
    const std::string comm = "/proc/self/task/" + std::to_string(threadId) + "/comm";
    const int file = ::open(comm.c_str(), O_WRONLY | O_CLOEXEC);
    if (file < 0)
        return;
    // A name the kernel refuses leaves the old one: naming is for debuggers only.
    [[maybe_unused]] const ssize_t written = ::write(file, name.data(), name.size());
    ::close(file);
}
}
