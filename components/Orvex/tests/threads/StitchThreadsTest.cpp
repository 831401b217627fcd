// One stitch of the rowA shots on one worker and on eight: the panorama is the same to within
// one level of 8 bits, whichever worker warped and blended which layer first.
#include "StitchTestSupport.h"

#include "TbqPaths.h"
#include "TorxProjectCodes.h"
#include "TvkMemBitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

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

TEST(StitchThreads, OneAndEightWorkersAgreeWithinOneLevel)
{
    TemporaryFolder folder;
    TvkMemBitmap one = StitchWithThreads(1, folder, "one.tif");
    TvkMemBitmap eight = StitchWithThreads(8, folder, "eight.tif");
    ASSERT_EQ(one.GetWidth(), eight.GetWidth());
    ASSERT_EQ(one.GetHeight(), eight.GetHeight());
    ASSERT_EQ(one.GetPixelFormat().DataType(), vkpf16BitInt);
    ASSERT_EQ(one.GetPixelFormat().NumChannels(), eight.GetPixelFormat().NumChannels());
    const int samples = one.GetWidth() * one.GetPixelFormat().NumChannels();
    int largest = 0;
    for (int y = 0; y < one.GetHeight(); ++y)
    {
        const auto* a = reinterpret_cast<const std::uint16_t*>(one.GetLine(y));
        const auto* b = reinterpret_cast<const std::uint16_t*>(eight.GetLine(y));
        for (int i = 0; i < samples; ++i)
            largest = std::max(largest, std::abs(a[i] - b[i]));
    }
    // One level of 8 bits in 16-bit samples; the dither alone moves a sample by a few units.
    EXPECT_LE(largest, 257);
}
}
