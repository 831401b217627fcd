// The warp driver: strip layout, progress shares, jobs sharing one coordinate pass, masks of
// the results, and the state every cancellation leaves.
#include "BitmapTestSupport.h"
#include "RecordingRowKernels.h"
#include "WarpTestPictures.h"
#include "WarpTestSupport.h"

#include "TvkInterpolator.h"
#include "TvkWarpDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
using namespace bitmaptest;
using namespace warptest;

TEST(WarpDriver, StripRowsCases)
{
    const struct
    {
        int width, step, rows;
    } cases[] = {{10000, 8, 25}, {1000, 1, 263}, {300000, 8, 9}, {20000, 8, 17}, {1, 8, 262145}, {50, 0, 5243},
                 {1, INT_MAX, INT_MAX}, {60, INT_MAX - 1, INT_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(WarpStripRows(c.width, c.step), c.rows) << c.width << " step " << c.step;
}

// The panorama rectangle {0, 0, width, height} of a 360-degree equirectangular panorama of
// fullWidth x fullWidth / 2, cut as callers cut it, and a job for each destination.
struct DriverSetup
{
    DriverSetup(int fullWidth, int width, int height, int count = 1)
    {
        panorama = Picture(vkwpEquirectangular, 360, fullWidth, fullWidth / 2);
        panorama.width = std::min<double>(panorama.width, width);
        panorama.height = std::min<double>(panorama.height, height);
        source = Picture(vkwpRectilinear, 90, 300, 200);
        source.pitch = 80; // looks up, so the top rows of the panorama show it
        TvkMemBitmap base;
        base.SetSizeAndFormat(300, 200, {3, vkpf8BitInt}, false);
        pyramid.SetBaseLevel(base);
        interpolator.SetKind(vkipBilinear, false);
        for (int j = 0; j < count; ++j)
        {
            TvkWarpJob job;
            job.sourcePyramid = &pyramid;
            job.interpolator = &interpolator;
            job.destination.SetSizeAndFormat(width, height, {4, vkpf8BitInt}, false);
            jobs.push_back(job);
        }
    }

    void ExpectAllIdle()
    {
        for (int k = 0; k < pyramid.NumLevels(); ++k)
            ExpectIdle(pyramid.GetLevel(k));
        for (const TvkWarpJob& job : jobs)
            ExpectIdle(job.destination);
    }

    TvkWarpImageParams panorama, source;
    TvkRectPyramid pyramid;
    TvkInterpolator interpolator;
    std::vector<TvkWarpJob> jobs;
};

std::vector<std::uint8_t> AlphaPlane(TvkMemBitmap& bitmap)
{
    const auto pixels = ReadPixels(bitmap);
    std::vector<std::uint8_t> alphas;
    for (std::size_t at = 3; at < pixels.size(); at += 4)
        alphas.push_back(pixels[at]);
    return alphas;
}

TEST(WarpDriver, NothingToDoTouchesNoProgress)
{
    RecordingKernels kernels;
    DriverSetup setup(400, 0, 10);
    RecordingProgress progress;
    WarpImages(&progress, setup.panorama, setup.source, 8, setup.jobs);
    std::vector<TvkWarpJob> none;
    WarpImages(&progress, setup.panorama, setup.source, 8, none);
    EXPECT_EQ(progress.pushes, 0);
    EXPECT_TRUE(KernelLog::calls.empty());
}

// The shares of a strip (coordinates to 21, jobs to 101) and of a job (coverage to 19, mask
// to 21, rows to 101), and one coordinate pass per strip whatever the number of jobs.
TEST(WarpDriver, ProgressSharesAndOneCoordinatePassPerStrip)
{
    RecordingKernels kernels;
    DriverSetup setup(20000, 20000, 40, 2); // strips of 17, 17 and 6 rows
    RecordingProgress progress;
    progress.Push();
    WarpImages(&progress, setup.panorama, setup.source, 8, setup.jobs);
    EXPECT_EQ(progress.At(2), (std::vector<double>{100.0 / 3, 200.0 / 3, 100}));
    EXPECT_EQ(progress.At(3), (std::vector<double>{21, 101, 21, 101, 21, 101}));
    // Depth 4 holds the coordinate passes (3 ... 101) and the job levels (50, 100).
    std::vector<double> passes, jobs;
    for (const auto& [depth, x] : progress.steps)
        if (depth == 4)
            (x == 50 || x == 100 ? jobs : passes).push_back(x);
    EXPECT_EQ(passes, (std::vector<double>{3, 51, 56, 91, 101, 3, 51, 56, 91, 101, 3, 101}));
    EXPECT_EQ(jobs, (std::vector<double>{50, 100, 50, 100, 50, 100}));
    // Each job level: coverage to 19, mask to 21, rows to 101.
    std::vector<double> shares;
    int jobLevel = 0;
    for (const auto& [depth, x] : progress.steps)
    {
        if (depth == 4 && (x == 50 || x == 100))
            jobLevel = depth + 1;
        else if (depth < 4)
            jobLevel = 0;
        if (jobLevel && depth == jobLevel)
            shares.push_back(x);
    }
    std::vector<double> expected;
    for (int k = 0; k < 6; ++k)
        expected.insert(expected.end(), {19, 21, 101});
    EXPECT_EQ(shares, expected);
    EXPECT_EQ(progress.Depth(), 1);
    progress.Pop();
    // Each row of each strip went to each job's kernel once: 40 rows, two jobs.
    EXPECT_EQ(KernelLog::calls.size(), 80u);
    EXPECT_EQ(AlphaPlane(setup.jobs[0].destination), AlphaPlane(setup.jobs[1].destination));
    setup.ExpectAllIdle();
}

// What the source covers gets full alpha, the rest 0, and the coverage follows the exact
// mapping: pixels whose centre maps well inside the image are covered, well outside are not.
// Step 1, so that no interpolation error blurs the edge.
TEST(WarpDriver, CoverageFollowsTheSourceAndWarpImageWritesTheCallersBitmap)
{
    RecordingKernels kernels;
    DriverSetup setup(400, 400, 60);
    WarpImage(nullptr, setup.panorama, setup.source, 1, setup.jobs[0]);
    const auto alphas = AlphaPlane(setup.jobs[0].destination);
    TvkPixelToSphere<double> toSphere;
    toSphere.Init(setup.panorama);
    TvkSphereToPixel<double> toSource;
    toSource.Init(setup.source);
    int covered = 0;
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 400; ++c)
        {
            double x, y;
            const bool mapped = MapPixelBetween(toSphere, toSource, c + 0.5, r + 0.5, x, y);
            const bool inside = mapped && x > 0.1 && x < 299.9 && y > 0.1 && y < 199.9;
            const bool outside = !mapped || x < -0.1 || x > 300.1 || y < -0.1 || y > 200.1;
            if (inside)
            {
                EXPECT_EQ(alphas[r * 400 + c], 255) << c << "," << r;
            }
            if (outside)
            {
                EXPECT_EQ(alphas[r * 400 + c], 0) << c << "," << r;
            }
            covered += alphas[r * 400 + c] == 255;
        }
    EXPECT_GT(covered, 1000);
    EXPECT_LT(covered, 400 * 60);
    setup.ExpectAllIdle();

    // Facing away, the source covers nothing.
    setup.source.pitch = -80;
    WarpImage(nullptr, setup.panorama, setup.source, 8, setup.jobs[0]);
    const auto none = AlphaPlane(setup.jobs[0].destination);
    EXPECT_EQ(std::count(none.begin(), none.end(), 0), 400 * 60);
}

TEST(WarpDriver, CircularFisheyePanoramaMasksOutsideItsCircle)
{
    RecordingKernels kernels;
    DriverSetup setup(400, 60, 60);
    setup.panorama = Picture(vkwpCircularFisheye, 180, 60, 60);
    setup.source = Picture(vkwpEquirectangular, 360, 400, 200); // covers every direction
    WarpImage(nullptr, setup.panorama, setup.source, 4, setup.jobs[0]);
    const auto alphas = AlphaPlane(setup.jobs[0].destination);
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 60; ++c)
        {
            const double d2 = (c + 0.5 - 30) * (c + 0.5 - 30) + (r + 0.5 - 30) * (r + 0.5 - 30);
            if (d2 > 31 * 31)
            {
                EXPECT_EQ(alphas[r * 60 + c], 0) << c << "," << r;
            }
            if (d2 < 29 * 29)
            {
                EXPECT_EQ(alphas[r * 60 + c], 255) << c << "," << r;
            }
        }
}

