// The photometric correction of whole bitmaps: formats, in place, refusals, progress, cancelling and the vignetting geometry.
#include "BitmapTestSupport.h"
#include "PhotometricTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace bitmaptest;
using namespace linetest;
using namespace phototest;

// Sets the curves, vignetting, one multiplier and the offset together, so that a skipped stage
// changes the result. For the 11 x 5 image below, the centre is in the middle of the columns but
// half a row off the middle of the rows, so the first and last rows get different vignetting.
TvkPhotometricTransform SomeCorrection()
{
    TvkPhotometricTransform t;
    t.response = SampledTable(1024, [](double x) { return std::pow(x, 2.2); });
    t.inverseResponse = SampledTable(1024, [](double x) { return std::pow(x, 1 / 2.2); });
    t.vignetting = Table({1.0f, 1.5f, 2.0f});
    t.redMultiplier = 1.3f;
    t.offset = 0.01f;
    t.centerX = 5.5f;
    t.centerY = 2.0f;
    t.radiusScale = 6.0f;
    return t;
}

// Every row of the source corrected by the plain line function, as the bitmap should hold it.
std::vector<std::uint8_t> ExpectedRows(const std::vector<std::uint8_t>& source, int width, int height,
                                       const TvkPixelFormat& from, const TvkPixelFormat& to,
                                       const TvkPhotometricTransform& t)
{
    std::vector<std::uint8_t> rows;
    // Distances are in units of radiusScale and taken at pixel centres: with a scale of 6 and
    // centerY 2, the first row has dy = (0.5 - 2) / 6 = -0.25, and each further row adds 1 / 6.
    // CancellingKeepsTheRowsDone compares these rows byte for byte, so even a change in how dy is
    // rounded can matter.
    const float step = 1.0f / t.radiusScale;
    float dy = (0.5f - t.centerY) * step;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * from.BytesPerPixel();
    for (int y = 0; y < height; ++y, dy += step)
    {
        // Source rows are taken as tightly packed, without padding between them.
        const std::vector<std::uint8_t> row(source.begin() + y * rowBytes, source.begin() + (y + 1) * rowBytes);
        const auto corrected = CorrectRow(Route::Plain, row, width, from, to, t, dy * dy, step);
        rows.insert(rows.end(), corrected.begin(), corrected.end());
    }
    return rows;
}

// The expectation comes from the plain route, while the bitmap may have been corrected by the
// other one, so integer samples may differ by one step and floats by 1e-5. The assertions end only
// this function; the calling test goes on.
void ExpectWithinOneStep(const std::vector<std::uint8_t>& actual, const std::vector<std::uint8_t>& expected,
                         const TvkPixelFormat& format)
{
    const auto a = Unpack(format, actual), e = Unpack(format, expected);
    ASSERT_EQ(a.size(), e.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], e[i], format.DataType() == vkpf32BitFloat ? 1e-5 : 1.0) << "sample " << i;
}

// One conversion: the source format, the format the target bitmap has beforehand, whether it keeps
// that format, and the format it must end up with. When it does not keep its own, the result is
// the source's format.
struct FormatCase
{
    TvkPixelFormat source;
    TvkPixelFormat bitmap;
    bool keepOwnFormat;
    TvkPixelFormat result;
};

// The target starts at 3 x 2 pixels, so the correction also has to resize it to the source's 11 x
// 5. With keepOwnFormat false even a target with another channel count is accepted, as the grey
// one for an RGB source shows. The source must come out unchanged.
TEST(MemBitmapPhotometric, CorrectsIntoTheChosenFormatOnBothRoutes)
{
    const FormatCase cases[] = {
        {kRGB16, kRGB8, true, kRGB8},     {kRGB16, kGrey8, false, kRGB16}, {kRGBA8, kRGBA32F, true, kRGBA32F},
        {kGreyA8, kGreyA8, true, kGreyA8}, {kRGB32F, pf24bit, false, kRGB32F},
    };
    const TvkPhotometricTransform t = SomeCorrection();
    for (const FormatCase& c : cases)
        for (Route route : kRoutes)
        {
            SCOPED_TRACE(FormatName(c.source) + " into " + FormatName(c.bitmap) + ", " + RouteName(route));
            RouteScope routeScope(route);
            TvkMemBitmap source, bitmap;
            const auto pixels = FillRandomly(source, 11, 5, c.source);
            bitmap.SetSizeAndFormat(3, 2, c.bitmap, false);
            bitmap.ApplyPhotometricCorrection(source, c.keepOwnFormat, t);
            ASSERT_EQ(bitmap.GetWidth(), 11);
            ASSERT_EQ(bitmap.GetHeight(), 5);
            ASSERT_EQ(bitmap.GetPixelFormat(), c.result);
            ExpectWithinOneStep(ReadPixels(bitmap), ExpectedRows(pixels, 11, 5, c.source, c.result, t), c.result);
            EXPECT_EQ(ReadPixels(source), pixels);
            ExpectIdle(source);
            ExpectIdle(bitmap);
        }
}

