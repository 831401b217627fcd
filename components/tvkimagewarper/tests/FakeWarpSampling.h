// A sampler for the warp row members that needs no source pixels: its value is a fixed
// function of the sample position and radius, NaN, negatives and values above 1 included,
// and it records every sample and budget check.
#pragma once

#include "TvkPixelKindPlain.h"
#include "TvkWorkingPixel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

class TvkInterpolator;
class TvkMemBitmap;

namespace warptest
{
struct FakeSampling
{
    struct SampleCall
    {
        const TvkMemBitmap* bitmap;
        float x, y, radius, inverseRadius;
        // Bit for bit, so NaN positions compare equal.
        bool operator==(const SampleCall& other) const
        {
            return bitmap == other.bitmap && std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(other.x) &&
                   std::bit_cast<std::uint32_t>(y) == std::bit_cast<std::uint32_t>(other.y) &&
                   std::bit_cast<std::uint32_t>(radius) == std::bit_cast<std::uint32_t>(other.radius) &&
                   std::bit_cast<std::uint32_t>(inverseRadius) == std::bit_cast<std::uint32_t>(other.inverseRadius);
        }
    };

    static inline std::vector<SampleCall> samples;
    static inline std::vector<const TvkMemBitmap*> budgets;
    // When set, the value of every position.
    static inline std::optional<std::array<float, 4>> constant;

    static void Clear()
    {
        samples.clear();
        budgets.clear();
        constant.reset();
    }

    // Red, green, blue and alpha at a position; 0 far outside, as a real sampler gives.
    static void ValueAt(float x, float y, float radius, float (&rgba)[4])
    {
        if (constant)
        {
            std::copy(constant->begin(), constant->end(), rgba);
            return;
        }
        if (!(std::fabs(x) < 1e6f && std::fabs(y) < 1e6f))
        {
            rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
            return;
        }
        const float fx = x - std::floor(x);
        const float fy = y - std::floor(y);
        rgba[0] = fx * 1.4f - 0.2f;
        rgba[1] = static_cast<int>(std::floor(x)) % 7 == 3 ? std::numeric_limits<float>::quiet_NaN() : fy;
        rgba[2] = radius * 0.25f;
        rgba[3] = (fx + fy) * 0.6f;
    }

    // Writes the value in the destination's layout: grey takes red, grey with alpha red and
    // alpha; integers saturate as the real samplers store them, floats are written unchanged.
    template <TvkPixelKind Source, TvkPixelKind Destination>
    static void Sample(const TvkInterpolator&, TvkMemBitmap& source, const TvkPixelFormat&, float x, float y,
                       float radius, float inverseRadius, std::uint8_t* destination,
                       const TvkPixelFormat& destinationFormat)
    {
        samples.push_back({&source, x, y, radius, inverseRadius});
        float rgba[4];
        ValueAt(x, y, radius, rgba);
        const TvkPlainLayout<Destination> layout(destinationFormat);
        const float picked[4] = {rgba[0], layout.channels == 2 ? rgba[3] : rgba[1], rgba[2], rgba[3]};
        for (int k = 0; k < layout.channels; ++k)
        {
            if (layout.type == vkpf32BitFloat)
                std::memcpy(destination + 4 * k, &picked[k], sizeof(float));
            else if (layout.type == vkpf16BitInt)
                workingpixel::StoreSample<std::uint16_t>(destination, k, picked[k] * 65535.0f, 65535.0f);
            else
                workingpixel::StoreSample<std::uint8_t>(destination, k, picked[k] * 255.0f, 255.0f);
        }
    }

    static void CheckBudget(TvkMemBitmap& bitmap) { budgets.push_back(&bitmap); }
};
}