// Threads render the strips of one warp into bands of their own: every band holds the rows of
// the whole warp bit for bit, coverage and crop circle included, whether a band holds one
// strip or several.
TEST(WarpDriver, StripsWarpedIntoBandsMatchTheWholeWarp)
{
    const struct
    {
        TvkWarpProjection panorama;
        double hfov;
        TvkWarpProjection source;
        double sourceHfov, sourcePitch;
        int step, bandStrips;
    } cases[] = {{vkwpEquirectangular, 360, vkwpRectilinear, 90, 80, 8, 1},
                 {vkwpEquirectangular, 360, vkwpRectilinear, 90, 80, 8, 2},
                 {vkwpCircularFisheye, 180, vkwpEquirectangular, 360, 0, 4, 1}};
    constexpr int kWidth = 20000;
    constexpr int kHeight = 40; // strips of 17, 17 and 6 rows at step 8, of 13, 13, 13 and 1 at step 4
    for (const auto& c : cases)
    {
        DriverSetup setup(kWidth, kWidth, kHeight);
        setup.panorama = Picture(c.panorama, c.hfov, kWidth, c.panorama == vkwpCircularFisheye ? kWidth : kWidth / 2);
        setup.source = Picture(c.source, c.sourceHfov, 300, 200);
        setup.source.pitch = c.sourcePitch;
        FillRandomly(setup.pyramid.GetLevel(0), 300, 200, {3, vkpf8BitInt});
        WarpImage(nullptr, setup.panorama, setup.source, c.step, setup.jobs[0]);
        const auto whole = ReadPixels(setup.jobs[0].destination);
        const std::size_t rowBytes = RowBytes(setup.jobs[0].destination);
        const int stripRows = WarpStripRows(kWidth, c.step);
        const int strips = WarpStripCount(kHeight, stripRows);
        ASSERT_EQ(strips, c.step == 8 ? 3 : 4);
        int coveredRows = 0;
        for (int first = 0; first < strips; first += c.bandStrips)
        {
            const int end = std::min(strips, first + c.bandStrips);
            const int top = first * stripRows;
            const int rows = std::min(kHeight, end * stripRows) - top;
            std::vector<TvkWarpJob> band{setup.jobs[0]};
            band[0].destination = TvkMemBitmap();
            band[0].destination.SetSizeAndFormat(kWidth, rows, {4, vkpf8BitInt}, false);
            TvkPanoramaWarper warper;
            WarpImageStrips(nullptr, setup.panorama, setup.source, c.step, kHeight, first, end, warper, band);
            const auto pixels = ReadPixels(band[0].destination);
            const auto at = [&](int row) { return whole.begin() + static_cast<std::ptrdiff_t>(row * rowBytes); };
            const std::vector<std::uint8_t> expected(at(top), at(top + rows));
            EXPECT_TRUE(pixels == expected) << "projection " << c.panorama << ", strips " << first << " to " << end;
            coveredRows += rows;
        }
        EXPECT_EQ(coveredRows, kHeight);
        const auto alphas = AlphaPlane(setup.jobs[0].destination);
        EXPECT_GT(std::count(alphas.begin(), alphas.end(), 255), 1000) << c.panorama;
        // The crop circle leaves most of the fisheye's top rows empty.
        if (c.panorama == vkwpCircularFisheye)
        {
            EXPECT_GT(std::count(alphas.begin(), alphas.end(), 0), kWidth * kHeight / 2);
        }
    }
}

