// The vignetting factors of the SSE2 photometric members, four pixels at a time, against the
// plain route's one at a time, on planes and rows that end at an unmapped page.
#include "FakeWarpSampling.h"
#include "GuardedPage.h"
#include "TvkWarpRowMembers.h"
#include "WarpRowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace warptest;

// count floats flush against the page's upper guard.
float* PlaneAtEnd(const GuardedPage& page, int count, float first, float step)
{
    // A code path that reads four floats at once past the last entry of the plane touches the
    // guard and faults, instead of quietly picking up stray memory.
    auto* plane = reinterpret_cast<float*>(page.Place(sizeof(float) * count, true));
    for (int i = 0; i < count; ++i)
        plane[i] = first + step * static_cast<float>(i);
    return plane;
}

TEST(WarpRowVignetting, FourAtATimeEqualsOneAtATime)
{
    GuardedPage xPage, yPage, rowPage;
    ASSERT_TRUE(xPage.IsMapped() && yPage.IsMapped() && rowPage.IsMapped());
    TvkPhotometricTransform transform;
    transform.vignetting = RisingCurve(1024, 1.0f, 0.25f);
    transform.centerX = 3.7f;
    transform.centerY = 2.2f;
    // The same transform and the same 0.013 go to the photometric members below, so the factors
    // compared singly and the rendered rows rest on one correction.
    const warprow::Correction correction(transform, 0.013f);
    const warprow::FormTable plainForm = warprow::BuildForm<warprow::PlainForm, FakeSampling>();
    const warprow::FormTable sse2Form = warprow::BuildForm<warprow::Sse2Form, FakeSampling>();
    LeveledStrip strip;
    TvkInterpolator interpolator;
    const TvkPixelFormat rgb32{3, vkpf32BitFloat};
    // Counts 1 to 9 take in rows shorter than a group of four, whole groups at 4 and 8, and
    // leftovers of one to three pixels.
    for (int count = 1; count <= 9; ++count)
        for (int start = 0; start < 4; ++start)
        {
            // The row ends at the guard whatever start is, so start changes the values and not the
            // address: with count 5 and start 2 the plane holds 7 floats and xs[0] is -1.3 + 2 *
            // 2.9 = 4.5.
            const float* xs = PlaneAtEnd(xPage, start + count, -1.3f, 2.9f) + start;
            const float* ys = PlaneAtEnd(yPage, start + count, 7.1f, -1.7f) + start;
            warprow::VignettingGroups groups(correction, xs, ys, count);
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(groups.FactorOf(i), correction.VignettingFactor(xs[i], ys[i]))
                    << "count " << count << " start " << start << " pixel " << i;

            std::vector<std::uint8_t> rows[2];
            const warprow::FormTable* forms[2] = {&plainForm, &sse2Form};
            for (int f = 0; f < 2; ++f)
            {
                std::uint8_t* row = rowPage.Place(static_cast<std::size_t>(12 * count), true);
                FakeSampling::Clear();
                (*forms[f])[0][4].photometric(count, xs, ys, true, kLabelledFormats[0], rgb32, strip.pyramid, row,
                                              interpolator, 1.0f, false, &transform, 0.013f, nullptr,
                                              strip.levelScales.data());
                // Both forms write to the same place in the page, so the bytes are copied out
                // before the next form overwrites them.
                rows[f].assign(row, row + 12 * count);
            }
            EXPECT_EQ(rows[0], rows[1]) << "count " << count << " start " << start;
        }
}
}
