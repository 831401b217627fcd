// The temporary files a run has beside its outputs, removed when Ctrl-C or a termination
// request ends the run.
#include "ml_interrupts.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace seamweave
{
namespace
{
// Few writers are open at a time: the result and a debug dump or two.
constexpr int slot_count = 16;

// Written with the interrupt signals held; the handler reads it. A slot is free while its
// first byte is zero.
char g_slots[slot_count][PATH_MAX];

const int interrupt_signals[] = {SIGINT, SIGTERM};

// Async-signal-safe: unlink and plain memory only.
void on_interrupt(int signal_number)
{
    for (char* slot : g_slots)
        if (slot[0] != '\0')
            unlink(slot);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Holds SIGINT and SIGTERM for its lifetime.
class held_interrupts
{
public:
    held_interrupts()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int signal_number : interrupt_signals)
            sigaddset(&held, signal_number);
        pthread_sigmask(SIG_BLOCK, &held, &m_previous);
    }
    ~held_interrupts() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    held_interrupts(const held_interrupts&) = delete;
    held_interrupts& operator=(const held_interrupts&) = delete;

private:
    sigset_t m_previous;
};
}

void install_interrupt_handlers()
{
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (int signal_number : interrupt_signals)
        sigaddset(&action.sa_mask, signal_number);
    for (int signal_number : interrupt_signals)
        sigaction(signal_number, &action, nullptr);
}

int create_recorded_temporary(std::string& pattern, int suffix_length)
{
    if (pattern.size() >= PATH_MAX)
    {
        errno = ENAMETOOLONG;
        return -1;
    }
    const held_interrupts held;
    for (char* slot : g_slots)
        if (slot[0] == '\0')
        {
            const int descriptor = mkostemps(pattern.data(), suffix_length, O_CLOEXEC);
            if (descriptor >= 0)
                std::memcpy(slot, pattern.c_str(), pattern.size() + 1);
            return descriptor;
        }
    errno = EMFILE;
    return -1;
}

void forget_temporary(const std::string& path)
{
    const held_interrupts held;
    for (char* slot : g_slots)
        if (path == slot)
            slot[0] = '\0';
}
}
