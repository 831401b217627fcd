// Whole warps of the rowA shots through the row members: against the reference panorama on
// both routes, and against the layers nona and PTmender render from the same script.
#include "RowAWarpSupport.h"
#include "TbqSimdSwitch.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
using namespace rowa;

// Warps each rowA shot into the reference canvas and scores the packed result with ColourPsnr,
// over just the pixels a test's predicate admits. SetUp insists on four shots, since the tests
// index them, and the table of bounds, from 0 to 3. The SSE2 switch is global state, so TearDown
// turns the route back on even when a test stops early.
class RowAWarp : public testing::Test
{
protected:
    void SetUp() override
    {
        shots = ReadTruth();
        ASSERT_EQ(shots.size(), 4u);
    }
    void TearDown() override { SetSSE2Disabled(false); }

    std::vector<Shot> shots;
};

TEST_F(RowAWarp, MatchesTheReferenceOnBothRoutes)
{
    TvkMemBitmap reference = LoadRowAImage("reference.jpg");
    reference.ConvertPixelFormat(4, vkpf8BitInt);
    const std::vector<std::uint8_t> referencePixels = PackedPixels(reference);
    // ColourPsnr stops at the end of the shorter buffer, so a reference of the wrong size would
    // otherwise be compared in part without notice.
    ASSERT_EQ(referencePixels.size(), std::size_t(kCanvasWidth) * kCanvasHeight * 4);
    // A good run's PSNR per shot (30.3, 31.4, 31.2 and 30.3 dB on both routes), less 2 dB.
    const double bounds[4] = {28.3, 29.4, 29.2, 28.3};
    for (int n = 0; n < 4; ++n)
    {
        TvkMemBitmap shot = LoadRowAImage(shots[n].file);
        // A brightened shot clipped some values; they carry no colour to compare.
        const bool brightened = shots[n].exposure > 1.0;
        // Warped without correction to find clipped values at their canvas positions; after the
        // division by the exposure they could no longer be told from ordinary ones.
        TvkMemBitmap uncorrectedLayer = WarpShot(shot, shots[n], 1.0f);
        const std::vector<std::uint8_t> uncorrected = PackedPixels(uncorrectedLayer);
        for (bool sse2Disabled : {false, true})
        {
            SetSSE2Disabled(sse2Disabled);
            TvkMemBitmap layer = WarpShot(shot, shots[n], static_cast<float>(1.0 / shots[n].exposure));
            SetSSE2Disabled(false);
            const std::vector<std::uint8_t> ours = PackedPixels(layer);
            std::int64_t compared = 0;
            // The predicate also counts the pixels it admits. Partly covered pixels are left out,
            // and one clipped channel drops the whole pixel.
            const double psnr = ColourPsnr(ours, referencePixels, [&](std::size_t p) {
                if (ours[p * 4 + 3] != 255)
                    return false;
                for (std::size_t c = 0; c < 3; ++c)
                    if (brightened && uncorrected[p * 4 + c] >= 254)
                        return false;
                ++compared;
                return true;
            });
            const char* route = sse2Disabled ? "plain route" : "SSE2 route";
            // Guards against a good score from a few pixels: 500000 is about 17% of the canvas's
            // 2880000.
            EXPECT_GT(compared, 500000) << shots[n].file << ", " << route;
            EXPECT_GT(psnr, bounds[n]) << shots[n].file << ", " << route;
        }
    }
}

TEST_F(RowAWarp, MatchesNonaAndPTmender)
{
    for (const char* tool : {"nona", "PTmender", "convert", "identify"})
        if (!ToolExists(tool))
            GTEST_SKIP() << tool << " is missing (scripts/install-deps.sh installs it)";
    TemporaryFolder folder;
    const std::string script(WriteRowAScript(folder, shots, 9).utf8_str());
    ASSERT_TRUE(oracle::Run("nona", {"-m", "TIFF_m", "-o", folder.Native("n"), script}, "").has_value());
    ASSERT_TRUE(oracle::Run("PTmender", {"-o", folder.Native("p"), script}, "").has_value());
    for (int n = 0; n < 4; ++n)
    {
        TvkMemBitmap shot = LoadRowAImage(shots[n].file);
        TvkMemBitmap layer = WarpShot(shot, shots[n], 1.0f);
        const std::vector<std::uint8_t> ours = PackedPixels(layer);
        char suffix[16];
        // For n = 2 the suffix is "0002.tif", giving n0002.tif from nona and p0002.tif from
        // PTmender.
        std::snprintf(suffix, sizeof suffix, "%04d.tif", n);
        for (const std::string peer : {"n", "p"})
        {
            const std::string file = peer + suffix;
            const std::vector<std::uint8_t> theirs = PlacedLayer(folder.Native(file));
            // PlacedLayer returns an empty buffer on failure, which the loop below would read
            // past.
            ASSERT_EQ(theirs.size(), ours.size()) << file << " could not be read";
            std::int64_t both = 0, either = 0;
            for (std::size_t p = 0; p * 4 < ours.size(); ++p)
            {
                // A pixel belongs to a layer from about half coverage on, so small differences in
                // edge alpha count little.
                const bool a = ours[p * 4 + 3] >= 128, b = theirs[p * 4 + 3] >= 128;
                both += a && b;
                either += a || b;
            }
            ASSERT_GT(either, 0) << file;
            const double psnr = ColourPsnr(ours, theirs, [&](std::size_t p) {
                return ours[p * 4 + 3] == 255 && theirs[p * 4 + 3] == 255;
            });
            // Shared area over combined area: with 1000 pixels in either layer, at least 990 must
            // be in both.
            EXPECT_GE(double(both) / double(either), 0.99) << file;
            // 35 dB corresponds to a root mean square difference of about 4.5 of the 255 levels.
            EXPECT_GE(psnr, 35.0) << file;
        }
    }
}
}
