// The bracketed rowA at its true orientations, merged to HDR and tone-mapped at the default
// settings: every covered channel that some exposure holds gets a radiance, and the
// tone-mapped panorama keeps the middle exposure's brightness under the camera curve the shots
// were made with as under the one a new project starts with; shots that hold linear light are
// merged as they stand.
#include "RowABracketsSupport.h"
#include "StitchTestSupport.h"

#include "TorxProjectCodes.h"
#include "TvkEmorResponse.h"
#include "TvkMemBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Small enough for the sanitizer's run; the blend across the seams of differently exposed
// shots still shows at this size.
constexpr int kShotWidth = 300;
constexpr int kPanoramaWidth = 600;

// A camera curve that a project of the shots may hold.
struct CameraCurve
{
    const char* name;
    void (*set)(TorxProject& project);
};

// The power law the shots were made under, and the default curve of a new project, which
// linearises their mid-tones more steeply: a stored 0.5 becomes 0.14 where the power law gives
// 0.42 and a display gamma of 2.2 reads 0.22.
const CameraCurve kCameraCurves[] = {
    {"the shots' own", rowa::SetShotResponse},
    {"a new project's default", [](TorxProject& project) { SetDefaultEmorCoefficients(project.cameraCurveParams, 5); }},
};

// The stitch that the tests look at, made once for the program.
struct Stitches
{
    TemporaryFolder folder;
    // The blend of each exposure, brightest first: 8-bit RGBA.
    std::vector<TvkMemBitmap> planes;
    // The merged HDR panorama: float RGBA.
    TvkMemBitmap merged;
    // The tone-mapped panorama as written under each of kCameraCurves: 8-bit RGB.
    std::vector<TvkMemBitmap> toneMapped;
    // The middle exposure stitched alone, HDR off: 8-bit RGBA.
    TvkMemBitmap middle;
    // The merge alone, no other output asked for (the all-float route), under the project's
    // default camera curve: float RGBA.
    TvkMemBitmap mergedAlone;
};

// The shots at their true orientations in rowA's panorama, under the response they were made
// with and with no exposure of their own, written as JPEG under the name given.
void MakeProject(TorxProject& project, const rowa::BracketedRowA& example, const std::vector<rowa::Shot>& shots,
                 const wxString& output)
{
    rowa::AddBracketedShots(project, example, shots);
    rowa::SetTrueOrientations(project, shots);
    rowa::SetReferencePanorama(project, kPanoramaWidth);
    rowa::SetShotResponse(project);
    project.outputSettings.outputFile = output;
    project.outputSettings.outputFileType = kOwnTypeJpeg;
}

