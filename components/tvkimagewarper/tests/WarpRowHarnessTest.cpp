// Every warp row member over a sampler of the test's own: both routes store the same bytes,
// sample the same positions, check the same budgets and leave the cursor alike.
#include "FakeWarpSampling.h"
#include "TvkWarpRowMembers.h"
#include "WarpRowTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
using namespace warptest;
using warprow::FormTable;

// What one call of a member left behind.
struct RowResult
{
    // Holds the whole buffer Run allocated, including the zeroed byte ahead of the first pixel, so
    // pixel i begins at 1 + i times the pixel size.
    std::vector<std::uint8_t> bytes;
    // Kept in call order, so two routes that sample the same positions in a different order
    // compare unequal.
    std::vector<FakeSampling::SampleCall> samples;
    std::vector<const TvkMemBitmap*> budgets;
    // Cursor and pixelsLeft come from Run's own copy of the level map. When the input has levels
    // off the member gets no map, so they keep their values from StartRow.
    std::size_t cursor = 0;
    int pixelsLeft = 0;

    bool operator==(const RowResult& other) const
    {
        // Equality without tolerance: both forms sample through the same FakeSampling, so a
        // difference comes from the row code and not from the sampler.
        return bytes == other.bytes && samples == other.samples && budgets == other.budgets &&
               cursor == other.cursor && pixelsLeft == other.pixelsLeft;
    }
};

struct RowInput
{
    int count = 0;
    int start = 0;
    bool levels = false;
    bool skipUncovered = false;
    TvkPixelFormat sourceFormat, destinationFormat;
    const TvkPhotometricTransform* transform = nullptr;

    std::string Describe() const
    {
        std::ostringstream text;
        text << "count " << count << " start " << start << " levels " << levels << " skip " << skipUncovered
             << " source {" << sourceFormat.NumChannels() << ", " << static_cast<int>(sourceFormat.DataType())
             << "} destination {" << destinationFormat.NumChannels() << ", "
             << static_cast<int>(destinationFormat.DataType()) << "}";
        return text.str();
    }
};

// Source planes with positions that show no source (1e10) and NaN among them.
std::vector<float> PlaneWithGaps(const float* row, bool isX)
{
    // The 1e10 gaps go into X alone, at columns 4, 15, 26 and so on, while NaN goes into both
    // planes at the same columns 6, 19, 32. One look at X is therefore enough to tell whether a
    // pixel has a source, which the expectations below rely on. A column that meets both
    // conditions ends up NaN, since that test runs last.
    std::vector<float> plane(row, row + LeveledStrip::kWidth);
    for (int c = 0; c < LeveledStrip::kWidth; ++c)
    {
        if (isX && c % 11 == 4)
            plane[c] = 1e10f;
        if (c % 13 == 6)
            plane[c] = std::numeric_limits<float>::quiet_NaN();
    }
    return plane;
}

class WarpRowHarness : public ::testing::Test
{
protected:
    // Row 1 is used here and in Run's StartRow; the planes and the level map must describe the
    // same row, or the levels would not belong to the positions.
    WarpRowHarness()
        : m_Xs(PlaneWithGaps(m_Strip.warper.RowX(1), true)), m_Ys(PlaneWithGaps(m_Strip.warper.RowY(1), false))
    {
    }

    // Runs photometric (or plain when transform is null) on a destination that starts one byte
    // into its buffer, so no pixel is aligned.
    template <class Member>
    RowResult Run(Member member, const RowInput& in)
    {
        // The recorded calls are shared by all runs, so they are emptied first; otherwise the
        // result would also hold the samples of the previous member.
        FakeSampling::Clear();
        // Each run steps a copy, so the two runs of a comparison start from the same cursor and
        // the fixture's map stays as it was.
        TvkWarpLevelMap map = m_Strip.levelMap;
        map.StartRow(1, in.start);
        const std::vector<std::uint8_t> coverage = CoverageRow(in.destinationFormat, in.count);
        std::vector<std::uint8_t> buffer(coverage.size() + 1);
        std::copy(coverage.begin(), coverage.end(), buffer.begin() + 1);
        // The planes move by the same start that StartRow received, so pixel 0 of the run is
        // column start in the planes and in the map.
        const float* xs = m_Xs.data() + in.start;
        const float* ys = m_Ys.data() + in.start;
        TvkWarpLevelMap* levelMap = in.levels ? &map : nullptr;
        // The two member types differ in their parameters: only the photometric one takes a
        // transform and the 0.01f after it. The branch has to be chosen at compile time, because
        // the call for the other type would not compile.
        if constexpr (std::is_same_v<Member, TvkWarpRowPhotometric>)
            member(in.count, xs, ys, in.skipUncovered, in.sourceFormat, in.destinationFormat, m_Strip.pyramid,
                   buffer.data() + 1, m_Interpolator, 1.5f, true, in.transform, 0.01f, levelMap,
                   m_Strip.levelScales.data());
        else
            member(in.count, xs, ys, in.skipUncovered, in.sourceFormat, in.destinationFormat, m_Strip.pyramid,
                   buffer.data() + 1, m_Interpolator, 1.5f, true, levelMap, m_Strip.levelScales.data());
        return {buffer, FakeSampling::samples, FakeSampling::budgets, map.GetCursor(), map.GetPixelsLeft()};
    }

