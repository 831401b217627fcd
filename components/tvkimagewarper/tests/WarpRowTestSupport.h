// Helpers of the warp row member tests: a source pyramid with a level map over it, row
// inputs with coverage alpha, and photometric transforms with each step on or off.
#pragma once

#include "BitmapTestSupport.h"
#include "TvkPanoramaWarper.h"
#include "TvkPhotometricTransform.h"
#include "TvkPixelKindPlain.h"
#include "TvkRectPyramid.h"
#include "TvkWarpLevelMap.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace warptest
{
inline TorxCurvePtr CurveOf(const std::vector<float>& values)
{
    TorxCurvePtr curve = NewSharedCurve();
    curve->Resize(static_cast<std::int32_t>(values.size()));
    std::copy(values.begin(), values.end(), curve->GetValues());
    return curve;
}

// count entries rising from low to high along a square root.
inline TorxCurvePtr RisingCurve(int count, float low, float high)
{
    std::vector<float> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        values[i] = low + (high - low) * std::sqrt(count > 1 ? static_cast<float>(i) / (count - 1) : 0.0f);
    return CurveOf(values);
}

struct NamedTransform
{
    std::string name;
    TvkPhotometricTransform transform;
};

// Transforms with each correction step on or off, over tables of 0, 1, 2, 5 and 1024 entries
// and both lookup modes; the first needs no correction.
inline std::vector<NamedTransform> TransformCases()
{
    std::vector<NamedTransform> cases;
    auto add = [&](const std::string& name, auto change) {
        NamedTransform c{name, {}};
        c.transform.centerX = 20.0f;
        c.transform.centerY = 3.0f;
        change(c.transform);
        cases.push_back(c);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    add("both response tables cancel", [&](TvkPhotometricTransform& t) {
        t.response = CurveOf({nan, nan, nan});
        t.inverseResponse = CurveOf({nan, nan, nan});
    });
    add("pixel-to-linear table of 2", [](TvkPhotometricTransform& t) { t.response = CurveOf({0.2f, 0.9f}); });
    add("linear-to-pixel table of 5, nearest", [](TvkPhotometricTransform& t) {
        t.inverseResponse = RisingCurve(5, 0.0f, 1.0f);
        t.nearestLookup = true;
    });
    add("vignetting table of 1", [](TvkPhotometricTransform& t) { t.vignetting = CurveOf({0.7f}); });
    add("vignetting table of 1024", [](TvkPhotometricTransform& t) { t.vignetting = RisingCurve(1024, 1.0f, 0.3f); });
    add("multipliers with NaN", [&](TvkPhotometricTransform& t) {
        t.redMultiplier = 2.0f;
        t.greenMultiplier = 0.5f;
        t.blueMultiplier = nan;
    });
    add("offset", [](TvkPhotometricTransform& t) { t.offset = 0.1f; });
    add("one-entry tables and a negative offset", [](TvkPhotometricTransform& t) {
        t.response = CurveOf({0.3f});
        t.offset = -0.05f;
    });
    add("every step, nearest", [](TvkPhotometricTransform& t) {
        t.response = RisingCurve(1024, 0.0f, 1.0f);
        t.inverseResponse = RisingCurve(5, 0.1f, 0.9f);
        t.vignetting = RisingCurve(2, 1.0f, 0.5f);
        t.redMultiplier = 1.5f;
        t.offset = 0.02f;
        t.nearestLookup = true;
    });
    add("every step, linear", [](TvkPhotometricTransform& t) {
        t.response = RisingCurve(5, 0.0f, 1.0f);
        t.inverseResponse = RisingCurve(1024, 0.0f, 1.2f);
        t.vignetting = RisingCurve(5, 1.0f, 0.2f);
        t.greenMultiplier = 0.8f;
        t.offset = 0.3f;
    });
    return cases;
}

// The formats the Any members are tried with, and the format of each labelled kind.
inline TvkPixelFormat FormatOfKind(int kind, const TvkPixelFormat& anyFormat)
{
    return kind < kPixelKindCount - 1 ? kLabelledFormats[kind] : anyFormat;
}

// A strip of planes 80 columns wide whose horizontal spacing doubles every cell, so a level
// map built on it picks levels 0 to 3 along a row; the pyramid over a noise source of the
// format holds those levels.
struct LeveledStrip
{
    static constexpr int kWidth = 80;

    explicit LeveledStrip(const TvkPixelFormat& format = {3, vkpf8BitInt})
    {
        TvkMemBitmap base;
        bitmaptest::FillRandomly(base, 256, 64, format);
        pyramid.SetBaseLevel(base);
        warper.SetSize(kWidth, 3);
        for (int r = 0; r < 3; ++r)
        {
            float x = 0.5f;
            for (int c = 0; c < kWidth; ++c)
            {
                warper.RowX(r)[c] = x;
                warper.RowY(r)[c] = 0.5f + static_cast<float>(r);
                x += static_cast<float>(1 << ((c / 4) % 4));
            }
        }
        levelMap.Build(nullptr, warper, 4, 1.0f, -1.0f);
        pyramid.BuildLevels(nullptr, levelMap.GetHighestLevel() + 1);
        for (int k = 0; k < pyramid.NumLevels(); ++k)
            levelScales.push_back(std::ldexp(1.0f, -k));
    }

    TvkRectPyramid pyramid;
    TvkPanoramaWarper warper;
    TvkWarpLevelMap levelMap;
    std::vector<float> levelScales;
};

// Bytes of count destination pixels whose alpha, where the format has one, walks through
// values on both sides of half and NaN; the other bytes follow a fixed pattern.
inline std::vector<std::uint8_t> CoverageRow(const TvkPixelFormat& format, int count)
{
    count = count > 0 ? count : 0;
    const TvkPlainLayout<TvkPixelKind::Any> layout(format);
    const int bytes = layout.BytesPerPixel();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(bytes) * count + 1);
    for (std::size_t k = 0; k < row.size(); ++k)
        row[k] = static_cast<std::uint8_t>(k * 37 + 11);
    if (!layout.HasAlpha())
        return row;
    const int alphaOffset = (layout.channels - 1) * layout.BytesPerSample();
    for (int i = 0; i < count; ++i)
    {
        std::uint8_t* alpha = row.data() + static_cast<std::ptrdiff_t>(i) * bytes + alphaOffset;
        const int pick = i % 5;
        if (layout.type == vkpf32BitFloat)
        {
            const float values[5] = {0.0f, 0.49999f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f};
            std::memcpy(alpha, &values[pick], sizeof(float));
        }
        else if (layout.type == vkpf16BitInt)
        {
            const std::uint16_t values[5] = {0, 32767, 32768, 1, 65535};
            std::memcpy(alpha, &values[pick], sizeof(std::uint16_t));
        }
        else
        {
            const std::uint8_t values[5] = {0, 127, 128, 1, 255};
            *alpha = values[pick];
        }
    }
    return row;
}
}