class StitchBracketedRowA : public testing::Test
{
protected:
    // The blend of each exposure and the merge handed over; the tone-mapped panorama alone,
    // written as JPEG, under each camera curve; the middle exposure's shots stitched alone as a
    // plain panorama; the merge alone as a new project's camera curve gives it.
    static void SetUpTestSuite()
    {
        stitches = std::make_unique<Stitches>();
        const rowa::BracketedRowA& example = rowa::BracketedShots(kShotWidth);
        TbqStitcherSettings settings = stitchtest::MakeSettings(nullptr, 2);
        TorxProject project(false);
        MakeProject(project, example, example.shots, stitches->folder.Path("bracketed.jpg"));
        project.hdrSettings.fileFormat = kHdrFormatRadiance;
        stitchtest::SetHdrOutputs(project, kTrueHdr, false, false, true, false, false, true);
        settings.StitchProject(project, "", false, &stitches->merged, &stitches->planes);
        for (const CameraCurve& curve : kCameraCurves)
        {
            TorxProject toneMapped(false);
            const std::string name = "toneMapped" + std::to_string(stitches->toneMapped.size()) + ".jpg";
            const wxString file = stitches->folder.Path(name);
            MakeProject(toneMapped, example, example.shots, file);
            curve.set(toneMapped);
            stitchtest::SetHdrOutputs(toneMapped, kTrueHdr, false, false, false, true, false, false);
            settings.StitchProject(toneMapped, "", false, nullptr, nullptr);
            stitches->toneMapped.emplace_back().LoadFromFile(file, true);
        }
        TorxProject middle(false);
        MakeProject(middle, example, rowa::MiddleExposureShots(example), stitches->folder.Path("middle.jpg"));
        std::vector<TvkMemBitmap> planes;
        settings.StitchProject(middle, "", false, nullptr, &planes);
        if (planes.size() == 1)
            stitches->middle = planes[0];
        TorxProject merge(false);
        MakeProject(merge, example, example.shots, stitches->folder.Path("merged.jpg"));
        SetDefaultEmorCoefficients(merge.cameraCurveParams, 5);
        stitchtest::SetHdrOutputs(merge, kTrueHdr, false, false, true, false, false, false);
        settings.StitchProject(merge, "", false, &stitches->mergedAlone, nullptr);
    }
    static void TearDownTestSuite() { stitches.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(stitches);
        ASSERT_EQ(stitches->planes.size(), rowa::Brackets().size());
        for (TvkMemBitmap& plane : stitches->planes)
            ASSERT_EQ(plane.GetPixelFormat(), (TvkPixelFormat{4, vkpf8BitInt}));
        ASSERT_EQ(stitches->merged.GetPixelFormat(), (TvkPixelFormat{4, vkpf32BitFloat}));
        ASSERT_EQ(stitches->toneMapped.size(), std::size(kCameraCurves));
        for (TvkMemBitmap& toneMapped : stitches->toneMapped)
            ASSERT_EQ(toneMapped.GetPixelFormat(), (TvkPixelFormat{3, vkpf8BitInt}));
        ASSERT_EQ(stitches->middle.GetPixelFormat(), (TvkPixelFormat{4, vkpf8BitInt}));
        ASSERT_EQ(stitches->mergedAlone.GetPixelFormat(), (TvkPixelFormat{4, vkpf32BitFloat}));
        for (TvkMemBitmap* bitmap : Bitmaps())
        {
            ASSERT_EQ(bitmap->GetWidth(), kPanoramaWidth);
            ASSERT_EQ(bitmap->GetHeight(), kPanoramaWidth / 2);
        }
    }

    static std::vector<TvkMemBitmap*> Bitmaps()
    {
        std::vector<TvkMemBitmap*> bitmaps{&stitches->merged, &stitches->middle, &stitches->mergedAlone};
        for (TvkMemBitmap& plane : stitches->planes)
            bitmaps.push_back(&plane);
        for (TvkMemBitmap& toneMapped : stitches->toneMapped)
            bitmaps.push_back(&toneMapped);
        return bitmaps;
    }

    // Calls visit(merged, planes, toneMapped) for every pixel that the merge and every
    // exposure cover whole; planes[k] is the pixel of the k-th exposure's blend, toneMapped[k]
    // that of the tone-mapped panorama under the k-th camera curve.
    template <class Visit>
    static void ForEachCoveredPixel(Visit visit)
    {
        Stitches& s = *stitches;
        const std::vector<TvkMemBitmap*> bitmaps = Bitmaps();
        for (TvkMemBitmap* bitmap : bitmaps)
            bitmap->BeginRead();
        std::vector<const std::uint8_t*> planes(s.planes.size());
        std::vector<const std::uint8_t*> toneMapped(s.toneMapped.size());
        for (int y = 0; y < kPanoramaWidth / 2; ++y)
        {
            for (TvkMemBitmap* bitmap : bitmaps)
                bitmap->KeepLineMapped(y);
            const auto* merged = reinterpret_cast<const float*>(s.merged.GetLine(y));
            for (int x = 0; x < kPanoramaWidth; ++x)
            {
                bool covered = merged[x * 4 + 3] >= 0.999f;
                for (size_t k = 0; k < planes.size(); ++k)
                {
                    planes[k] = s.planes[k].GetLine(y) + x * 4;
                    covered = covered && planes[k][3] == 255;
                }
                if (!covered)
                    continue;
                for (size_t k = 0; k < toneMapped.size(); ++k)
                    toneMapped[k] = s.toneMapped[k].GetLine(y) + x * 3;
                visit(merged + x * 4, planes, toneMapped);
            }
        }
        for (TvkMemBitmap* bitmap : bitmaps)
            bitmap->EndRead();
    }

