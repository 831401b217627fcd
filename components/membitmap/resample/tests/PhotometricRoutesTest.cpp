// The two routes of the photometric line correction against each other, and runs that end at an unmapped page.
#include "GuardedPage.h"
#include "PhotometricTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace
{
using namespace linetest;
using namespace phototest;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

enum Part : unsigned
{
    kResponse = 1,
    kMultipliers = 2,
    kVignetting = 4,
    kOffset = 8,
    kInverseResponse = 16,
    kAllParts = 31,
};

// None, each part alone, and all together.
const unsigned kPartSets[] = {0, kResponse, kMultipliers, kVignetting, kOffset, kInverseResponse, kAllParts};

// Radius scales that are powers of two and centres on quarter pixels keep every horizontal
// distance exact on both routes, so that the routes must agree wherever they read the same
// entries. Other geometry leaves the last bits of the distances to each route's own
// additions, which a nearest lookup or a steep table turns into visible differences.
void SetGeometry(TvkPhotometricTransform& t, bool exactDistances, std::mt19937& generator)
{
    if (exactDistances)
    {
        t.radiusScale = std::ldexp(1.0f, 5 + static_cast<int>(generator() % 7));
        t.centerX = static_cast<float>(static_cast<int>(generator() % 4400) - 200) / 4.0f;
        t.centerY = static_cast<float>(static_cast<int>(generator() % 4400) - 200) / 4.0f;
        return;
    }
    std::uniform_real_distribution<float> centre(-50.0f, 1050.0f), scale(20.0f, 3000.0f);
    t.centerX = centre(generator);
    t.centerY = centre(generator);
    t.radiusScale = scale(generator);
}

TvkPhotometricTransform TransformOf(unsigned parts, bool nearest, bool exactDistances, std::mt19937& generator)
{
    TvkPhotometricTransform t;
    if (parts & kResponse)
        t.response = SampledTable(1024, [](double x) { return std::pow(x, 2.2); });
    if (parts & kInverseResponse)
        t.inverseResponse = SampledTable(1024, [](double x) { return std::pow(x, 1 / 2.2); });
    if (parts & kVignetting)
        t.vignetting = SampledTable(200, [](double r2) { return 1 + 0.6 * r2 + 0.3 * r2 * r2; });
    if (parts & kMultipliers)
    {
        t.redMultiplier = 1.7f;
        t.greenMultiplier = 0.8f;
        t.blueMultiplier = 1.25f;
    }
    if (parts & kOffset)
        t.offset = -0.03f;
    t.nearestLookup = nearest;
    SetGeometry(t, exactDistances, generator);
    return t;
}

// Samples mixing 0, full scale and random values; floats also beyond 0..1, NaN and infinities.
std::vector<std::uint8_t> MixedRow(const TvkPixelFormat& format, int count, std::mt19937& generator)
{
    const double full = format.DataType() == vkpf8BitInt ? 255 : format.DataType() == vkpf16BitInt ? 65535 : 1;
    const double floatSpecials[] = {0, 1, 1.5, -0.25, kNaN, kInf, -kInf, 3.0};
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> samples(static_cast<std::size_t>(count) * format.NumChannels());
    for (double& sample : samples)
    {
        const unsigned pick = generator() % 8;
        if (pick == 0)
            sample = 0;
        else if (pick == 1)
            sample = full;
        else if (pick == 2 && format.DataType() == vkpf32BitFloat)
            sample = floatSpecials[generator() % std::size(floatSpecials)];
        else
            sample = format.DataType() == vkpf32BitFloat ? unit(generator) : std::floor(unit(generator) * (full + 1));
    }
    return Pack(format, samples);
}

// Within relative x the larger magnitude, but never closer than relative x smallest
// (infinities alike); integers within relative x full scale, at least one step.
bool Agree(const TvkPixelFormat& format, double plain, double sse2, double relative, double smallest)
{
    if (format.DataType() != vkpf32BitFloat)
    {
        const double full = format.DataType() == vkpf8BitInt ? 255 : 65535;
        return std::abs(plain - sse2) <= std::max(1.0, relative * full);
    }
    if (std::isinf(plain) || std::isinf(sse2) || std::isnan(plain) || std::isnan(sse2))
        return plain == sse2;
    return std::abs(plain - sse2) <= relative * std::max({std::abs(plain), std::abs(sse2), smallest});
}

using FormatPair = std::tuple<TvkPixelFormat, TvkPixelFormat>;

class PhotometricRoutes : public testing::TestWithParam<FormatPair>
{
protected:
    // Corrects a mixed row on both routes and separately and in place, requiring agreement.
    void Compare(unsigned parts, bool nearest, bool exactDistances, int count, std::mt19937& generator)
    {
        const auto& [srcFormat, dstFormat] = GetParam();
        const TvkPhotometricTransform t = TransformOf(parts, nearest, exactDistances, generator);
        const float step = 1.0f / t.radiusScale;
        const int y = static_cast<int>(generator() % 1000);
        const float dy = (static_cast<float>(y) + 0.5f - t.centerY) * step;
        const auto source = MixedRow(srcFormat, count, generator);
        const auto plain = CorrectRow(Route::Plain, source, count, srcFormat, dstFormat, t, dy * dy, step);
        const auto sse2 = CorrectRow(Route::Sse2, source, count, srcFormat, dstFormat, t, dy * dy, step);
        const auto plainSamples = Unpack(dstFormat, plain);
        const auto sse2Samples = Unpack(dstFormat, sse2);
        for (std::size_t i = 0; i < plainSamples.size(); ++i)
            ASSERT_TRUE(exactDistances ? Agree(dstFormat, plainSamples[i], sse2Samples[i], 1e-5, 1e-30)
                                        : Agree(dstFormat, plainSamples[i], sse2Samples[i], 1e-4, 1.0))
                << "parts " << parts << (nearest ? " nearest" : " linear") << ", " << count << " pixels, sample " << i
                << ": plain " << plainSamples[i] << ", SSE2 " << sse2Samples[i];
        if (srcFormat != dstFormat)
            return;
        for (Route route : kRoutes)
        {
            auto inPlace = source;
            CorrectWith(route, inPlace.data(), inPlace.data(), count, srcFormat, dstFormat, dy * dy, step, t);
            ASSERT_EQ(inPlace, route == Route::Plain ? plain : sse2)
                << RouteName(route) << " in place, parts " << parts << ", " << count << " pixels";
        }
    }
};

TEST_P(PhotometricRoutes, AgreeOnEveryPartLookupAndCount)
{
    std::mt19937 generator(31);
    const int counts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 1000};
    for (bool nearest : {false, true})
        for (unsigned parts : kPartSets)
            for (int count : counts)
                Compare(parts, nearest, true, count, generator);
}