// Steps of 0 and below work as step 1; one row and a last strip of one row are rendered.
TEST(WarpDriver, StepsAndShortStrips)
{
    RecordingKernels kernels;
    const auto rowXs = [](int width, int height, int step) {
        DriverSetup setup(400, width, height);
        KernelLog::calls.clear();
        WarpImage(nullptr, setup.panorama, setup.source, step, setup.jobs[0]);
        std::vector<std::vector<float>> rows;
        for (const KernelCall& call : KernelLog::calls)
            rows.push_back(call.firstXs);
        return rows;
    };
    const auto exact = rowXs(60, 30, 1);
    EXPECT_EQ(rowXs(60, 30, 0), exact);
    EXPECT_EQ(rowXs(60, 30, -4), exact);
    // A step no strip can hold: every pixel is transformed, no row is dropped.
    EXPECT_EQ(rowXs(60, 30, INT_MAX), exact);
    EXPECT_EQ(rowXs(60, 1, 8).size(), 1u);
    const int stripRows = WarpStripRows(60, 8);
    EXPECT_EQ(rowXs(60, stripRows + 1, 8).size(), std::size_t(stripRows + 1));
}

// Cancelled at every step: no bracket or lock stays, the progress depth is back, and the
// rows rendered before stay rendered.
TEST(WarpDriver, CancelAtEveryStep)
{
    RecordingKernels kernels;
    int abortAt = 1;
    for (bool finished = false; !finished; ++abortAt)
    {
        DriverSetup setup(20000, 20000, 20); // strips of 17 and 3 rows
        KernelLog::calls.clear();
        CountedProgress counted;
        counted.abortAt = abortAt;
        counted.progress->Push();
        try
        {
            WarpImages(counted.progress.get(), setup.panorama, setup.source, 8, setup.jobs);
            finished = true;
        }
        catch (const TvkAbort&)
        {
        }
        EXPECT_EQ(counted.Depth(), 2u) << abortAt;
        counted.progress->Pop();
        setup.ExpectAllIdle();
        const auto pixels = ReadPixels(setup.jobs[0].destination);
        for (std::size_t r = 0; r < KernelLog::calls.size(); ++r)
            EXPECT_EQ(pixels[r * 20000 * 4], static_cast<std::uint8_t>(r + 1)) << "row " << r << " at " << abortAt;
        ASSERT_LT(abortAt, 2000);
    }
}

