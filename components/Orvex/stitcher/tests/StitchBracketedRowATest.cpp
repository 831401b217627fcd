// The bracketed rowA at its true orientations, merged to HDR and tone-mapped at the default
// settings, beside its middle exposure stitched alone: every covered channel that the shots
// hold gets a radiance, and the tone-mapped panorama keeps the middle exposure's brightness.
#include "RowABracketsSupport.h"
#include "StitchTestSupport.h"

#include "TorxProjectCodes.h"
#include "TvkMemBitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace
{
// Small enough for the sanitizer's run; the blend across the seams of differently exposed
// shots still shows at this size.
constexpr int kShotWidth = 300;
constexpr int kPanoramaWidth = 600;

// The stitches that the tests look at, made once for the program.
struct Stitches
{
    TemporaryFolder folder;
    // The middle exposure alone, HDR off: 8-bit RGBA.
    TvkMemBitmap middle;
    // The merged HDR panorama: float RGBA.
    TvkMemBitmap merged;
    // The tone-mapped panorama as written: 8-bit RGB.
    TvkMemBitmap toneMapped;
};

// The shots at their true orientations in rowA's panorama, under the response they were made
// with and with no exposure of their own, written as JPEG under the name given.
void MakeProject(TorxProject& project, const rowa::BracketedRowA& example, const std::vector<rowa::Shot>& shots,
                 const std::string& output)
{
    rowa::AddBracketedShots(project, example, shots);
    rowa::SetTrueOrientations(project, shots);
    rowa::SetReferencePanorama(project, kPanoramaWidth);
    rowa::SetShotResponse(project);
    project.outputSettings.outputFile = wxString::FromUTF8(output);
    project.outputSettings.outputFileType = kOwnTypeJpeg;
    project.hdrSettings.fileFormat = kHdrFormatRadiance;
}

class StitchBracketedRowA : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        stitches = std::make_unique<Stitches>();
        const rowa::BracketedRowA& example = rowa::BracketedShots(kShotWidth);
        TbqStitcherSettings settings = stitchtest::MakeSettings(nullptr, 2);

        TorxProject middle(false);
        MakeProject(middle, example, rowa::MiddleExposureShots(example), stitches->folder.Native("middle.jpg"));
        std::vector<TvkMemBitmap> planes;
        settings.StitchProject(middle, "", false, nullptr, &planes);
        ASSERT_EQ(planes.size(), 1u);
        stitches->middle = planes[0];

        TorxProject bracketed(false);
        MakeProject(bracketed, example, example.shots, stitches->folder.Native("bracketed.jpg"));
        stitchtest::SetHdrOutputs(bracketed, kTrueHdr, false, false, true, true, false, false);
        settings.StitchProject(bracketed, "", false, &stitches->merged, nullptr);
        stitches->toneMapped.LoadFromFile(stitches->folder.Path("bracketed.jpg"), true);
    }
    static void TearDownTestSuite() { stitches.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(stitches);
        for (TvkMemBitmap* bitmap : {&stitches->middle, &stitches->merged, &stitches->toneMapped})
        {
            ASSERT_EQ(bitmap->GetWidth(), kPanoramaWidth);
            ASSERT_EQ(bitmap->GetHeight(), kPanoramaWidth / 2);
        }
        ASSERT_EQ(stitches->merged.GetPixelFormat(), (TvkPixelFormat{4, vkpf32BitFloat}));
        ASSERT_EQ(stitches->middle.GetPixelFormat(), (TvkPixelFormat{4, vkpf8BitInt}));
        ASSERT_EQ(stitches->toneMapped.GetPixelFormat(), (TvkPixelFormat{3, vkpf8BitInt}));
    }

    // Calls visit(merged, middle, toneMapped) with the pixels of every row where both the
    // merge and the middle exposure cover the panorama whole.
    template <class Visit>
    static void ForEachCoveredPixel(Visit visit)
    {
        Stitches& s = *stitches;
        for (TvkMemBitmap* bitmap : {&s.middle, &s.merged, &s.toneMapped})
            bitmap->BeginRead();
        for (int y = 0; y < kPanoramaWidth / 2; ++y)
        {
            for (TvkMemBitmap* bitmap : {&s.middle, &s.merged, &s.toneMapped})
                bitmap->KeepLineMapped(y);
            const auto* merged = reinterpret_cast<const float*>(s.merged.GetLine(y));
            const std::uint8_t* middle = s.middle.GetLine(y);
            const std::uint8_t* toneMapped = s.toneMapped.GetLine(y);
            for (int x = 0; x < kPanoramaWidth; ++x)
                if (merged[x * 4 + 3] >= 0.999f && middle[x * 4 + 3] == 255)
                    visit(merged + x * 4, middle + x * 4, toneMapped + x * 3);
        }
        for (TvkMemBitmap* bitmap : {&s.middle, &s.merged, &s.toneMapped})
            bitmap->EndRead();
    }

    static std::unique_ptr<Stitches> stitches;
};

std::unique_ptr<Stitches> StitchBracketedRowA::stitches;

// A channel that the middle exposure holds at 10 of 255 or more is lit in every shot but the
// darkest, and gets a radiance above 0.
TEST_F(StitchBracketedRowA, EveryCoveredChannelThatTheShotsHoldGetsARadiance)
{
    int covered = 0;
    int dropped = 0;
    ForEachCoveredPixel([&](const float* merged, const std::uint8_t* middle, const std::uint8_t*) {
        ++covered;
        for (int c = 0; c < 3; ++c)
            if (middle[c] >= 10 && !(merged[c] > 0))
            {
                ++dropped;
                break;
            }
    });
    ASSERT_GT(covered, kPanoramaWidth * kPanoramaWidth / 4);
    EXPECT_EQ(dropped, 0) << "of " << covered << " covered pixels";
}

// The default tone mapping of a plain bracketed set gives a picture about as bright as its
// middle exposure, with hardly a channel clipped.
TEST_F(StitchBracketedRowA, TheDefaultToneMappingKeepsTheMiddleExposuresBrightness)
{
    double middleSum = 0;
    double toneMappedSum = 0;
    long channels = 0;
    long clipped = 0;
    ForEachCoveredPixel([&](const float*, const std::uint8_t* middle, const std::uint8_t* toneMapped) {
        for (int c = 0; c < 3; ++c)
        {
            middleSum += middle[c];
            toneMappedSum += toneMapped[c];
            clipped += toneMapped[c] >= 250 ? 1 : 0;
            ++channels;
        }
    });
    ASSERT_GT(channels, 0);
    EXPECT_NEAR(toneMappedSum / middleSum, 1.0, 0.15)
        << "mean " << toneMappedSum / channels << " against " << middleSum / channels;
    EXPECT_LT(static_cast<double>(clipped) / channels, 0.02);
}
}