    static std::unique_ptr<Stitches> stitches;
};

std::unique_ptr<Stitches> StitchBracketedRowA::stitches;

// A channel that some exposure holds gets a radiance above 0: the brighter exposures' where
// the darker are too dark, also where another channel of theirs clips; a channel is 0 only
// where every exposure is black.
TEST_F(StitchBracketedRowA, EveryCoveredChannelThatSomeExposureHoldsGetsARadiance)
{
    int covered = 0;
    int dropped = 0;
    ForEachCoveredPixel([&](const float* merged, const std::vector<const std::uint8_t*>& planes,
                            const std::vector<const std::uint8_t*>&) {
        ++covered;
        for (int c = 0; c < 3; ++c)
        {
            const bool held = std::any_of(planes.begin(), planes.end(), [&](const std::uint8_t* p) { return p[c] > 0; });
            if (held && !(merged[c] > 0))
            {
                ++dropped;
                break;
            }
        }
    });
    ASSERT_GT(covered, kPanoramaWidth * kPanoramaWidth / 4);
    EXPECT_EQ(dropped, 0) << "of " << covered << " covered pixels";
}

// Beside the middle exposure stitched alone, which blends its shots in their encoding: a
// channel that it holds at 10 or more (lit in every shot but the darkest) gets a radiance
// above 0 in the merge alone, also at the seams between differently exposed shots, where a
// blend in linear light falls below 0.
TEST_F(StitchBracketedRowA, EveryCoveredChannelThatThePlainStitchHoldsGetsARadiance)
{
    Stitches& s = *stitches;
    int covered = 0;
    int dropped = 0;
    s.mergedAlone.BeginRead();
    s.middle.BeginRead();
    for (int y = 0; y < kPanoramaWidth / 2; ++y)
    {
        s.mergedAlone.KeepLineMapped(y);
        s.middle.KeepLineMapped(y);
        const auto* merged = reinterpret_cast<const float*>(s.mergedAlone.GetLine(y));
        const std::uint8_t* middle = s.middle.GetLine(y);
        for (int x = 0; x < kPanoramaWidth; ++x)
        {
            if (merged[x * 4 + 3] < 0.999f || middle[x * 4 + 3] != 255)
                continue;
            ++covered;
            for (int c = 0; c < 3; ++c)
                if (middle[x * 4 + c] >= 10 && !(merged[x * 4 + c] > 0))
                {
                    ++dropped;
                    break;
                }
        }
    }
    s.middle.EndRead();
    s.mergedAlone.EndRead();
    ASSERT_GT(covered, kPanoramaWidth * kPanoramaWidth / 4);
    EXPECT_EQ(dropped, 0) << "of " << covered << " covered pixels";
}

// The default tone mapping of a plain bracketed set gives a picture about as bright as its
// middle exposure, with hardly a channel clipped, whichever camera curve linearised the shots.
TEST_F(StitchBracketedRowA, TheDefaultToneMappingKeepsTheMiddleExposuresBrightness)
{
    const size_t curves = std::size(kCameraCurves);
    double middleSum = 0;
    std::vector<double> toneMappedSums(curves);
    std::vector<long> clipped(curves);
    long channels = 0;
    const size_t middle = rowa::Brackets().size() / 2;
    ForEachCoveredPixel([&](const float*, const std::vector<const std::uint8_t*>& planes,
                            const std::vector<const std::uint8_t*>& toneMapped) {
        for (int c = 0; c < 3; ++c)
        {
            middleSum += planes[middle][c];
            for (size_t k = 0; k < curves; ++k)
            {
                toneMappedSums[k] += toneMapped[k][c];
                clipped[k] += toneMapped[k][c] >= 250 ? 1 : 0;
            }
            ++channels;
        }
    });
    ASSERT_GT(channels, 0);
    for (size_t k = 0; k < curves; ++k)
    {
        SCOPED_TRACE(kCameraCurves[k].name + std::string(" camera curve"));
        EXPECT_NEAR(toneMappedSums[k] / middleSum, 1.0, 0.15)
            << "mean " << toneMappedSums[k] / channels << " against " << middleSum / channels;
        EXPECT_LT(static_cast<double>(clipped[k]) / channels, 0.02);
    }
}

