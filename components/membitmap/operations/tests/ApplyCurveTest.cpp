// Tone curves and their gamma table: the documented cases, numpy float32 models and the in-place form.
#include "BitmapOpsOracle.h"
#include "BitmapFromSamples.h"
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"
#include "TvkGammaTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace
{
using namespace bitmaptest;
using namespace linetest;

// One row of the table below: a single source pixel, the arguments of ApplyCurve and the pixel it
// must produce. A NaN in expected demands a NaN in the result.
struct CurveCase
{
    const char* name;
    TvkPixelFormat from;
    std::vector<double> source; // one pixel, in the source's own scale
    TvkPixelFormat to;
    double gamma; // 0: no table
    // Table entry count, read only when gamma is not 0.
    std::int32_t count;
    float factor;
    bool exponentialFirst, logarithmLast;
    std::vector<double> expected; // the result pixel, in the target's own scale
};

TEST(ApplyCurve, DocumentedCases)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Expected values follow from the normalised samples. In "premultiplied", alpha 51 / 255 is
    // 0.2, so red 1 becomes 0.2 and green 0.4 becomes 0.08. In "grey spreads", 1 * 0.5 is 127.5 in
    // 8 bits and rounds to 128. In "exp floor", exp(-40) is about 4e-18 and must come out as 0.
    const CurveCase cases[] = {
        // Both flags: a plain copy, so neither exp nor ln touches the samples.
        {"copy with both flags", kRGB32F, {-2, 0, nan}, kRGB32F, 0, 0, 1.0f, true, true, {-2, 0, nan}},
        {"identity table ignored", kRGB16, {1, 2, 65535}, kRGB16, 1.0, 4096, 1.0f, false, false, {1, 2, 65535}},
        {"premultiplied", kRGBA8, {255, 102, 0, 51}, kRGB32F, 0, 0, 1.0f, false, false, {0.2, 0.4f * 0.2f, 0}},
        {"opaque alpha 8", kRGB8, {1, 2, 3}, kRGBA8, 0, 0, 2.0f, false, false, {2, 4, 6, 255}},
        {"opaque alpha 16", kRGB8, {0, 0, 0}, kRGBA16, 0, 0, 2.0f, false, false, {0, 0, 0, 65535}},
        {"opaque alpha float", kGrey8, {0}, kRGBA32F, 0, 0, 2.0f, false, false, {0, 0, 0, 1}},
        {"logarithm of 0", kRGB8, {0, 255, 0}, kRGB32F, 0, 0, 1.0f, false, true, {std::log(1e-15f), 0, std::log(1e-15f)}},
        {"8-bit saturates", kRGB32F, {0.9, 2, nan}, kRGB8, 0, 0, 1.5f, false, false, {255, 255, 0}},
        {"table saturates", kRGB16, {65535, 30000, 0}, kRGB8, 0.5, 256, 4.0f, false, false, {255, 255, 0}},
        {"grey into colour", kGreyA16, {65535, 0}, kRGB8, 0, 0, 0.5f, false, false, {0, 0, 0}},
        {"grey spreads", kGrey16, {65535}, kRGBA8, 0, 0, 0.5f, false, false, {128, 128, 128, 255}},
        {"exp floor", kRGB32F, {-40, 0, 1}, kRGB32F, 0, 0, 1.0f, true, false, {0, 1, std::exp(1.0f)}},
        {"NaN looks up entry 0", kRGB32F, {nan, 1, 0}, kRGB32F, 2.0, 3, 1.0f, false, false, {0, 1, 0}},
    };
    for (const CurveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TvkMemBitmap source = BitmapFromSamples(c.from, 1, 1, c.source);
        TvkMemBitmap target;
        // The target starts at a size other than the source's 1 x 1, so the case also shows that
        // ApplyCurve resizes it while keeping its pixel format.
        target.SetSizeAndFormat(4, 3, c.to, false);
        // Stays empty for gamma 0, which makes the call below pass a null table.
        std::optional<TvkGammaTable> table;
        if (c.gamma != 0)
            table.emplace(c.gamma, c.count);
        target.ApplyCurve(source, table ? &*table : nullptr, c.factor, c.exponentialFirst, c.logarithmLast);
        ASSERT_EQ(target.GetWidth(), 1);
        ASSERT_EQ(target.GetPixelFormat(), c.to);
        const auto result = Unpack(c.to, ReadPixels(target));
        // Fatal on a mismatch, because the loop below indexes both vectors with the same i.
        ASSERT_EQ(result.size(), c.expected.size());
        for (std::size_t i = 0; i < result.size(); ++i)
            if (std::isnan(c.expected[i]))
                EXPECT_TRUE(std::isnan(result[i])) << "sample " << i;
            else
                EXPECT_NEAR(result[i], c.expected[i], 1e-6) << "sample " << i;
        ExpectIdle(source);
        ExpectIdle(target);
    }
}

