// A table of warp row kernels that record their calls and mark the pixels they were given.
#pragma once

#include "TvkException.h"
#include "TvkPixelKind.h"
#include "TvkRectPyramid.h"
#include "TvkWarpLevelMap.h"
#include "TvkWarpRowKernels.h"

#include <cstring>
#include <utility>
#include <vector>

namespace warptest
{
// Stands in for the real row kernels with one function template that appends its arguments to a
// shared static log and then stamps the call's number into the pixels it was given. A guard object
// clears the log and installs the table for its lifetime, so it must exist before the warp starts
// and outlive it. Each instantiation carries its table position as template arguments, which lets
// a test read from the log which entry was picked. The log has no lock, so the recorded calls must
// come from one thread at a time.
struct KernelCall
{
    int form, sourceKind, destinationKind;
    int count;
    const float* xs;
    const float* ys;
    bool skipUncovered;
    TvkPixelFormat sourceFormat, destinationFormat;
    TvkRectPyramid* pyramid;
    const TvkInterpolator* interpolator;
    float radius;
    bool budget;
    const TvkPhotometricTransform* transform;
    float vignettingFactor;
    TvkWarpLevelMap* levelMap;
    std::size_t cursor;
    int pixelsLeft;
    std::vector<float> levelScales;
    std::vector<float> firstXs; // the row's source x values
};

// What the recording members write and record; one test at a time.
struct KernelLog
{
    static inline std::vector<KernelCall> calls;
    // The call (from 1) that throws instead of writing; 0 none.
    static inline std::size_t failingCall = 0;
    // The first byte of every destination pixel of call k (from 1) becomes k; the alpha stays.
    static int PixelBytes(const TvkPixelFormat& format)
    {
        const int type = format.DataType();
        return format.NumChannels() * (type == vkpf16BitInt ? 2 : type == vkpf32BitFloat ? 4 : 1);
    }
};

template <int Form, int Source, int Destination>
void RecordRow(int count, const float* xs, const float* ys, bool skipUncovered, const TvkPixelFormat& sourceFormat,
               const TvkPixelFormat& destinationFormat, TvkRectPyramid& source, std::uint8_t* destination,
               const TvkInterpolator& interpolator, float radius, bool budget, const TvkPhotometricTransform* transform,
               float vignettingFactor, TvkWarpLevelMap* levelMap, const float* levelScales)
{
    // The initializers follow the field order of KernelCall. The pointers xs and ys are kept as
    // passed, while firstXs and levelScales copy the values, so those stay readable after the
    // caller reuses or frees its buffers.
    KernelCall call{Form, Source, Destination, count, xs, ys, skipUncovered, sourceFormat, destinationFormat,
                    &source, &interpolator, radius, budget, transform, vignettingFactor, levelMap,
                    levelMap ? levelMap->GetCursor() : 0, levelMap ? levelMap->GetPixelsLeft() : 0,
                    std::vector<float>(levelScales, levelScales + source.NumLevels()),
                    std::vector<float>(xs, xs + count)};
    KernelLog::calls.push_back(std::move(call));
    // The call is already logged here, so a failing call counts in calls.size() although it wrote
    // no pixel. With failingCall 0 this never matches, since the size is at least 1.
    if (KernelLog::calls.size() == KernelLog::failingCall)
        throw TvkException(wxString::FromUTF8("kernel failure"));
    const int pixelBytes = KernelLog::PixelBytes(destinationFormat);
    // Only the first byte of a pixel is stamped: with four 16-bit channels these are bytes 0, 8,
    // 16. The number is cut to a byte, so call 257 would write 1.
    for (int i = 0; i < count; ++i)
        destination[std::ptrdiff_t{i} * pixelBytes] = static_cast<std::uint8_t>(KernelLog::calls.size());
}

template <int Form, int Source, int... Destination>
void FillRecordingRow(TvkWarpRowTable& table, std::integer_sequence<int, Destination...>)
{
    ((table[Form][Source][Destination].photometric = &RecordRow<Form, Source, Destination>), ...);
}

template <int Form, int... Source>
void FillRecordingForm(TvkWarpRowTable& table, std::integer_sequence<int, Source...>)
{
    (FillRecordingRow<Form, Source>(table, std::make_integer_sequence<int, kPixelKindCount>()), ...);
}

inline const TvkWarpRowTable& RecordingTable()
{
    static const TvkWarpRowTable table = [] {
        // Value-initialized first, so entries that the two fills below do not set stay empty.
        TvkWarpRowTable filled{};
        FillRecordingForm<vkwfPlain>(filled, std::make_integer_sequence<int, kPixelKindCount>());
        FillRecordingForm<vkwfSSE2>(filled, std::make_integer_sequence<int, kPixelKindCount>());
        return filled;
    }();
    return table;
}

// Installs the recording table for one test and clears the log.
class RecordingKernels
{
public:
    RecordingKernels()
    {
        KernelLog::calls.clear();
        // A test that wants a failure must set failingCall after constructing the guard.
        KernelLog::failingCall = 0;
        SetWarpRowTable(&RecordingTable());
    }
    ~RecordingKernels() { SetWarpRowTable(nullptr); }
    RecordingKernels(const RecordingKernels&) = delete;
    RecordingKernels& operator=(const RecordingKernels&) = delete;
};
}