// Sources that hold linear light already are merged as they stand, whatever camera curve the
// project holds: the middle exposure's shots taken as linear and merged alone under a new
// project's default curve give their own values where the plain stitch holds them well exposed.
TEST_F(StitchBracketedRowA, LinearSourcesAreMergedAsTheyStand)
{
    const rowa::BracketedRowA& example = rowa::BracketedShots(kShotWidth);
    TorxProject project(false);
    MakeProject(project, example, rowa::MiddleExposureShots(example), stitches->folder.Path("linear.jpg"));
    SetDefaultEmorCoefficients(project.cameraCurveParams, 5);
    for (const auto& image : project.images)
        image->metadata.linear = true;
    stitchtest::SetHdrOutputs(project, kTrueHdr, false, false, true, false, false, false);
    TbqStitcherSettings settings = stitchtest::MakeSettings(nullptr, 2);
    TvkMemBitmap merged;
    settings.StitchProject(project, "", false, &merged, nullptr);
    ASSERT_EQ(merged.GetPixelFormat(), (TvkPixelFormat{4, vkpf32BitFloat}));
    ASSERT_EQ(merged.GetWidth(), kPanoramaWidth);
    std::vector<double> ratios;
    merged.BeginRead();
    stitches->middle.BeginRead();
    for (int y = 0; y < kPanoramaWidth / 2; ++y)
    {
        merged.KeepLineMapped(y);
        stitches->middle.KeepLineMapped(y);
        const auto* m = reinterpret_cast<const float*>(merged.GetLine(y));
        const std::uint8_t* plain = stitches->middle.GetLine(y);
        for (int x = 0; x < kPanoramaWidth; ++x)
            for (int c = 0; c < 3; ++c)
                if (m[x * 4 + 3] >= 0.999f && plain[x * 4 + 3] == 255 && plain[x * 4 + c] >= 50 &&
                    plain[x * 4 + c] <= 200)
                    ratios.push_back(m[x * 4 + c] * 255.0 / plain[x * 4 + c]);
    }
    stitches->middle.EndRead();
    merged.EndRead();
    ASSERT_GT(ratios.size(), static_cast<size_t>(kPanoramaWidth * kPanoramaWidth / 8));
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    EXPECT_NEAR(ratios[ratios.size() / 2], 1.0, 0.02) << "median of the merged values over the stored ones";
}

// The merge keeps the colours of the shots: where the middle exposure holds every channel well
// exposed, the merged channels keep its proportions in linear light, also where the brightest
// exposure clips one channel, though the exposures' stored values do not scale exactly as their
// exposure times say (as a camera's seldom do).
TEST_F(StitchBracketedRowA, TheMergeKeepsTheMiddleExposuresColours)
{
    const double power = 1.25; // the shots' response, as examples/rowA/README.md gives it
    const size_t middle = rowa::Brackets().size() / 2;
    double spreadSum = 0;
    int compared = 0;
    ForEachCoveredPixel([&](const float* merged, const std::vector<const std::uint8_t*>& planes,
                            const std::vector<const std::uint8_t*>&) {
        double lowest = 0, highest = 0;
        for (int c = 0; c < 3; ++c)
        {
            const int stored = planes[middle][c];
            if (stored < 50 || stored > 200)
                return;
            const double ratio = merged[c] / std::pow(stored / 255.0, power);
            lowest = c == 0 ? ratio : std::min(lowest, ratio);
            highest = c == 0 ? ratio : std::max(highest, ratio);
        }
        spreadSum += highest / lowest - 1;
        ++compared;
    });
    ASSERT_GT(compared, kPanoramaWidth * kPanoramaWidth / 8);
    EXPECT_LT(spreadSum / compared, 0.05) << "mean spread of the channels' ratios over " << compared << " pixels";
}
}
