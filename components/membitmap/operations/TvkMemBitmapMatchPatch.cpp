// The patch search: the offset within a square window at which a patch, brightness-matched to
// each candidate window, differs least from this bitmap.
#include "TvkMemBitmap.h"

#include "TvkMemBitmapImpl.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Sum and weight of GetWindowSum, updated one strip at a time.
struct TvkWindowSum
{
    float sum = 0, weight = 0;

    void Add(TvkMemBitmap& bitmap, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int n, float sign)
    {
        float s, w;
        bitmap.GetWindowSum(ClampToInt(x0), ClampToInt(y0), ClampToInt(x1), ClampToInt(y1), n, &s, &w);
        sum += sign * s;
        weight += sign * w;
    }
    float Mean() const { return sum > 0 && weight > 0 ? sum / weight : 1.0f; }

    static int ClampToInt(std::int64_t value)
    {
        return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
    }
};
}

void TvkMemBitmap::MatchPatch(TvkMemBitmap& patch, int centreX, int centreY, int radius, double& score, int& bestX,
                              int& bestY)
{
    RequireOtherRecord(patch);
    score = -1.0;
    bestX = centreX;
    bestY = centreY;
    TvkBitmapAccess readingPatch(patch, TvkBitmapAccess::Read);
    TvkBitmapAccess readingSource(*this, TvkBitmapAccess::Read);
    const TvkPixelFormat patchFormat = patch.GetPixelFormat(), format = GetPixelFormat();
    const std::int64_t patchWidth = patch.GetWidth(), patchHeight = patch.GetHeight();
    const std::int64_t halfWidth = (patchWidth - 1) / 2, halfHeight = (patchHeight - 1) / 2;
    const std::int64_t width = GetWidth(), height = GetHeight();
    patch.MapAllLines();
    const int n = std::min({ColourChannelCount(patchFormat), ColourChannelCount(format), 3});
    const bool weighted = patchFormat.HasAlpha() || format.HasAlpha();
    const bool bytePath = IsByteRGB(patchFormat) && IsByteRGB(format);
    const bool sourceAlpha = format.HasAlpha(), patchAlpha = patchFormat.HasAlpha();
    const std::int64_t bytes = format.BytesPerPixel(), patchBytes = patchFormat.BytesPerPixel();

    TvkWindowSum patchSum;
    patchSum.Add(patch, 0, 0, patchWidth, patchHeight, n, 1.0f);
    const float patchMean = patchSum.Mean();

    // Every row of every window stays mapped for the search.
    const std::int64_t firstTop = centreY - halfHeight - radius;
    for (std::int64_t y = std::max<std::int64_t>(0, firstTop);
         y <= std::min(firstTop + 2 * static_cast<std::int64_t>(radius) + patchHeight, height - 1); ++y)
        GetLine(static_cast<int>(y));

    TvkWindowSum rowStart;
    bool haveScore = false;
    for (std::int64_t dy = -radius; dy <= radius; ++dy)
    {
        const std::int64_t top = centreY - halfHeight + dy, firstLeft = centreX - halfWidth - radius;
        if (dy == -radius)
            rowStart.Add(*this, firstLeft, top, firstLeft + patchWidth, top + patchHeight, n, 1.0f);
        else
        {
            rowStart.Add(*this, firstLeft, top - 1, firstLeft + patchWidth, top, n, -1.0f);
            rowStart.Add(*this, firstLeft, top + patchHeight - 1, firstLeft + patchWidth, top + patchHeight, n, 1.0f);
        }
        TvkWindowSum window = rowStart;
        for (std::int64_t dx = -radius; dx <= radius; ++dx)
        {
            const std::int64_t left = centreX - halfWidth + dx;
            if (dx > -radius)
            {
                window.Add(*this, left - 1, top, left, top + patchHeight, n, -1.0f);
                window.Add(*this, left + patchWidth - 1, top, left + patchWidth, top + patchHeight, n, 1.0f);
            }
            const float gain = patchMean / window.Mean();
            int numerator = 0, denominator = 1;
            if (bytePath)
                GainToFraction(gain, &numerator, &denominator, 32767);
            // Integer sums: with alpha weights they reach 10^13.
            std::int64_t byteL = 0, byteWeight = 0;
            float floatL = 0, floatM = 0;
            // The columns of the window that lie within this bitmap.
            const std::int64_t firstU = std::max<std::int64_t>(0, -left);
            const std::int64_t endU = std::min(patchWidth, width - left);
            for (std::int64_t v = 0; v < patchHeight; ++v)
            {
                const std::int64_t y = top + v;
                if (y < 0 || y >= height || firstU >= endU)
                    continue;
                const std::uint8_t* p = patch.GetLine(static_cast<int>(v)) + firstU * patchBytes;
                const std::uint8_t* s = GetLine(static_cast<int>(y)) + (left + firstU) * bytes;
                if (bytePath)
                    for (std::int64_t u = firstU; u < endU; ++u, p += patchBytes, s += bytes)
                    {
                        // Within int: a difference stays below 2^13 after the shift.
                        int squares = 0;
                        for (int k = 0; k < 3; ++k)
                        {
                            const int d = (s[k] * numerator - p[k] * denominator) >> 10;
                            squares += d * d;
                        }
                        const int w = weighted ? (sourceAlpha ? s[3] : 1) * (patchAlpha ? p[3] : 1) : 1;
                        byteL += std::int64_t{w} * squares;
                        byteWeight += w;
                    }
                else
                    for (std::int64_t u = firstU; u < endU; ++u, p += patchBytes, s += bytes)
                    {
                        const float q = NormalisedAlpha(s, format) * NormalisedAlpha(p, patchFormat);
                        for (int k = 0; k < n; ++k)
                        {
                            const float d = gain * NormalisedSample(s, format.DataType(), k) -
                                            NormalisedSample(p, patchFormat.DataType(), k);
                            floatL += q * d * d;
                        }
                        floatM += q * static_cast<float>(n);
                    }
            }
            const std::int64_t byteM = byteWeight * n;
            const double l = bytePath ? static_cast<double>(byteL) : floatL;
            const double m = bytePath ? static_cast<double>(byteM) : floatM;
            if (m < 5)
                continue;
            double candidate = std::sqrt(l / m) / patchMean;
            if (bytePath)
                candidate = candidate * 1024 / 255 / denominator; // comparable with the float path
            if (!haveScore || candidate < score)
            {
                haveScore = true;
                score = candidate;
                bestX = static_cast<int>(centreX + dx);
                bestY = static_cast<int>(centreY + dy);
            }
        }
    }
    readingSource.Close();
    readingPatch.Close();
}
