// Rows and calls shared by the tests of the pyramid row kernels.
#pragma once

#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"
#include "TvkPyramidRowKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace pyramidtest
{
using linetest::FormatName;
using linetest::kGrey16;
using linetest::kGrey8;
using linetest::kGreyA32F;
using linetest::kGreyA8;
using linetest::kMono32F;
using linetest::kRGB16;
using linetest::kRGB32F;
using linetest::kRGB8;
using linetest::kRGBA16;
using linetest::kRGBA32F;
using linetest::kRGBA8;
using linetest::kRoutes;
using linetest::Pack;
using linetest::Route;
using linetest::RouteName;
using linetest::RouteScope;
using linetest::Unpack;

// The nine arguments of a horizontal reduce or expand, beside the rows.
struct RowCall
{
    TvkPixelFormat from, to;
    int sourceX, sourceWidth, destinationX, count, wrap;
};

using RowKernel = void (*)(const void*, void*, const TvkPixelFormat&, const TvkPixelFormat&, std::int32_t,
                           std::int32_t, std::int32_t, std::int32_t, std::int32_t);

// The samples a kernel writes for a source given as samples, on one route; the destination
// starts as 0xCD bytes, so samples it leaves alone show.
inline std::vector<double> RunRow(Route route, RowKernel kernel, const RowCall& call, const std::vector<double>& source)
{
    const auto row = Pack(call.from, source);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(call.count, 0)) * call.to.BytesPerPixel(), 0xCD);
    RouteScope scope(route);
    kernel(row.data(), out.data(), call.from, call.to, call.sourceX, call.sourceWidth, call.destinationX, call.count,
           call.wrap);
    return Unpack(call.to, out);
}

// Equal within the rounding of an alpha division: relative 1e-6, or 1e-6 near zero.
inline void ExpectSamplesNear(const std::vector<double>& actual, const std::vector<double>& expected,
                              const std::string& where)
{
    ASSERT_EQ(actual.size(), expected.size()) << where;
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6 * std::max(1.0, std::abs(expected[i])))
            << where << ", sample " << i;
}
}
