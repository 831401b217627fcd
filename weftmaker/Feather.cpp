// Feathering.
#include "Feather.h"

#include "AlphaSample.h"
#include "Random15.h"

#include <algorithm>
#include <cstdlib>

namespace weft
{
namespace
{
// Turns the abrupt alpha steps along a mask's seams into noisy linear ramps. FeatherAlpha copies
// each row, and afterwards each column, into an int line, has FeatherLine reshape it in place
// through Ramp's slope and noise arithmetic, and writes it back, so the columns work on the rows'
// ramps. Alpha 1 has to last until the final loop clears it, because a 0 neither starts a ramp nor
// takes part in one.
struct Ramp
{
    // Alpha gained per pixel in 1/256 units: 8 bits and w 10 give 65024 / 10 = 6502, about 25.4.
    int step;
    int w;
    int maxAlpha;

    // Dividing by w first ties the noise to the slope: for 8 bits and w 10 it reaches 1638 * 254 /
    // 32767 = 12 either way, about half a step.
    int Noise() const
    {
        const int r = platform::NextRandom15();
        return maxAlpha == 255 ? (r - 16383) / w * 254 / 32767 : (r - 16383) / w * 2;
    }
    int Limit(long long value) const { return static_cast<int>(std::clamp<long long>(value, 0, maxAlpha)); }
    long long Rise(int c) const { return static_cast<long long>(c) * step / 256; }
};
}

void FeatherLine(std::vector<int>& a, int w, int maxAlpha)
{
    // A width past the maximum would make the step 0 and the ramp endless: it is as wide as
    // the arithmetic allows instead.
    const Ramp ramp{std::max(1, maxAlpha == 255 ? 65024 / w : 16776704 / w), w, maxAlpha};
    const int length = static_cast<int>(a.size());
    // Positions outside the line change nothing, so each run is cut to the line; c is still
    // counted from the run's nominal start.
    const auto rise = [&](long long from, long long to, int direction, long long firstC, int sign, int offset) {
        const long long first = direction > 0 ? std::max<long long>(from, 0) : std::min<long long>(from, length - 1);
        const long long last = direction > 0 ? std::min<long long>(to, length - 1) : std::max<long long>(to, 0);
        for (long long k = first; direction > 0 ? k <= last : k >= last; k += direction)
            if (a[k] != 0)
            {
                const int c = static_cast<int>(firstC + (k - from) * direction);
                a[k] = ramp.Limit(a[k] + ramp.Rise(c) + offset + sign * ramp.Noise());
            }
    };
    for (int j = 0; j + 1 < length; ++j)
    {
        if (a[j] == 0 || a[j + 1] == 0)
            continue;
        const int diff = a[j + 1] - a[j];
        // Pixels the ramp needs: at w 10 a jump from 1 to 255 gives 254 * 256 / 6502 = 10, while a
        // difference of 25 within a ramp gives 0 and is not spread again.
        const long long len = static_cast<long long>(std::abs(diff)) * 256 / ramp.step;
        if (len <= 1)
            continue;
        const long long half = len / 2;
        if (diff > 0)
        {
            rise(j - half, j, 1, 1, 1, 0);
            // Taking diff off joins the halves: in that jump a[j] becomes 1 + 152 = 153 and a[j +
            // 1] becomes 255 + 177 - 254 = 178, before noise.
            rise(j + 1, j + half - 1, 1, half + 2, -1, -diff);
        }
        else
        {
            // A falling step runs backwards, so c still counts up from the low side.
            rise(j + half, j + 1, -1, 1, 1, 0);
            rise(j, j - half + 1, -1, half + 1, -1, diff);
        }
    }
}

void FeatherAlpha(std::uint8_t* pixels, int width, int height, std::size_t bytesPerLine, int bitsPerSample, int w)
{
    const std::size_t pixelBytes = std::size_t(bitsPerSample) / 2;
    const int maxAlpha = bitsPerSample == 8 ? 255 : 65535;
    const auto at = [&](int x, int y) { return pixels + std::size_t(y) * bytesPerLine + x * pixelBytes; };
    if (w > 0)
    {
        std::vector<int> line(width);
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
                line[x] = AlphaOf(at(x, y), bitsPerSample);
            FeatherLine(line, w, maxAlpha);
            for (int x = 0; x < width; ++x)
                SetAlphaOf(at(x, y), bitsPerSample, line[x]);
        }
        line.resize(height);
        for (int x = 0; x < width; ++x)
        {
            for (int y = 0; y < height; ++y)
                line[y] = AlphaOf(at(x, y), bitsPerSample);
            FeatherLine(line, w, maxAlpha);
            for (int y = 0; y < height; ++y)
                SetAlphaOf(at(x, y), bitsPerSample, line[y]);
        }
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (AlphaOf(at(x, y), bitsPerSample) == 1)
                SetAlphaOf(at(x, y), bitsPerSample, 0);
}
}
