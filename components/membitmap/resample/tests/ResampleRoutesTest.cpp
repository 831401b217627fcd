// ResampleFrom on both routes: the switch read at each call, and the plain route agreeing with the SSE2 one.
#include "SamplerTestSupport.h"
#include "TbqSimdSwitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace samplertest;

// Takes no route: ResampleFrom picks it from the current switch, so the caller sets that first.
// Each call fills a new bitmap, and no earlier result can leak in.
std::vector<double> Resampled(TvkMemBitmap& source, const TvkPixelFormat& format, int width, int height)
{
    TvkMemBitmap destination;
    destination.SetSizeAndFormat(width, height, format, false);
    destination.ResampleFrom(source);
    return linetest::Unpack(format, bitmaptest::ReadPixels(destination));
}

// Integer destinations one step, float ones 1e-5 relative. The 8-bit source takes the plain
// integer path, whose weights are the float ones to 1/127, so it is checked on a smooth image.
void ExpectRoutesAgree(const std::vector<double>& plain, const std::vector<double>& sse2, const TvkPixelFormat& to,
                       double integerPathTolerance)
{
    ASSERT_EQ(plain.size(), sse2.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
    {
        // The added 1e-7 keeps the relative tolerance from shrinking to nothing where the SSE2
        // value is close to 0.
        const double routes = to.DataType() == vkpf32BitFloat ? 1e-5 * std::fabs(sse2[i]) + 1e-7 : 1.0;
        const double tolerance = std::max(routes, integerPathTolerance);
        ASSERT_NEAR(plain[i], sse2[i], tolerance) << linetest::FormatName(to) << " sample " << i;
    }
}

TEST(ResampleFromRoutes, TheSwitchIsReadAtEachCall)
{
    bitmaptest::TestMemory memory;
    for (const TvkPixelFormat& from : {linetest::kRGB8, linetest::kRGBA16, linetest::kMono32F})
    {
        TvkMemBitmap source;
        std::vector<double> samples;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 17; ++x)
                for (int c = 0; c < from.NumChannels(); ++c)
                {
                    // Stays between 0.1 and 0.9, away from both ends of the range, so clamping
                    // does not hide a difference between the routes.
                    const double unit = 0.5 + 0.4 * std::sin(0.3 * x + 0.2 * y + c);
                    samples.push_back(from.DataType() == vkpf32BitFloat ? unit
                                                                        : std::round(unit * FullScaleOf(from.DataType())));
                }
        Fill(source, from, 17, 12, samples);
        for (const TvkPixelFormat& to : {linetest::kRGB8, linetest::kRGBA16, linetest::kRGBA32F})
        {
            // Only 8-bit sources take the integer path and get the wider tolerance: 0.02 * 255 =
            // 5.1 steps for an 8-bit destination.
            const double integerPath = from.DataType() == vkpf8BitInt ? 0.02 * FullScaleOf(to.DataType()) : 0.0;
            const std::vector<double> sse2 = Resampled(source, to, 11, 7);
            std::vector<double> plain;
            {
                // The scope object restores the former route when this block ends, which is why
                // plain is declared outside it.
                const linetest::RouteScope plainRoute(linetest::Route::Plain);
                plain = Resampled(source, to, 11, 7);
            }
            EXPECT_NE(plain, std::vector<double>()) << "the plain route wrote nothing";
            ExpectRoutesAgree(plain, sse2, to, integerPath);
            EXPECT_EQ(Resampled(source, to, 11, 7), sse2) << "the SSE2 route is back";
            // Reaches the plain route the other way, by reporting no SSE2. The same code then runs
            // on the same input, so the results must be equal and not just close.
            OverrideSSE2Present(false);
            EXPECT_EQ(Resampled(source, to, 11, 7), plain) << "without SSE2 the plain route runs";
            // Detects the processor's features again, or the remaining formats would take their
            // SSE2 results from the plain route.
            DetectCpuFeatures();
        }
    }
}
}
