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
struct Ramp
{
    int step;
    int w;
    int maxAlpha;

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
    const Ramp ramp{maxAlpha == 255 ? 65024 / w : 16776704 / w, w, maxAlpha};
    const int length = static_cast<int>(a.size());
    const auto inside = [&](int k) { return k >= 0 && k < length && a[k] != 0; };
    for (int j = 0; j + 1 < length; ++j)
    {
        if (a[j] == 0 || a[j + 1] == 0)
            continue;
        const int diff = a[j + 1] - a[j];
        const long long len = static_cast<long long>(std::abs(diff)) * 256 / ramp.step;
        if (len <= 1)
            continue;
        const int half = static_cast<int>(len / 2);
        int c = 1;
        if (diff > 0)
        {
            for (int k = j - half; k <= j; ++k, ++c)
                if (inside(k))
                    a[k] = ramp.Limit(a[k] + ramp.Rise(c) + ramp.Noise());
            for (int k = j + 1; k <= j + half - 1; ++k, ++c)
                if (inside(k))
                    a[k] = ramp.Limit(a[k] + ramp.Rise(c) - diff - ramp.Noise());
        }
        else
        {
            for (int k = j + half; k >= j + 1; --k, ++c)
                if (inside(k))
                    a[k] = ramp.Limit(a[k] + ramp.Rise(c) + ramp.Noise());
            for (int k = j; k >= j - half + 1; --k, ++c)
                if (inside(k))
                    a[k] = ramp.Limit(a[k] + ramp.Rise(c) + diff - ramp.Noise());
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