// With any centre and radius scale the plain route's one addition per pixel drifts from the
// SSE2 route's one per four pixels, by up to some units in the last place of the largest
// distance passed; on smooth parts that stays within 1e-4 of the value (of full scale below 1).
TEST_P(PhotometricRoutes, AgreeWithAnyGeometryOnSmoothParts)
{
    std::mt19937 generator(47);
    for (unsigned parts : {unsigned{kVignetting}, unsigned{kMultipliers | kVignetting | kOffset}})
        for (int count : {17, 1000})
            for (int repeat = 0; repeat < 4; ++repeat)
                Compare(parts, false, false, count, generator);
}

// Every pair of formats with the same channel count.
std::vector<FormatPair> SameChannelPairs()
{
    std::vector<FormatPair> pairs;
    for (const auto& src : AllFormats())
        for (const auto& dst : AllFormats())
            if (src.NumChannels() == dst.NumChannels())
                pairs.emplace_back(src, dst);
    return pairs;
}

INSTANTIATE_TEST_SUITE_P(Pairs, PhotometricRoutes, testing::ValuesIn(SameChannelPairs()), [](const auto& info) {
    return FormatName(std::get<0>(info.param)) + "_to_" + FormatName(std::get<1>(info.param));
});

// A transform with every part and every value that could lead an index astray: NaN
// multipliers, offset and centre, and a radius scale of 0.
TvkPhotometricTransform HostileTransform()
{
    TvkPhotometricTransform t;
    t.response = SampledTable(1024, [](double x) { return x * x; });
    t.inverseResponse = SampledTable(16, [](double x) { return std::sqrt(x); });
    t.vignetting = SampledTable(200, [](double r2) { return 1 + r2; });
    t.redMultiplier = std::numeric_limits<float>::quiet_NaN();
    t.greenMultiplier = 1e30f;
    t.offset = std::numeric_limits<float>::quiet_NaN();
    t.centerX = std::numeric_limits<float>::quiet_NaN();
    t.radiusScale = 0.0f;
    return t;
}

class PhotometricBounds : public testing::TestWithParam<TvkPixelFormat>
{
};

// Runs of 1 to 33 pixels flush against an unmapped page, as source and as destination, read
// and write only their own bytes on both routes.
TEST_P(PhotometricBounds, RunsStayWithinTheirBytes)
{
    const TvkPixelFormat format = GetParam();
    GuardedPage source, destination;
    ASSERT_TRUE(source.IsMapped() && destination.IsMapped());
    std::mt19937 generator(5);
    std::generate(source.Begin(), source.End(), [&] { return static_cast<std::uint8_t>(generator()); });
    for (bool nearest : {false, true})
    {
        TvkPhotometricTransform t = HostileTransform();
        t.nearestLookup = nearest;
        const float step = 1.0f / t.radiusScale;
        for (Route route : kRoutes)
            for (int count = 1; count <= 33; ++count)
                for (bool atEnd : {true, false})
                {
                    const std::size_t size = static_cast<std::size_t>(count) * format.BytesPerPixel();
                    std::fill(destination.Begin(), destination.End(), 0xCD);
                    std::uint8_t* dst = destination.Place(size, atEnd);
                    CorrectWith(route, source.Place(size, atEnd), dst, count, format, format, step, step, t);
                    const bool untouched =
                        std::all_of(destination.Begin(), dst, [](std::uint8_t b) { return b == 0xCD; }) &&
                        std::all_of(dst + size, destination.End(), [](std::uint8_t b) { return b == 0xCD; });
                    ASSERT_TRUE(untouched) << RouteName(route) << ", " << count << " pixels";
                    // In place, against the upper guard.
                    std::copy(source.Place(size, atEnd), source.Place(size, atEnd) + size, dst);
                    CorrectWith(route, dst, dst, count, format, format, 0.0f, step, t);
                }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PhotometricBounds, testing::ValuesIn(AllFormats()),
                         [](const auto& info) { return FormatName(info.param); });
}