    // Calls check for every pair of kinds, Any formats, count, start, level map and coverage flag.
    template <class Check>
    void ForEachInput(Check check)
    {
        // The loop over a runs through this list only for the last destination kind; the other
        // kinds take one pass with a = 0.
        const TvkPixelFormat anyDestinations[] = {
            {2, vkpf16BitInt}, {1, vkpf8BitInt}, {2, vkpf32BitFloat}, {4, static_cast<TvkPixelDataType>(5)}};
        // The counts sit around groups of four and around the budget interval of 32 pixels: 3, 4
        // and 5 lie on both sides of one group, 9 is two groups and one over, 33 reaches the
        // second budget check at pixel 32, and 70 reaches a third at pixel 64.
        const int counts[] = {0, 1, 3, 4, 5, 9, 33, 70};
        for (int s = 0; s < kPixelKindCount; ++s)
            for (int d = 0; d < kPixelKindCount; ++d)
                for (std::size_t a = 0; a < (d == kPixelKindCount - 1 ? std::size(anyDestinations) : 1); ++a)
                    for (int count : counts)
                        for (int start : {0, 3})
                            for (bool levels : {false, true})
                                for (bool skip : {false, true})
                                {
                                    RowInput in;
                                    in.count = count;
                                    in.start = start;
                                    in.levels = levels;
                                    in.skipUncovered = skip;
                                    in.sourceFormat = FormatOfKind(s, {2, vkpf8BitInt});
                                    in.destinationFormat = FormatOfKind(d, anyDestinations[a]);
                                    check(s, d, in);
                                }
    }

    // Must stay declared ahead of the planes: members are initialized in declaration order, and
    // the constructor fills m_Xs and m_Ys from m_Strip.
    LeveledStrip m_Strip;
    std::vector<float> m_Xs, m_Ys;
    TvkInterpolator m_Interpolator;
    const FormTable m_Plain = warprow::BuildForm<warprow::PlainForm, FakeSampling>();
    const FormTable m_Sse2 = warprow::BuildForm<warprow::Sse2Form, FakeSampling>();
};

TEST_F(WarpRowHarness, TheStripReachesSeveralLevels)
{
    // Guards the other tests: on a strip with a single level, the runs with levels on would hardly
    // exercise the change of bitmap, scale and radius.
    EXPECT_GE(m_Strip.levelMap.GetHighestLevel(), 2);
}

TEST_F(WarpRowHarness, PhotometricRoutesStoreTheSameBytes)
{
    const std::vector<NamedTransform> transforms = TransformCases();
    ForEachInput([&](int s, int d, RowInput in) {
        for (const NamedTransform& t : transforms)
        {
            // Points into the transforms vector, which outlives every run. The input is taken by
            // value so the pointer can be set for each transform.
            in.transform = &t.transform;
            const RowResult sse2 = Run(m_Sse2[s][d].photometric, in);
            const RowResult plain = Run(m_Plain[s][d].photometric, in);
            if (!(sse2 == plain))
            {
                ADD_FAILURE() << t.name << ", " << in.Describe();
                // Leaves only this input after its first difference; ForEachInput goes on with the
                // next one.
                return;
            }
        }
    });
}

// The tables of the transform hold NaN, which would show in every corrected pixel.
TEST_F(WarpRowHarness, NoCorrectionGivesThePlainTwin)
{
    const TvkPhotometricTransform identity = TransformCases().front().transform;
    // If the transform did need correction, the two members would rightly differ and the
    // comparison below would mean nothing.
    ASSERT_FALSE(identity.NeedsCorrection());
    ForEachInput([&](int s, int d, RowInput in) {
        in.transform = &identity;
        for (const FormTable* form : {&m_Plain, &m_Sse2})
        {
            const RowResult photometric = Run((*form)[s][d].photometric, in);
            const RowResult plain = Run((*form)[s][d].plain, in);
            if (!(photometric == plain))
            {
                ADD_FAILURE() << (form == &m_Plain ? "plain form, " : "SSE2 form, ") << in.Describe();
                return;
            }
        }
    });
}

