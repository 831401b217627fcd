// Strips of the rowA shots rendered by the warper: their pixels against bilinear source values, the block-averaged route for large images, and the plain and SSE2 kernels.
#include "BitmapTestSupport.h"
#include "CornerTestSupport.h"
#include "RowACornerSupport.h"
#include "TbqSimdSwitch.h"
#include "TvkPointMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace
{
// The equirectangular description that strip i was rendered with.
TvkWarpImageParams StripDescription(TacpImageCornerFinder& finder, int strip)
{
    const TvkMemBitmap& bitmap = finder.GetStrip(strip);
    TvkWarpImageParams description =
        cornertest::Description(vkwpEquirectangular, 0, bitmap.GetWidth(), bitmap.GetHeight());
    // Width over scale gives the angle: 900 pixels at 15 pixels per degree span 60 degrees.
    description.hfov = bitmap.GetWidth() / finder.GetStripPixelsPerDegree();
    description.pitch = finder.GetStripPitch(strip);
    return description;
}

// The bilinear value of channel c at continuous position (x, y) (pixel centres at +0.5), or a
// negative value where the four pixels are not all inside the bitmap; slope receives the
// largest step between neighbours of the four.
double Bilinear(TvkMemBitmap& bitmap, double x, double y, int c, double& slope)
{
    // Moves pixel centres to whole numbers: x = 10.5 gives u = 10 and column 10 alone, x = 11
    // gives u = 10.5 and an even mix of columns 10 and 11.
    const double u = x - 0.5;
    const double v = y - 0.5;
    // Rounding has to go down, not towards zero: x = 0.2 gives u = -0.3 and x0 = -1, which is
    // refused below, where a plain cast would give column 0.
    const int x0 = static_cast<int>(std::floor(u));
    const int y0 = static_cast<int>(std::floor(v));
    // Leaves before any pixel is read, with slope untouched. The centre of the last column is
    // refused too, since it has no right neighbour.
    if (x0 < 0 || y0 < 0 || x0 + 1 >= bitmap.GetWidth() || y0 + 1 >= bitmap.GetHeight())
        return -1;
    const double fx = u - x0;
    const double fy = v - y0;
    const int channels = bitmap.GetPixelFormat().NumChannels();
    const auto at = [&](int px, int py) { return static_cast<double>(bitmap.GetLine(py)[px * channels + c]); };
    slope = std::max({std::fabs(at(x0 + 1, y0) - at(x0, y0)), std::fabs(at(x0 + 1, y0 + 1) - at(x0, y0 + 1)),
                      std::fabs(at(x0, y0 + 1) - at(x0, y0)), std::fabs(at(x0 + 1, y0 + 1) - at(x0 + 1, y0))});
    const double top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
    const double bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

// Sets the "DisableSIMD" switch for its lifetime.
class SimdSwitch
{
public:
    // The old state is taken in the initialiser, before the body changes the switch, so the
    // destructor can put it back even when an assertion leaves the test early.
    explicit SimdSwitch(bool disabled) : m_Before(IsSSE2Disabled()) { SetSSE2Disabled(disabled); }
    ~SimdSwitch() { SetSSE2Disabled(m_Before); }
    // A copy would restore the switch a second time, at the end of its own life.
    SimdSwitch(const SimdSwitch&) = delete;
    SimdSwitch& operator=(const SimdSwitch&) = delete;

private:
    bool m_Before;
};

// Takes one byte per channel and walks both bitmaps by the size of a, so b must have the same size
// and format; the caller asserts the sizes first.
double MeanAbsoluteDifference(TvkMemBitmap& a, TvkMemBitmap& b)
{
    double sum = 0;
    const int bytes = a.GetWidth() * a.GetPixelFormat().NumChannels();
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int i = 0; i < bytes; ++i)
            sum += std::abs(a.GetLine(y)[i] - b.GetLine(y)[i]);
    return sum / (static_cast<double>(bytes) * a.GetHeight());
}
}

