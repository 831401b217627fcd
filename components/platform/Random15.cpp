// The system's own 15-bit random generator, one sequence per thread.
#include "Random15.h"

namespace platform
{
namespace
{
thread_local std::uint32_t t_State = 1;
}

void SetRandomStart(std::uint32_t start)
{
    t_State = start;
}

int NextRandom15()
{
    t_State = t_State * 214013u + 2531011u;
    return static_cast<int>((t_State >> 16) & 0x7FFF);
}

ScopedRandomStart::ScopedRandomStart(std::uint32_t start) : m_Saved(t_State)
{
    t_State = start;
}

ScopedRandomStart::~ScopedRandomStart()
{
    t_State = m_Saved;
}
}
