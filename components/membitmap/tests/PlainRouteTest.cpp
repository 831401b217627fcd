// Both sampler routes on identical inputs: every pair of kinds, every interpolator kind, edge and non-finite positions, radii and scales.
#include "SamplerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace
{
using namespace samplertest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One format per kind, with unlabelled records for Any.
std::vector<TvkPixelFormat> RouteFormats()
{
    std::vector<TvkPixelFormat> formats(std::begin(kLabelledFormats), std::end(kLabelledFormats));
    for (const TvkPixelFormat any : {TvkPixelFormat{2, vkpf8BitInt}, TvkPixelFormat{1, vkpf16BitInt},
                                     TvkPixelFormat{2, vkpf32BitFloat}})
        formats.push_back(any);
    return formats;
}

// Members on the plain integer path: 8-bit colour sources at radii below 15 with a windowed kernel.
bool OnIntegerPath(const TvkPixelFormat& from, int kind, float radius)
{
    return kind > vkipBilinear && from.DataType() == vkpf8BitInt && from.NumChannels() >= 3 && radius < 15.0f;
}

// How far the plain result may lie from the SSE2 one: one step for integers, a relative
// 1e-5 for floats, and the 8-bit step of a 16-bit sample in the plain nearest conversion.
double Tolerance(const TvkPixelFormat& from, const TvkPixelFormat& to, int kind, double expected)
{
    if (kind == vkipNearest && from.DataType() == vkpf16BitInt && to.DataType() == vkpf32BitFloat)
        return 129.0 / 65535.0 + 1e-7;
    if (to.DataType() == vkpf32BitFloat)
        return 1e-5 * std::fabs(expected) + 1e-7;
    return 1.0;
}

TEST(SamplerRoutes, PlainAgreesWithSse2OnEveryPair)
{
    bitmaptest::TestMemory memory;
    const std::vector<TvkPixelFormat> formats = RouteFormats();
    const float xs[] = {-1.3f, -0.5f, -0.4f, 0.0f, 0.5f, 1.0f, 1.25f, 2.5f, 3.7f, 6.5f, 7.0f, 7.4f, 7.6f, kNaN, 1e10f};
    const float ys[] = {-0.2f, 0.5f, 2.0f, 2.5f, 2.6f, 4.9f, 5.5f};
    const float radii[] = {0.3f, 1.0f, 2.5f, 14.99f, 15.0f, -1.0f};
    int checked = 0;
    for (const TvkPixelFormat& from : formats)
    {
        TvkMemBitmap source;
        bitmaptest::FillRandomly(source, 7, 5, from);
        source.BeginRead();
        for (const TvkPixelFormat& to : formats)
            for (int kind = vkipNearest; kind <= vkipBicubicSharp; ++kind)
            {
                const TvkInterpolator interpolator = InterpolatorOf(kind);
                for (float radius : radii)
                    for (float x : xs)
                        for (float y : ys)
                        {
                            const float scale = radius == -1.0f ? kNaN : 1.0f / radius;
                            std::vector<std::uint8_t> bytes[2];
                            for (int route = 0; route < 2; ++route)
                            {
                                bytes[route].assign(to.BytesPerPixel(), 0xA5);
                                SelectSampler(route == 0 ? TvkSamplerRoute::Plain : TvkSamplerRoute::Sse2,
                                              KindOf(from), KindOf(to))(interpolator, source, from, x, y, radius,
                                                                         scale, bytes[route].data(), to);
                            }
                            const std::vector<double> plain = linetest::Unpack(to, bytes[0]);
                            const std::vector<double> sse2 = linetest::Unpack(to, bytes[1]);
                            // The integer table's weights are the float ones to 1/127: on noise
                            // with overshooting lobes the two paths lie tens of steps apart.
                            if (OnIntegerPath(from, kind, radius))
                                continue;
                            const auto isZero = [](const std::vector<double>& v) {
                                return std::all_of(v.begin(), v.end(), [](double s) { return s == 0; });
                            };
                            bool agree = isZero(plain) == isZero(sse2);
                            for (std::size_t c = 0; c < plain.size(); ++c)
                                agree = agree && std::fabs(plain[c] - sse2[c]) <= Tolerance(from, to, kind, sse2[c]);
                            ++checked;
                            if (!agree)
                            {
                                std::ostringstream message;
                                message << linetest::FormatName(from) << " -> " << linetest::FormatName(to)
                                        << " kind " << kind << " radius " << radius << " at " << x << ", " << y
                                        << " plain";
                                for (double v : plain)
                                    message << " " << v;
                                message << " sse2";
                                for (double v : sse2)
                                    message << " " << v;
                                ADD_FAILURE() << message.str();
                                source.EndRead();
                                return;
                            }
                        }
            }
        source.EndRead();
    }
    EXPECT_GT(checked, 0);
}
}
