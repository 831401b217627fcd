// The warper against the Panorama Tools programs on the rowA shots: pano_trafo maps panorama
// pixel centres into the shots as our coordinate planes do, and the coverage alpha of our
// warps matches the alpha of nona's layers.
#include "RowAWarpSupport.h"
#include "TvkPanoramaWarper.h"
#include "TvkWarpRowKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace
{
using namespace rowa;

// pano_trafo counts pixel positions from the first pixel's centre; ours from its corner.
constexpr double kPixelCentreOffset = 0.5;

class WarperOutsideTools : public testing::Test
{
protected:
    // gtest does not run the test body after a fatal failure in SetUp, so the tests can index
    // shots 0 to 3 without checking again.
    void SetUp() override
    {
        shots = ReadTruth();
        ASSERT_EQ(shots.size(), 4u);
    }

    std::vector<Shot> shots;
};

// For each shot, our planes supply the position of a sampled panorama pixel in that shot, and
// pano_trafo is asked for the same point. The greatest distance between the two answers, in shot
// pixels, must stay below 0.01.
TEST_F(WarperOutsideTools, PanoTrafoMapsPixelCentresAsOurPlanes)
{
    if (!ToolExists("pano_trafo"))
        GTEST_SKIP() << "pano_trafo is missing (scripts/install-deps.sh installs it)";
    TemporaryFolder folder;
    const wxString script = WriteRowAScript(folder, shots, 9);
    const TvkWarpImageParams panorama = RowAPanoramaParams();
    TvkPixelToSphere<float> toSphere;
    toSphere.Init(panorama);
    for (int n = 0; n < 4; ++n)
    {
        TvkSphereToPixel<float> toSource;
        toSource.Init(ShotParams(shots[n]));
        TvkPanoramaWarper warper;
        warper.SetSize(2400, 1200);
        warper.ComputeSourceCoordinates(nullptr, toSphere, toSource, 1, 0, 0);
        // Every 23rd pixel of every 17th row whose position lies in the shot.
        std::ostringstream input;
        std::vector<std::pair<int, int>> pixels;
        // The first column moves with the row, 0 in row 0, 17 in row 17 and 11 in row 34, so the
        // samples do not line up in the same columns.
        for (int r = 0; r < 1200; r += 17)
            for (int c = r % 23; c < 2400; c += 23)
            {
                const float x = warper.RowX(r)[c];
                const float y = warper.RowY(r)[c];
                // Written as a negated range test so that a NaN coordinate, which fails every
                // comparison, is skipped too.
                if (!(x >= 0 && x < 1200 && y >= 0 && y < 900))
                    continue;
                // Stored in step with the input lines, because the answers carry no pixel numbers
                // and are matched by their order.
                pixels.push_back({c, r});
                // The centre of column 23 is 23.5 for us and 23 for the tool. The offset is taken
                // off here and added to the answers below.
                input << c + 0.5 - kPixelCentreOffset << " " << r + 0.5 - kPixelCentreOffset << "\n";
            }
        // With no samples the greatest distance would stay 0 and the test would pass without
        // comparing anything.
        ASSERT_GT(pixels.size(), 500u);
        const auto output =
            oracle::Run("pano_trafo", {"-r", std::string(script.utf8_str()), std::to_string(n)}, input.str());
        ASSERT_TRUE(output.has_value());
        std::istringstream lines(*output);
        double largest = 0;
        for (const auto& [c, r] : pixels)
        {
            double x, y;
            ASSERT_TRUE(lines >> x >> y) << "shot " << n;
            largest = std::max(largest, std::hypot(x + kPixelCentreOffset - warper.RowX(r)[c],
                                                   y + kPixelCentreOffset - warper.RowY(r)[c]));
        }
        EXPECT_LT(largest, 0.01) << "shot " << n;
    }
}

// A kernel that renders nothing: the alpha of the warped layers is the coverage alone.
void RenderNothing(int, const float*, const float*, bool, const TvkPixelFormat&, const TvkPixelFormat&,
                   TvkRectPyramid&, std::uint8_t*, const TvkInterpolator&, float, bool, const TvkPhotometricTransform*,
                   float, TvkWarpLevelMap*, const float*)
{
}

// Built on the first call and kept until the program ends, so the pointer handed to
// SetWarpRowTable stays valid. Every entry gets the empty kernel as its photometric member;
// whatever else a member holds stays zeroed.
const TvkWarpRowTable& CoverageOnlyTable()
{
    static const TvkWarpRowTable table = [] {
        TvkWarpRowTable filled{};
        for (auto& form : filled)
            for (auto& source : form)
                for (TvkWarpRowMember& member : source)
                    member.photometric = &RenderNothing;
        return filled;
    }();
    return table;
}

TEST_F(WarperOutsideTools, CoverageMatchesNonasAlpha)
{
    for (const char* tool : {"nona", "convert", "identify"})
        if (!ToolExists(tool))
            GTEST_SKIP() << tool << " is missing (scripts/install-deps.sh installs it)";
    TemporaryFolder folder;
    const wxString script = WriteRowAScript(folder, shots, 9);
    const auto run = oracle::Run("nona", {"-m", "TIFF_m", "-o", folder.Native("out"), std::string(script.utf8_str())}, "");
    ASSERT_TRUE(run.has_value());
    SetWarpRowTable(&CoverageOnlyTable());
    TvkInterpolator interpolator;
    interpolator.SetKind(vkipBilinear, false);
    for (int n = 0; n < 4; ++n)
    {
        TvkMemBitmap source;
        // The pixels are not filled in: the empty kernel never reads them, and only the size of
        // the shot matters for coverage.
        source.SetSizeAndFormat(1200, 900, {3, vkpf8BitInt}, false);
        TvkRectPyramid pyramid;
        pyramid.SetBaseLevel(source);
        TvkWarpJob job;
        job.sourcePyramid = &pyramid;
        job.interpolator = &interpolator;
        // Four channels, so that the coverage lands in the alpha byte, at offset 3 of each pixel.
        job.destination.SetSizeAndFormat(2400, 1200, {4, vkpf8BitInt}, false);
        WarpImage(nullptr, RowAPanoramaParams(), ShotParams(shots[n]), 8, job);
        char name[32];
        // nona numbers its layers from the prefix given with -o, so shot 0 is out0000.tif.
        std::snprintf(name, sizeof name, "out%04d.tif", n);
        const std::vector<std::uint8_t> theirs = PlacedLayer(folder.Native(name));
        // The layer must fill the whole panorama with four bytes per pixel, or the shared index in
        // the loop below would not point to the same pixel in both images.
        ASSERT_EQ(theirs.size(), std::size_t(2400 * 1200 * 4)) << "nona's layer " << n << " could not be read";
        std::int64_t both = 0, either = 0;
        job.destination.BeginRead();
        for (int r = 0; r < 1200; ++r)
        {
            job.destination.KeepLineMapped(r);
            const std::uint8_t* row = job.destination.GetLine(r);
            for (int c = 0; c < 2400; ++c)
            {
                // Alpha of 128 or more counts as covered, which turns soft edges into a yes or no
                // on both sides. The pixel in row 1, column 2 has its alpha at byte 9611 of nona's
                // layer.
                const bool ours = row[c * 4 + 3] >= 128;
                const bool nonas = theirs[(std::size_t(r) * 2400 + c) * 4 + 3] >= 128;
                both += ours && nonas;
                either += ours || nonas;
            }
        }
        job.destination.EndRead();
        // Two empty layers would otherwise give 0 divided by 0.
        ASSERT_GT(either, 0);
        // The pixels covered by both, divided by those covered by at least one. With 1000000 in
        // the union, 990000 shared ones just pass, and extra or missing coverage on either side
        // lowers the ratio.
        EXPECT_GE(double(both) / double(either), 0.99) << "shot " << n;
    }
    SetWarpRowTable(nullptr);
}
}