// Pins the layout of the table: its count, its scale, one extra entry at the end, and which counts
// are refused.
TEST(ApplyCurve, GammaTableShape)
{
    const TvkGammaTable table(2.0, 3);
    EXPECT_EQ(table.GetCount(), 3);
    // The scale is count - 1: it maps an input of 1 to the last regular entry, index 2.
    EXPECT_EQ(table.GetScale(), 2.0f);
    // Reads count + 1 values. The inputs 0, 0.5 and 1 squared give 0, 0.25 and 1, and the fourth
    // value repeats the last.
    EXPECT_EQ(std::vector<float>(table.GetValues(), table.GetValues() + 4), (std::vector<float>{0, 0.25f, 1, 1}));
    // At gamma 1 a count of 0 is accepted and becomes 2, while at gamma 2.2 the counts 1, 0 and -5
    // must each raise an error.
    EXPECT_EQ(TvkGammaTable(1.0, 0).GetCount(), 2);
    EXPECT_EQ(TvkGammaTable(1.0, 700).GetCount(), 700);
    for (std::int32_t count : {1, 0, -5})
        EXPECT_NE(MessageOf([&] { TvkGammaTable(2.2, count); }), "") << count;
}

// Gathers the gamma table and six conversions, inputs together with results, in one dump. Nothing
// is compared until the Check at the end hands it to the script.
TEST(ApplyCurve, AgreesWithNumpy)
{
    // Skipping returns from the test body, so this stands before any work is done.
    ORVEX_NEED_SCIPY();
    opsoracle::Dump dump;
    const TvkGammaTable table(1 / 2.2, 500);
    TvkMemBitmap entries;
    // The table travels as a one-row float bitmap of 501 pixels, since the extra last entry is to
    // be compared too.
    entries.SetSizeAndFormat(table.GetCount() + 1, 1, kMono32F, false);
    VisitRows(entries, true, [&](int y, std::size_t) { entries.WriteLine(y, table.GetValues()); });
    dump.Record(opsoracle::Kind::GammaTable, {1 / 2.2, 500}, {&entries});

    const struct
    {
        TvkPixelFormat from, to;
        float factor;
        bool exponentialFirst, logarithmLast, withTable;
    } cases[] = {
        {kRGBA16, kRGB32F, 1.3f, false, false, true}, {kRGBA8, kRGBA8, 0.8f, false, true, true},
        {kRGB32F, kRGB16, 1.0f, true, false, true},   {kGreyA8, kRGBA32F, 1.0f, true, true, false},
        {kRGB16, kMono32F, 0.5f, false, true, true},  {kRGBA32F, kRGB8, 2.0f, false, false, false},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        TvkMemBitmap source, target;
        // The last argument changes with each case, running from 40 to 45.
        FillRandomly(source, 37, 11, c.from, 40 + index++);
        // Only the format matters here; ApplyCurve replaces the 1 x 1 size.
        target.SetSizeAndFormat(1, 1, c.to, false);
        target.ApplyCurve(source, c.withTable ? &table : nullptr, c.factor, c.exponentialFirst, c.logarithmLast);
        // A case without a table is recorded as gamma 1 and count 0. The order of the parameters
        // is part of what the script reads, so both must change together.
        dump.Record(opsoracle::Kind::Curve,
                    {c.withTable ? 1 / 2.2 : 1.0, c.withTable ? 500.0 : 0.0, c.factor, double(c.exponentialFirst),
                     double(c.logarithmLast)},
                    {&source, &target});
    }
    dump.Check("curve");
}

// Runs the same curve once into a separate target and once with a copy of the target as source.
// Both results must match byte for byte.
TEST(ApplyCurve, InPlaceEqualsSeparate)
{
    const TvkGammaTable table(0.45, 300);
    for (const TvkPixelFormat& format : {kRGBA16, kRGB8, kMono32F})
    {
        SCOPED_TRACE(FormatName(format));
        TvkMemBitmap source, separate, inPlace;
        FillRandomly(source, 23, 7, format, 3);
        separate.SetSizeAndFormat(1, 1, format, false);
        separate.ApplyCurve(source, &table, 1.1f, false, false);
        // Filled with the same arguments as source; the final comparison depends on both starting
        // from equal pixels.
        FillRandomly(inPlace, 23, 7, format, 3);
        // Copied after the fill and before the curve, so it presents the original pixels as source
        // while inPlace is being written.
        TvkMemBitmap sharing(inPlace);
        inPlace.ApplyCurve(sharing, &table, 1.1f, false, false);
        EXPECT_EQ(ReadPixels(inPlace), ReadPixels(separate));
        ExpectIdle(inPlace);
        ExpectIdle(sharing);
    }
}
}
