// Random numbers of the system: its own 15-bit generator, started from the tick count.
#include "TbqRandom.h"

#include "Random15.h"
#include "TickCount64.h"
#include "TvkException.h"

void RandomizeSeed()
{
    platform::SetRandomStart(static_cast<std::uint32_t>(TickCount64()));
}

int RandomInt(int n)
{
    TVK_ASSERT(n > 0);
    const int first = platform::NextRandom15();
    const int second = platform::NextRandom15();
    return RandomIntFromDraws(first, second, n);
}

int RandomIntFromDraws(int first, int second, int n)
{
    const double scaled = (static_cast<double>(first) * 32767 + second) * n / 1073676289.0;
    // Compared before the conversion, which would overflow for n near INT_MAX.
    return scaled < n ? static_cast<int>(scaled) : n - 1;
}
