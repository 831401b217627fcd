// Spawn attributes that start a child with the signal state of a fresh start: nothing blocked
// and every signal at its default. What a test program ignores
// or blocks (its own choice, a library's or an earlier test's) would otherwise reach the
// programs the test starts, and change how they end. With ownGroup the child also leads a
// process group of its own, so that it can be killed with what it starts, and nothing it
// does to its group reaches the test program.
#pragma once

#include <csignal>
#include <spawn.h>

namespace oracle
{
class FreshSignals
{
public:
    explicit FreshSignals(bool ownGroup = false)
    {
        posix_spawnattr_init(&m_Attributes);
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&m_Attributes, &none);
        posix_spawnattr_setsigdefault(&m_Attributes, &all);
        posix_spawnattr_setpgroup(&m_Attributes, 0);
        posix_spawnattr_setflags(&m_Attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                                   (ownGroup ? POSIX_SPAWN_SETPGROUP : 0)));
    }
    ~FreshSignals() { posix_spawnattr_destroy(&m_Attributes); }
    FreshSignals(const FreshSignals&) = delete;
    FreshSignals& operator=(const FreshSignals&) = delete;

    const posix_spawnattr_t* Attributes() const { return &m_Attributes; }

private:
    posix_spawnattr_t m_Attributes;
};
}
