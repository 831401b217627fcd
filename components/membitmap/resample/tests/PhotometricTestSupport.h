// Helpers of the photometric correction tests: tables, transforms and one row corrected by either route.
#pragma once

#include "LineConversionSupport.h"
#include "PhotometricCorrectLine.h"
#include "TvkPhotometricTransform.h"

#include <cmath>
#include <functional>
#include <vector>

namespace phototest
{
using linetest::Route;

// A shared table of the given entries (the guard entry 1.0 follows them).
inline TorxCurvePtr Table(const std::vector<float>& entries)
{
    TorxCurvePtr curve = NewSharedCurve();
    curve->Resize(static_cast<std::int32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i)
        curve->GetValues()[i] = entries[i];
    return curve;
}

// count entries of f (i / (count - 1)).
inline TorxCurvePtr SampledTable(int count, const std::function<double(double)>& f)
{
    std::vector<float> entries(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        entries[i] = static_cast<float>(f(static_cast<double>(i) / (count - 1)));
    return Table(entries);
}

inline int CorrectWith(Route route, const void* src, void* dst, int count, const TvkPixelFormat& srcFormat,
                       const TvkPixelFormat& dstFormat, float dy2, float step, const TvkPhotometricTransform& t)
{
    return route == Route::Plain ? PhotometricCorrectLineX87(src, dst, count, srcFormat, dstFormat, dy2, step, t)
                                 : PhotometricCorrectLineSSE(src, dst, count, srcFormat, dstFormat, dy2, step, t);
}

// Corrects packed source bytes into a new destination run of count pixels.
inline std::vector<std::uint8_t> CorrectRow(Route route, const std::vector<std::uint8_t>& source, int count,
                                            const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat,
                                            const TvkPhotometricTransform& t, float dy2 = 0.0f, float step = 0.0f)
{
    std::vector<std::uint8_t> destination(static_cast<std::size_t>(count) * dstFormat.BytesPerPixel(), 0xCD);
    CorrectWith(route, source.data(), destination.data(), count, srcFormat, dstFormat, dy2, step, t);
    return destination;
}
}