// Relies on FillRandomly giving the same pixels for the same arguments, so all three bitmaps start
// out equal. Source and target formats agree here, so the differing keepOwnFormat arguments have
// no effect on the result. Each comparison stays within one route and can therefore be exact.
TEST(MemBitmapPhotometric, InPlaceEqualsSeparate)
{
    const TvkPhotometricTransform t = SomeCorrection();
    for (Route route : kRoutes)
    {
        RouteScope routeScope(route);
        TvkMemBitmap source, separate, inPlace;
        FillRandomly(source, 37, 9, kRGBA16);
        separate.ApplyPhotometricCorrection(source, false, t);
        FillRandomly(inPlace, 37, 9, kRGBA16);
        inPlace.ApplyPhotometricCorrection(inPlace, true, t);
        EXPECT_EQ(ReadPixels(inPlace), ReadPixels(separate)) << RouteName(route);
        // Another handle on the same record also counts as the bitmap itself.
        TvkMemBitmap again;
        FillRandomly(again, 37, 9, kRGBA16);
        TvkMemBitmap sharing(again);
        again.ApplyPhotometricCorrection(sharing, false, t);
        EXPECT_EQ(ReadPixels(again), ReadPixels(separate)) << RouteName(route);
        ExpectIdle(again);
        ExpectIdle(sharing);
    }
}

// The refusal has to come before the target is resized or reformatted, which is why size, format
// and pixels are all checked. It needs keepOwnFormat true: otherwise the target would take over
// the source's format and the counts could not differ.
TEST(MemBitmapPhotometric, DifferentChannelCountsLeaveTheBitmapAsItWas)
{
    TvkMemBitmap source, bitmap;
    FillRandomly(source, 8, 4, kRGB16);
    const auto before = FillRandomly(bitmap, 3, 2, kRGBA8, 9);
    EXPECT_EQ(MessageOf([&] { bitmap.ApplyPhotometricCorrection(source, true, SomeCorrection()); }),
              "通道数应该是相同的!");
    EXPECT_EQ(bitmap.GetWidth(), 3);
    EXPECT_EQ(bitmap.GetHeight(), 2);
    EXPECT_EQ(bitmap.GetPixelFormat(), kRGBA8);
    EXPECT_EQ(ReadPixels(bitmap), before);
    ExpectIdle(bitmap);
    ExpectIdle(source);
}

// Only the target is tiled here, and the refusal must leave neither bitmap in use.
TEST(MemBitmapPhotometric, TiledBitmapsAreRefused)
{
    TvkMemBitmap source, bitmap;
    FillRandomly(source, 8, 4, kRGB8);
    bitmap.SetTileWidth(4);
    EXPECT_EQ(MessageOf([&] { bitmap.ApplyPhotometricCorrection(source, false, SomeCorrection()); }), "位图是平铺");
    ExpectIdle(bitmap);
    ExpectIdle(source);
}

// The untyped pointer must be the address of a std::vector<int>, as passed to SetPercentCallback.
void RecordPercent(void* percents, TvkMultiLevelProgress*, int percent)
{
    static_cast<std::vector<int>*>(percents)->push_back(percent);
}

// With 4 rows each step is worth 25 percent. A step is taken before its row, so the first one
// reports 0 and the 100 comes only from closing the level.
TEST(MemBitmapPhotometric, StepsBeforeEachRow)
{
    TvkMemBitmap source, bitmap;
    FillRandomly(source, 5, 4, kRGB8);
    CountedProgress counted;
    std::vector<int> percents;
    counted.progress->SetPercentCallback(&RecordPercent, &percents);
    // The bitmap holds a plain pointer to a progress object owned by this scope, so it is replaced
    // or cleared before that object goes away.
    bitmap.m_Progress = counted.progress.get();
    bitmap.ApplyPhotometricCorrection(source, false, SomeCorrection());
    // Each step reports where the previous one ended; closing the level reports the end.
    EXPECT_EQ(percents, (std::vector<int>{0, 25, 50, 75, 100}));
    EXPECT_EQ(counted.Steps(), 4);
    // A depth of 1 means that the level opened by the correction has been closed again.
    EXPECT_EQ(counted.Depth(), 1u);

    // No rows: nothing is stepped, but the level opens and closes.
    for (const auto& [width, height] : {std::pair{0, 3}, std::pair{4, 0}})
    {
        TvkMemBitmap empty;
        empty.SetSizeAndFormat(width, height, kRGB8, false);
        CountedProgress none;
        bitmap.m_Progress = none.progress.get();
        bitmap.ApplyPhotometricCorrection(empty, false, SomeCorrection());
        // Even without rows the target takes over the size of the source, here replacing the size
        // left by the previous correction.
        EXPECT_EQ(bitmap.GetWidth(), width);
        EXPECT_EQ(bitmap.GetHeight(), height);
        EXPECT_EQ(none.Steps(), 0);
        EXPECT_EQ(none.Depth(), 1u);
        ExpectIdle(bitmap);
    }
    bitmap.m_Progress = nullptr;
}

