// Stitches of the rowA shots on one worker and on several: the panorama is the same, byte for
// byte, whichever worker warped and blended which layer first.
#include "BitmapTestSupport.h"
#include "StitchTestSupport.h"

#include "TbqPaths.h"
#include "TorxProjectCodes.h"
#include "TvkMemBitmap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
TvkMemBitmap StitchWithThreads(int threads, const TemporaryFolder& folder, const std::string& name)
{
    TorxProject project(false);
    stitchtest::MakeSmallRowAProject(project, 240, folder.Native(name));
    project.outputSettings.outputFileType = kOwnTypeTiff;
    project.outputSettings.tiffParams.depth = 1;
    for (const std::unique_ptr<TorxImage>& image : project.images)
    {
        const wxString source = image->fileName.Get();
        const wxString copy = folder.Path(ExtractFileName(source).utf8_string() + ".tif");
        RunTool({"convert", source.utf8_string(), "-depth", "16", copy.utf8_string()});
        image->fileName.Set(copy);
        image->metadata.pixelFormat = TvkPixelFormat(3, vkpf16BitInt);
    }
    TbqStitcherSettings settings = stitchtest::MakeSettings(nullptr, threads);
    TvkMemBitmap panorama;
    panorama.LoadFromFile(settings.StitchProject(project, "", false, nullptr, nullptr), false);
    return panorama;
}

TEST(StitchThreads, OneAndEightWorkersGiveTheSameSixteenBitPanorama)
{
    TemporaryFolder folder;
    TvkMemBitmap one = StitchWithThreads(1, folder, "one.tif");
    TvkMemBitmap eight = StitchWithThreads(8, folder, "eight.tif");
    ASSERT_EQ(one.GetPixelFormat().DataType(), vkpf16BitInt);
    EXPECT_EQ(bitmaptest::ReadPixels(one), bitmaptest::ReadPixels(eight));
}

// The small rowA shots written as an 8-bit TIFF panorama named name, stitched on the given
// number of workers; the file's bytes.
std::string StitchedBytes(int threads, const TemporaryFolder& folder, const std::string& name)
{
    TorxProject project(false);
    stitchtest::MakeSmallRowAProject(project, 240, folder.Native(name));
    project.outputSettings.outputFileType = kOwnTypeTiff;
    TbqStitcherSettings settings = stitchtest::MakeSettings(nullptr, threads);
    return ReadBytes(settings.StitchProject(project, "", false, nullptr, nullptr).utf8_string());
}

// A stitch is a function of its project: neither the clock nor which worker finished first
// may change a byte of the panorama.
TEST(StitchThreads, TheSameProjectGivesTheSameBytesOnAnyNumberOfWorkers)
{
    TemporaryFolder folder;
    const std::string first = StitchedBytes(1, folder, "first.tif");
    ASSERT_FALSE(first.empty());
    for (const int threads : {1, 3, 3, 4})
        EXPECT_TRUE(StitchedBytes(threads, folder, "again.tif") == first) << threads << " workers";
}
}
