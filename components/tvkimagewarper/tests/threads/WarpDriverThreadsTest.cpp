// The warp driver's strips rendered on the shared row-band workers: the stitch's pair of jobs
// (image and blend weight) equal to the warp on one thread bit for bit, pyramid levels the
// bands build, cancellation and failures of bands.
#include "BitmapTestSupport.h"
#include "ThrownMessage.h"
#include "WarpTestPictures.h"

#include "TvkInterpolator.h"
#include "TvkRectPyramid.h"
#include "TvkWarpDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace
{
using namespace bitmaptest;

// An odd width at which a strip of step 8 (or 4, or 1) has 9 rows, and an odd height of 10
// strips, more than a round of two threads holds.
constexpr int kWidth = 30001;
constexpr int kHeight = 85;
// Random colours that are numbers in every data type, and an alpha that leaves holes.
void FillSource(TvkMemBitmap& bitmap, int width, int height, const TvkPixelFormat& format)
{
    bitmap.SetSizeAndFormat(width, height, format, false);
    std::mt19937 generator(11);
    std::vector<std::uint8_t> pixels(RowBytes(bitmap) * height);
    const std::size_t samples = static_cast<std::size_t>(width) * height * format.NumChannels();
    for (std::size_t i = 0; i < samples; ++i)
    {
        const bool alpha = i % format.NumChannels() == static_cast<std::size_t>(format.NumChannels() - 1);
        const float value = alpha && generator() % 7 == 0 ? 0.0f : static_cast<float>(generator() % 1000) / 999.0f;
        if (format.DataType() == vkpf8BitInt)
            pixels[i] = static_cast<std::uint8_t>(value * 255);
        else if (format.DataType() == vkpf16BitInt)
        {
            const auto sample = static_cast<std::uint16_t>(value * 65535);
            std::memcpy(pixels.data() + 2 * i, &sample, 2);
        }
        else
            std::memcpy(pixels.data() + 4 * i, &value, 4);
    }
    WritePixels(bitmap, pixels);
}

struct BandCase
{
    const char* name;
    TvkPixelDataType type;
    TvkWarpProjection panorama;
    double panoramaHfov;
    TvkWarpProjection source;
    double sourceHfov, sourcePitch;
    int sourceWidth, sourceHeight;
    int step;
    bool buildsLevels;
};

// The sources of a case: the image and its float blend mask.
struct StitchSources
{
    explicit StitchSources(const BandCase& c)
    {
        FillSource(image, c.sourceWidth, c.sourceHeight, {4, c.type});
        FillSource(mask, c.sourceWidth, c.sourceHeight, {1, vkpf32BitFloat});
    }

    TvkMemBitmap image, mask;
};

// The stitch's two jobs in one pass, into new destinations of height rows: the image with
// Lanczos2, anti-aliasing and a colour correction, and its mask with nearest into the weight.
// Pyramids of their own, holding only the sources.
struct StitchPair
{
    StitchPair(const BandCase& c, const StitchSources& sources, int height)
    {
        // The equirectangular panorama a band around the equator; the top rows of the fisheye.
        panorama = Picture(c.panorama, c.panoramaHfov, kWidth, c.panorama == vkwpCircularFisheye ? kWidth : height);
        panorama.height = height;
        source = Picture(c.source, c.sourceHfov, c.sourceWidth, c.sourceHeight);
        source.pitch = c.sourcePitch;
        imagePyramid.SetBaseLevel(sources.image);
        maskPyramid.SetBaseLevel(sources.mask);
        lanczos.SetKind(vkipLanczos2, false);
        jobs.resize(2);
        jobs[0].sourcePyramid = &imagePyramid;
        jobs[0].destination.SetSizeAndFormat(kWidth, height, {4, c.type}, false);
        jobs[0].interpolator = &lanczos;
        jobs[0].samplingRadius = static_cast<float>(TvkInterpolator::GetRadius(vkipLanczos2));
        jobs[0].photometric.redMultiplier = 1.25f;
        jobs[0].photometric.blueMultiplier = 0.8f;
        jobs[0].photometric.offset = 0.01f;
        jobs[0].antiAlias = true;
        jobs[1].sourcePyramid = &maskPyramid;
        jobs[1].destination.SetSizeAndFormat(kWidth, height, {1, vkpf32BitFloat}, false);
        jobs[1].interpolator = &nearest;
    }
    StitchPair(const StitchPair&) = delete;
    StitchPair& operator=(const StitchPair&) = delete;

    void ExpectIdle()
    {
        for (TvkWarpJob& job : jobs)
            bitmaptest::ExpectIdle(job.destination);
        for (int k = 0; k < imagePyramid.NumLevels(); ++k)
            bitmaptest::ExpectIdle(imagePyramid.GetLevel(k));
    }

    TvkWarpImageParams panorama, source;
    TvkRectPyramid imagePyramid, maskPyramid;
    TvkInterpolator lanczos, nearest;
    std::vector<TvkWarpJob> jobs;
};

const BandCase kBandCases[] = {
    // A source a few times finer than the panorama: the bands build pyramid levels.
    {"rgba8 anti-aliased", vkpf8BitInt, vkwpEquirectangular, 360, vkwpRectilinear, 4, 0, 901, 601, 8, true},
    {"rgba16 anti-aliased, step 1", vkpf16BitInt, vkwpEquirectangular, 360, vkwpRectilinear, 4, 0, 901, 601, 1,
     true},
    {"float anti-aliased", vkpf32BitFloat, vkwpEquirectangular, 360, vkwpRectilinear, 4, 0, 901, 601, 8, true},
    {"rgba8 fisheye crop circle", vkpf8BitInt, vkwpCircularFisheye, 180, vkwpEquirectangular, 360, 0, 401, 201, 4,
     false},
};

TEST(WarpDriverThreads, StitchPairInBandsEqualsTheWholeWarp)
{
    for (const BandCase& c : kBandCases)
    {
        SCOPED_TRACE(c.name);
        const StitchSources sources(c);
        StitchPair whole(c, sources, kHeight);
        WarpImages(nullptr, whole.panorama, whole.source, c.step, whole.jobs);
        const auto expectedImage = ReadPixels(whole.jobs[0].destination);
        const auto expectedWeight = ReadPixels(whole.jobs[1].destination);
        if (c.buildsLevels)
        {
            EXPECT_GT(whole.imagePyramid.NumLevels(), 1);
        }
        ASSERT_EQ(WarpStripCount(kHeight, WarpStripRows(kWidth, c.step)), 10);
        for (int threads : {2, 3, 8})
        {
            SCOPED_TRACE(threads);
            StitchPair banded(c, sources, kHeight);
            WarpImagesInBands(nullptr, banded.panorama, banded.source, c.step, threads - 1, banded.jobs);
            EXPECT_TRUE(ReadPixels(banded.jobs[0].destination) == expectedImage);
            EXPECT_TRUE(ReadPixels(banded.jobs[1].destination) == expectedWeight);
            // The levels the bands built stay with the job's pyramid for later warps.
            EXPECT_EQ(banded.imagePyramid.NumLevels(), whole.imagePyramid.NumLevels());
            EXPECT_EQ(banded.maskPyramid.NumLevels(), 1);
            banded.ExpectIdle();
        }
    }
}

// A source finer than the panorama with no memory budget: every row of a pyramid level pages
// out, so bands that each built the levels their strips need would page several times what the
// warp on one thread pages. The levels are built once, whichever band asks first.
TEST(WarpDriverThreads, BandsBuildEachPyramidLevelOnce)
{
    const BandCase& c = kBandCases[0];
    TestMemory memory(0, 4096);
    const StitchSources sources(c);
    const auto pagedTransfers = [&](int helpers) {
        StitchPair pair(c, sources, kHeight);
        memory.files->transfers = 0;
        WarpImagesInBands(nullptr, pair.panorama, pair.source, c.step, helpers, pair.jobs);
        EXPECT_GT(pair.imagePyramid.NumLevels(), 1);
        return memory.files->transfers.load();
    };
    const long oneThread = pagedTransfers(0);
    for (int helpers : {2, 7})
    {
        SCOPED_TRACE(helpers);
        EXPECT_LT(pagedTransfers(helpers), oneThread * 3 / 2);
    }
}

// The strips of a destination of height rows in order: those the whole warp renders as it
// renders them, then at most partial strips pasted in part, then the rest still 0.
void ExpectPastedInOrder(const std::vector<std::uint8_t>& pixels, const std::vector<std::uint8_t>& whole, int step,
                         int height, int partial)
{
    const std::size_t rowBytes = pixels.size() / height;
    const int stripRows = WarpStripRows(kWidth, step);
    bool pasting = true;
    for (int strip = 0; strip < WarpStripCount(height, stripRows); ++strip)
    {
        const auto from = static_cast<std::ptrdiff_t>(strip * stripRows * rowBytes);
        const auto to = static_cast<std::ptrdiff_t>(std::min(height, (strip + 1) * stripRows) * rowBytes);
        const bool rendered = std::equal(pixels.begin() + from, pixels.begin() + to, whole.begin() + from);
        const bool untouched = std::all_of(pixels.begin() + from, pixels.begin() + to,
                                           [](std::uint8_t byte) { return byte == 0; });
        pasting = pasting && rendered;
        if (pasting)
            continue;
        if (!untouched && partial-- > 0)
            continue;
        EXPECT_TRUE(untouched) << "strip " << strip;
    }
}

// Cancelled at every step of the calling thread's progress: the cancel reaches the caller, the
// progress depth is back, no bracket stays open, and the strips are pasted whole in order.
TEST(WarpDriverThreads, CancelledBandsLeaveWholeStrips)
{
    const BandCase& c = kBandCases[0];
    const StitchSources sources(c);
    StitchPair whole(c, sources, kHeight);
    WarpImages(nullptr, whole.panorama, whole.source, c.step, whole.jobs);
    const auto expected = ReadPixels(whole.jobs[0].destination);
    int cancelled = 0;
    bool finished = false;
    for (int abortAt = 1; !finished; ++abortAt)
    {
        SCOPED_TRACE(abortAt);
        ASSERT_LT(abortAt, 200);
        StitchPair banded(c, sources, kHeight);
        CountedProgress counted;
        counted.abortAt = abortAt;
        counted.progress->Push();
        try
        {
            WarpImagesInBands(counted.progress.get(), banded.panorama, banded.source, c.step, 2, banded.jobs);
            finished = true;
        }
        catch (const TvkAbort&)
        {
            ++cancelled;
        }
        EXPECT_EQ(counted.Depth(), 2u);
        counted.progress->Pop();
        banded.ExpectIdle();
        const auto pixels = ReadPixels(banded.jobs[0].destination);
        ExpectPastedInOrder(pixels, expected, c.step, kHeight, 0);
        if (finished)
        {
            EXPECT_TRUE(pixels == expected);
        }
    }
    // How many steps the calling thread makes depends on how many bands fall to it: on a busy
    // machine the workers may take all but the first.
    EXPECT_GT(cancelled, 0);
}

// A band that fails, on whichever thread it runs, fails the warp, and so does a paste: with no
// memory budget every band and destination pages its rows, and transfers fail across the run.
// A failed paste may leave its strip in part. The threads order the transfers differently from
// run to run, and a failed write-back only keeps its rows in memory: a run whose failing
// transfer was such a write, or came after its last transfer, renders every pixel.
TEST(WarpDriverThreads, AFailingBandReachesTheCaller)
{
    constexpr int kRows = 25; // three strips
    const BandCase& c = kBandCases[3];
    TestMemory memory(0, 4096);
    const StitchSources sources(c);
    const auto run = [&](long failingTransfer, std::vector<std::uint8_t>& image) {
        StitchPair banded(c, sources, kRows);
        memory.files->transfers = 0;
        memory.files->failingTransfer = failingTransfer;
        const std::string message = MessageOf(
            [&] { WarpImagesInBands(nullptr, banded.panorama, banded.source, c.step, 2, banded.jobs); });
        memory.files->failingTransfer = 0;
        banded.ExpectIdle();
        image = ReadPixels(banded.jobs[0].destination);
        return message;
    };
    std::vector<std::uint8_t> expected;
    ASSERT_EQ(run(0, expected), "");
    const long transfers = memory.files->transfers;
    ASSERT_GT(transfers, 16);
    int failed = 0;
    for (long k = 1; k < 8; ++k)
    {
        SCOPED_TRACE(k);
        std::vector<std::uint8_t> image;
        if (run(transfers * k / 8, image).empty())
        {
            EXPECT_TRUE(image == expected);
            continue;
        }
        ++failed;
        ExpectPastedInOrder(image, expected, c.step, kRows, 1);
    }
    EXPECT_GE(failed, 4);
}
}