// Checks for each row that an abort leaves the rows before it corrected and the others as they
// were, both into a separate bitmap and in place.
TEST(MemBitmapPhotometric, CancellingKeepsTheRowsDone)
{
    const TvkPhotometricTransform t = SomeCorrection();
    const int width = 6, height = 5;
    TvkMemBitmap source;
    const auto pixels = FillRandomly(source, width, height, kRGB8);
    const auto corrected = ExpectedRows(pixels, width, height, kRGB8, kRGB8, t);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int k = 0; k < height; ++k)
        for (bool inPlace : {false, true})
        {
            SCOPED_TRACE("cancel before row " + std::to_string(k) + (inPlace ? ", in place" : ""));
            // ExpectedRows uses the plain line function, so the plain route is fixed here to allow
            // comparison byte for byte.
            RouteScope plain(Route::Plain);
            TvkMemBitmap bitmap;
            const auto before = FillRandomly(bitmap, width, height, kRGB8, inPlace ? 7 : 3);
            CountedProgress counted;
            // Steps come before rows, so aborting at step k + 1 leaves exactly k rows done; with k
            // = 0 nothing has been written.
            counted.abortAt = k + 1;
            bitmap.m_Progress = counted.progress.get();
            EXPECT_THROW(bitmap.ApplyPhotometricCorrection(inPlace ? bitmap : source, false, t), TvkAbort);
            // Cleared because counted is destroyed before bitmap, which was declared earlier.
            bitmap.m_Progress = nullptr;
            ExpectIdle(bitmap);
            ExpectIdle(source);
            EXPECT_EQ(counted.Depth(), 1u);
            const auto after = ReadPixels(bitmap);
            // In place the corrected rows come from the bitmap's own former pixels, otherwise from
            // source. The conditional yields a temporary vector in both cases, and binding it to
            // the reference keeps it alive until the end of the iteration.
            const auto& expectedDone = inPlace ? ExpectedRows(before, width, height, kRGB8, kRGB8, t) : corrected;
            // A row takes 6 * 3 = 18 bytes, so with k = 2 the first 36 bytes must be corrected and
            // the rest still equal to before.
            const std::size_t done = k * rowBytes;
            EXPECT_TRUE(std::equal(after.begin(), after.begin() + done, expectedDone.begin()));
            EXPECT_TRUE(std::equal(after.begin() + done, after.end(), before.begin() + done));
        }
}

// The factor of every pixel of a large image is the table read at its squared distance
// from the centre, formed by additions along rows and columns.
TEST(MemBitmapPhotometric, VignettingFollowsTheSquaredRadiusAcrossALargeImage)
{
    const int side = 2000;
    TvkPhotometricTransform t;
    // Two entries make the factor linear in the squared radius: 1 at the centre, 1.5 where the
    // squared radius is half of radiusScale squared, and 2 from radiusScale outwards. The far
    // corners lie beyond that, so the clamping at the table's end is covered too.
    t.vignetting = Table({1.0f, 2.0f});
    t.centerX = 1100.25f;
    t.centerY = 870.5f;
    t.radiusScale = 1300.0f;
    TvkMemBitmap source;
    source.SetSizeAndFormat(side, side, kMono32F, false);
    // With every source sample at 1, the corrected pixel is the vignetting factor itself.
    const std::vector<float> ones(side, 1.0f);
    VisitRows(source, true, [&](int y, std::size_t) { source.WriteLine(y, ones.data()); });
    for (Route route : kRoutes)
    {
        RouteScope routeScope(route);
        TvkMemBitmap bitmap;
        bitmap.ApplyPhotometricCorrection(source, false, t);
        std::vector<float> row(side);
        // Keeps only the largest deviation, so that one check stands for 4 million pixels.
        double worst = 0;
        VisitRows(bitmap, false, [&](int y, std::size_t) {
            bitmap.ReadLine(y, row.data());
            const double dy = y + 0.5 - t.centerY;
            for (int x = 0; x < side; ++x)
            {
                const double dx = x + 0.5 - t.centerX;
                // Computed directly in double for each pixel, so rounding that builds up over up
                // to 2000 single precision additions would show as a deviation.
                const double expected = 1 + std::min(1.0, (dx * dx + dy * dy) / (1300.0 * 1300.0));
                worst = std::max(worst, std::abs(row[x] - expected));
            }
        });
        EXPECT_LT(worst, 1e-4) << RouteName(route);
    }
}
}
