// The system's own 15-bit random generator, one sequence per thread.
#pragma once

#include <cstdint>

namespace platform
{
// Restarts the calling thread's sequence. A new thread starts as if given 1.
void SetRandomStart(std::uint32_t start);

// The next number of the calling thread's sequence, 0..32767:
// s = s * 214013 + 2531011 (mod 2^32), result (s >> 16) & 0x7FFF.
int NextRandom15();

// For its lifetime the calling thread's sequence restarts from start; afterwards it goes on
// from where it was, as if nothing had drawn from it. Made and destroyed on one thread.
class ScopedRandomStart
{
public:
    explicit ScopedRandomStart(std::uint32_t start);
    ~ScopedRandomStart();
    ScopedRandomStart(const ScopedRandomStart&) = delete;
    ScopedRandomStart& operator=(const ScopedRandomStart&) = delete;

private:
    std::uint32_t m_Saved;
};
}