// Pixel by pixel against the level map's own cursor: the sample positions, radii and
// bitmaps, which pixels are sampled, and where the budget is checked.
TEST_F(WarpRowHarness, PixelsFollowTheCursorAndTheCoverage)
{
    const TvkPhotometricTransform offset = TransformCases()[6].transform;
    // Four channels of one byte each, which the 4 * i in the pixel address below depends on.
    const TvkPixelFormat destination = kLabelledFormats[static_cast<int>(TvkPixelKind::RGBA8)];
    for (int start : {0, 1, 3})
        for (bool levels : {false, true})
            for (const FormTable* form : {&m_Plain, &m_Sse2})
            {
                RowInput in{70, start, levels, true, kLabelledFormats[0], destination, &offset};
                const RowResult result = Run((*form)[0][1].photometric, in);

                TvkWarpLevelMap map = m_Strip.levelMap;
                map.StartRow(1, start);
                std::vector<FakeSampling::SampleCall> samples;
                std::vector<const TvkMemBitmap*> budgets;
                for (int i = 0; i < in.count; ++i)
                {
                    // Steps for every pixel, even those that are not sampled, because the cursor
                    // follows the position in the row. Without a map each pixel uses level 0 with
                    // both factors 1.
                    const TvkWarpLevelCell cell = levels ? map.StepPixel() : TvkWarpLevelCell{1.0f, 1.0f, 0};
                    TvkMemBitmap* bitmap = &m_Strip.pyramid.GetLevel(cell.level);
                    const float scale = m_Strip.levelScales[cell.level];
                    const float x = m_Xs[start + i];
                    const bool covered = i % 5 == 2 || i % 5 == 4; // alpha 128 and 255
                    // NaN fails this comparison just as 1e10 does, so both kinds of gap are left
                    // out with one test.
                    if (covered && x < 1e10f)
                    {
                        // The inverse radius is built as the factor times 1.0f / 1.5f, not as one
                        // over the product, since floats are compared exactly and the other order
                        // can round differently.
                        samples.push_back({bitmap, x * scale, m_Ys[start + i] * scale, 1.5f * cell.radiusFactor,
                                           cell.inverseRadiusFactor * (1.0f / 1.5f)});
                    }
                    // Stands outside the coverage test: the budget is checked at pixels 0, 32 and
                    // 64 against the bitmap of that pixel's level, even if the pixel is skipped.
                    if (i % 32 == 0)
                        budgets.push_back(bitmap);
                    const std::uint8_t* pixel = result.bytes.data() + 1 + 4 * i;
                    if (!covered || !(x < 1e10f))
                    {
                        // The OR of the four bytes is zero only when each of them is, so covered
                        // pixels without a source must end up empty too.
                        EXPECT_EQ(pixel[0] | pixel[1] | pixel[2] | pixel[3], 0) << "pixel " << i;
                    }
                }
                EXPECT_EQ(result.samples.size(), samples.size());
                EXPECT_TRUE(result.samples == samples) << "start " << start << " levels " << levels;
                EXPECT_EQ(result.budgets, budgets);
                EXPECT_EQ(result.cursor, levels ? map.GetCursor() : m_Strip.levelMap.GetCursor());
            }
}

TEST_F(WarpRowHarness, CountsBelowOneTouchNothing)
{
    const TvkPhotometricTransform offset = TransformCases()[6].transform;
    for (int count : {0, -3})
        for (const FormTable* form : {&m_Plain, &m_Sse2})
            for (const bool photometric : {false, true})
            {
                RowInput in{count, 1, true, true, kLabelledFormats[0], kLabelledFormats[1], &offset};
                in.count = 0;
                // A run with count 0 supplies the reference bytes, so the buffer for -3 must match
                // that of an empty row.
                const std::vector<std::uint8_t> untouched = Run((*form)[0][1].plain, in).bytes;
                in.count = count;
                const RowResult result =
                    photometric ? Run((*form)[0][1].photometric, in) : Run((*form)[0][1].plain, in);
                EXPECT_EQ(result.bytes, untouched);
                EXPECT_TRUE(result.samples.empty());
                EXPECT_TRUE(result.budgets.empty());
                TvkWarpLevelMap map = m_Strip.levelMap;
                map.StartRow(1, 1);
                // Compared with a map that was started but never stepped, which shows that the
                // member took no pixel from it.
                EXPECT_EQ(result.cursor, map.GetCursor());
                EXPECT_EQ(result.pixelsLeft, map.GetPixelsLeft());
            }
}
}