TEST(RowAStrips, StripPixelsAreBilinearSourceValues)
{
    const rowa::Shot shot = rowa::ReadTruth().at(0);
    TvkMemBitmap source = rowa::LoadShot(shot);
    // The loops below index the strip's bytes as c * 3 + channel.
    ASSERT_EQ(source.GetPixelFormat().NumChannels(), 3);
    // The shot need not have been taken with these lenses: the strips and the expected positions
    // use the same description, so only the agreement of the two mappings counts.
    for (TvkWarpProjection lens : {vkwpRectilinear, vkwpCircularFisheye, vkwpFullFrameFisheye})
    {
        TvkWarpImageParams description = rowa::FinderDescription(shot);
        description.projection = lens;
        TacpImageCornerFinder finder(source, description);
        // The expected values are bilinear samples of the unreduced source, so the reduction of
        // 1.7 has to stay off the block-averaged route.
        finder.GenerateStrips(15, 16, 1.7);
        ASSERT_GE(finder.GetStripCount(), 2) << "lens " << lens;
        source.BeginRead();
        int compared = 0;
        for (int strip = 0; strip < finder.GetStripCount(); ++strip)
        {
            TvkMemBitmap& bitmap = finder.GetStrip(strip);
            const TvkWarpImageParams stripDescription = StripDescription(finder, strip);
            bitmap.BeginRead();
            for (int r = 0; r < bitmap.GetHeight(); r += 5)
                for (int c = 0; c < bitmap.GetWidth(); c += 7)
                {
                    double x = 0;
                    double y = 0;
                    ASSERT_TRUE(MapPoint(stripDescription, description, c + 0.5, r + 0.5, x, y));
                    for (int channel = 0; channel < 3; ++channel)
                    {
                        // Sets the tolerance: a position error matters more where neighbours
                        // differ more. For a step of 200 levels, 1 + 0.015 * 200 allows a
                        // difference of 4.
                        double slope = 0;
                        const double expected = Bilinear(source, x, y, channel, slope);
                        // Byte values are never negative, so a negative result can only mean that
                        // the four pixels were not all inside the source.
                        if (expected < 0)
                            continue;
                        // The warper interpolates source positions between grid nodes 8
                        // pixels apart, within 0.01 pixel of the exact ones.
                        ASSERT_NEAR(bitmap.GetLine(r)[c * 3 + channel], expected, 1.0 + 0.015 * slope)
                            << "lens " << lens << " strip " << strip << " at " << c << ", " << r;
                        ++compared;
                    }
                }
            bitmap.EndRead();
        }
        source.EndRead();
        // Skipped positions fail nothing, so this makes sure that enough were really compared.
        EXPECT_GT(compared, 10000) << "lens " << lens;
    }
}

// A shot three times larger than its pixel budget is block-averaged first; its strips keep
// the scale of the whole reduction and show what the original shot shows at that scale.
TEST(RowAStrips, LargeImagesAreBlockAveragedAtTheSameStripScale)
{
    if (!ToolExists("convert"))
        GTEST_SKIP() << "convert is not installed (scripts/install-deps.sh installs imagemagick)";
    const rowa::Shot shot = rowa::ReadTruth().at(0);
    const TemporaryFolder folder;
    ASSERT_EQ(RunTool({"convert", rowa::kRowA + shot.file, "-resize", "300%", folder.Native("large.tif")}), 0);
    TvkMemBitmap large;
    large.LoadFromFile(folder.Path("large.tif"), true);
    ASSERT_EQ(large.GetWidth(), 3600);
    TvkWarpImageParams largeDescription = rowa::FinderDescription(shot);
    largeDescription.Rescale(3600, 2700);
    const TacpGenerator generator;
    // The budget counts pixels while the reduction applies to each side, hence the root: four
    // times the budget gives a reduction of 2.
    const double reduction = std::sqrt(3600.0 * 2700 / generator.GetPixelBudget(shot.hfov));
    ASSERT_GT(reduction, 2.3);
    TacpImageCornerFinder largeFinder(large, largeDescription);
    largeFinder.GenerateStrips(generator.m_MaxStripAngle, 0, reduction);
    EXPECT_NEAR(largeFinder.GetStripPixelsPerDegree(), largeFinder.GetSourcePixelsPerDegree() / reduction, 1e-9);

    TacpImageCornerFinder original(rowa::LoadShot(shot), rowa::FinderDescription(shot));
    // The original has a third of the large image's pixels per degree, so a third of the reduction
    // gives strips of equal scale. With a reduction of 2.7, the large image's scale over 2.7
    // equals a third of it over 0.9.
    original.GenerateStrips(generator.m_MaxStripAngle, 0, reduction / 3);
    ASSERT_EQ(largeFinder.GetStripCount(), original.GetStripCount());
    for (int strip = 0; strip < original.GetStripCount(); ++strip)
    {
        TvkMemBitmap& a = largeFinder.GetStrip(strip);
        TvkMemBitmap& b = original.GetStrip(strip);
        ASSERT_EQ(a.GetWidth(), b.GetWidth());
        ASSERT_EQ(a.GetHeight(), b.GetHeight());
        a.BeginRead();
        b.BeginRead();
        // A mean over the strip tolerates single pixels that differ through the enlargement and
        // averaging, yet a shifted or wrongly scaled strip would raise it.
        EXPECT_LT(MeanAbsoluteDifference(a, b), 3.0) << "strip " << strip;
        a.EndRead();
        b.EndRead();
    }
}

