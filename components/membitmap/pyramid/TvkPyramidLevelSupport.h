// Private to the pyramid level operations: work lines, progress steps, mirrored rows and the
// checks every operation makes before it touches an output.
#pragma once

#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPixelFormat.h"
#include "TvkPyramidProjectionParams.h"
#include "TvkTranslation.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace pyramidlevel
{
// A line of count pixels of format, 16-byte aligned (the allocator's alignment for floats).
class WorkLine
{
public:
    WorkLine(int count, const TvkPixelFormat& format)
        : m_Floats((static_cast<std::size_t>(count > 0 ? count : 0) * format.BytesPerPixel() + 3) / 4 + 4)
    {
    }
    std::uint8_t* Data() { return reinterpret_cast<std::uint8_t*>(m_Floats.data()); }

private:
    std::vector<float> m_Floats;
};

// The locale's translation of a failure text.
[[noreturn]] inline void ThrowTranslated(const char* text)
{
    throw TvkException(TranslateText(wxString::FromUTF8(text)));
}

// Outputs are resized on entry, which would destroy an input sharing their pixel data.
inline void RequireSeparate(const TvkMemBitmap& output, const TvkMemBitmap& input, const char* expression)
{
    if (!(output != input))
        ThrowAssertionFailure(expression, __FILE__, __LINE__);
}

inline void StepTo(TvkMultiLevelProgress* progress, double percent)
{
    if (progress)
        progress->StepTo(percent);
}

// The channel count of a pixel format that an operation works on.
inline int CheckedChannels(const TvkPixelFormat& format)
{
    const int channels = format.NumChannels();
    if (channels == -1)
        ThrowAssertionFailure("value != -1", __FILE__, __LINE__);
    if (channels <= 0)
        ThrowAssertionFailure("v > 0", __FILE__, __LINE__);
    return channels;
}

// The bitmap row that row r (relative to a bitmap of height h) reads across the poles, or -1
// when the row is absent; mirrored tells whether it is reversed left to right.
inline int ResolveMirroredRow(int r, int h, const TvkPyramidProjectionParams& params, bool& mirrored)
{
    int row = r;
    if (r < 0 && params.northpolewrap)
        row = -r - 1;
    else if (r >= h && params.southpolewrap)
        row = 2 * h - r - 1;
    mirrored = row != r;
    return row >= 0 && row < h ? row : -1;
}

// The horizontal widening of row r of a stretched level: 1 / |cos(latitude)|, 1e10 at a pole.
inline float RowStretch(int r, const TvkPyramidProjectionParams& params)
{
    const double c = std::cos(RowToLatitude(r, params));
    return static_cast<float>(c == 0 ? 1e10 : std::abs(1 / c));
}

// Progress weights of multi-level work: step j weighs 0.25^j.
inline double LevelWeightSum(int count)
{
    double total = 0;
    for (int j = 0; j < count; ++j)
        total += std::pow(0.25, j);
    return total;
}
}