// Every swap transfer failing in turn, with no memory budget and one destination row a chunk,
// so that the coverage, the crop mask and the rows all map destination rows that page: no
// bracket or lock stays and the rows rendered before stay rendered.
TEST(WarpDriver, SwapFailureAtEveryTransfer)
{
    RecordingKernels kernels;
    TestMemory memory(0, 64);
    int failed = 0;
    int failedBetweenRows = 0;
    for (int transfer = 1; transfer < 400; ++transfer)
    {
        DriverSetup setup(400, 64, 12);
        TvkMemBitmap& destination = setup.jobs[0].destination;
        destination = TvkMemBitmap();
        destination.SetSwapChunkSize(256);
        destination.SetSizeAndFormat(64, 12, {4, vkpf8BitInt}, false);
        WritePixels(destination, std::vector<std::uint8_t>(RowBytes(destination) * 12, 0));
        KernelLog::calls.clear();
        memory.files->transfers = 0;
        memory.files->failingTransfer = transfer;
        const std::string message =
            MessageOf([&] { WarpImages(nullptr, setup.panorama, setup.source, 8, setup.jobs); });
        memory.files->failingTransfer = 0;
        if (message.empty())
            break;
        ++failed;
        failedBetweenRows += !KernelLog::calls.empty();
        SCOPED_TRACE(transfer);
        setup.ExpectAllIdle();
        TvkMemBitmap other(destination);
        other.BeginWrite();
        other.EndWrite();
        const auto pixels = ReadPixels(destination);
        for (std::size_t r = 0; r < KernelLog::calls.size(); ++r)
            EXPECT_EQ(pixels[r * 64 * 4], static_cast<std::uint8_t>(r + 1)) << "row " << r << " stays";
    }
    EXPECT_GT(failed, 1);
    EXPECT_GT(failedBetweenRows, 0) << "a destination row failed to map after rows were rendered";
}
}