TEST(RowAStrips, PlainAndSse2KernelsFindTheSameCorners)
{
    const std::vector<rowa::Shot> shots{rowa::ReadTruth().at(0)};
    const std::vector<TvkMemBitmap> bitmaps{rowa::LoadShot(shots[0])};
    const TacpGenerator generator;
    std::set<std::tuple<int, int, int>> routes[2];
    for (const bool disabled : {false, true})
    {
        // Declared before the run, so the switch holds until the run is destroyed and is restored
        // before the next pass.
        const SimdSwitch simd(disabled);
        rowa::CornerRun run(generator, bitmaps, shots);
        run.Find(1);
        // The flag serves as index: routes[0] holds the corners found with SSE2 allowed, routes[1]
        // those of the plain kernels.
        for (const auto& corner : run.finders[0]->GetCornerList())
            routes[disabled].emplace(corner->strip, corner->stripX, corner->stripY);
    }
    ASSERT_GT(routes[0].size(), 200u);
    std::size_t common = 0;
    for (const auto& corner : routes[1])
        common += routes[0].count(corner);
    // Both directions are needed: if one route found 1000 corners and the other only 300 of them,
    // the 300 in common would pass against the smaller set but not against the larger.
    EXPECT_GE(common, 0.95 * routes[0].size());
    EXPECT_GE(common, 0.95 * routes[1].size());
}

// Cancellation at every progress step of both pools' jobs (strips, corners, matching) on small
// copies of two shots: the abort passes with no level left open and no bitmap leaked.
TEST(RowAStrips, CancellingThePoolsAtAnyStepLeavesNoLevelOpen)
{
    const std::vector<rowa::Shot> shots{rowa::ReadTruth().at(0), rowa::ReadTruth().at(1)};
    std::vector<TvkMemBitmap> bitmaps;
    for (const rowa::Shot& shot : shots)
    {
        TvkMemBitmap full = rowa::LoadShot(shot);
        bitmaps.emplace_back();
        // A quarter of each side, because the whole job is repeated for every step it reports.
        bitmaps.back().ScaleFrom(0.25f, full, false);
    }
    TacpGenerator generator;
    // Through the block-averaging route as well.
    generator.m_ScaleFactor = 2.5;
    generator.m_DescriptorRadius = 8;
    const auto finish = [&](rowa::CornerRun& run, bool matching, TvkMultiLevelProgress* progress) {
        if (!matching)
            return run.Find(1, progress);
        // Finding runs without the progress object here, so the steps counted and aborted belong
        // to the matcher alone.
        run.Find(1);
        run.MakeEntries();
        run.Match(1, progress);
    };
    for (const bool matching : {false, true})
    {
        // A first run without an abort set counts the steps; the loop below then aborts at each of
        // them in turn.
        int steps = 0;
        {
            rowa::CornerRun run(generator, bitmaps, shots);
            run.inCallingThread = true;
            bitmaptest::CountedProgress progress;
            finish(run, matching, progress.progress.get());
            steps = progress.Steps();
            if (matching)
            {
                ASSERT_GT(run.entries.size(), 20u);
            }
        }
        // Too few steps would leave the loop below with little or nothing to test.
        ASSERT_GT(steps, matching ? 1 : 3);
        for (int abortAt = 1; abortAt <= steps; ++abortAt)
        {
            // Each abort gets new finders and a new progress object, so nothing half done by the
            // previous one carries over.
            rowa::CornerRun run(generator, bitmaps, shots);
            run.inCallingThread = true;
            bitmaptest::CountedProgress progress;
            progress.abortAt = abortAt;
            EXPECT_THROW(finish(run, matching, progress.progress.get()), TvkAbort)
                << (matching ? "matching" : "finding") << " at step " << abortAt;
            // Levels opened by the jobs must have been closed while TvkAbort unwound, which leaves
            // a depth of 1.
            EXPECT_EQ(progress.Depth(), 1u) << (matching ? "matching" : "finding") << " at step " << abortAt;
        }
    }
}
