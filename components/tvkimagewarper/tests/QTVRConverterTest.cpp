// Cube faces and QuickTime VR movies from panoramas: face size, tile grid, marker directions, nona's faces, tiles, sampling and cancellation.
#include "BitmapTestSupport.h"
#include "FileTestSupport.h"
#include "QTVRTestSupport.h"
#include "TvkQTVRConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using bitmaptest::CountedProgress;
using bitmaptest::ReadPixels;
using bitmaptest::TestMemory;
using bitmaptest::WritePixels;

constexpr double kDegree = M_PI / 180;

// Yaw and pitch in degrees of faces 0..5: front, right, back, left, up, down.
const double kFaceYaw[6] = {0, 90, 180, -90, 0, 0};
const double kFacePitch[6] = {0, 0, 0, 0, 90, -90};

struct Direction
{
    double x, y, z; // right, up, forward
};

Direction FromAngles(double longitude, double latitude)
{
    return {std::cos(latitude * kDegree) * std::sin(longitude * kDegree), std::sin(latitude * kDegree),
            std::cos(latitude * kDegree) * std::cos(longitude * kDegree)};
}

double Dot(const Direction& a, const Direction& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Where a direction lands on a face F pixels wide (pixel i covering [i, i + 1)); false behind
// the face or outside its middle 80 %.
bool FacePosition(const Direction& d, int face, double size, double& x, double& y)
{
    const double yaw = kFaceYaw[face] * kDegree;
    const double pitch = kFacePitch[face] * kDegree;
    const Direction forward{std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
    const Direction right{std::cos(yaw), 0, -std::sin(yaw)};
    const Direction up{-std::sin(pitch) * std::sin(yaw), std::cos(pitch), -std::sin(pitch) * std::cos(yaw)};
    const double depth = Dot(d, forward);
    if (depth <= 0)
        return false;
    const double u = Dot(d, right) / depth;
    const double v = Dot(d, up) / depth;
    x = size / 2 * (1 + u);
    y = size / 2 * (1 - v);
    return std::fabs(u) < 0.8 && std::fabs(v) < 0.8;
}

// A 360 x 180 degree equirectangular RGB panorama whose pixel colour is paint (direction of
// the pixel centre).
void PaintPanorama(TvkMemBitmap& panorama, int width, const TvkPixelFormat& format,
                   const std::function<void(const Direction&, float rgb[3])>& paint)
{
    const int height = width / 2;
    panorama.SetSizeAndFormat(width, height, format, false);
    const bool floats = format.DataType() == vkpf32BitFloat;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * format.BytesPerPixel());
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            float rgb[3];
            paint(FromAngles((i + 0.5 - width / 2.0) * 360 / width, (height / 2.0 - j - 0.5) * 180 / height), rgb);
            const std::size_t at = (static_cast<std::size_t>(j) * width + i) * 3;
            for (int c = 0; c < 3; ++c)
            {
                if (floats)
                    std::memcpy(pixels.data() + 4 * (at + c), &rgb[c], 4);
                else
                    pixels[at + c] = static_cast<std::uint8_t>(std::lrint(std::clamp(rgb[c], 0.0f, 1.0f) * 255));
            }
        }
    WritePixels(panorama, pixels);
}

std::vector<std::uint8_t> RenderFace(TvkMemBitmap& panorama, int face, int size, const TvkPixelFormat& format)
{
    TvkMemBitmap bitmap;
    bitmap.SetPixelFormat(format.NumChannels(), format.DataType());
    RenderCubeFace(nullptr, panorama, bitmap, face, vkwpEquirectangular, 360, size);
    EXPECT_EQ(bitmap.GetWidth(), size);
    EXPECT_EQ(bitmap.GetHeight(), size);
    EXPECT_EQ(bitmap.GetPixelFormat(), format);
    return ReadPixels(bitmap);
}

const TvkPixelFormat kRGB8{3, vkpf8BitInt};
const TvkPixelFormat kRGBFloat{3, vkpf32BitFloat};

TEST(CubeTileGrid, TilesOfAboutThreeHundredPixelsOverlappingByOne)
{
    struct Case
    {
        int request, tileSize, tilesPerSide, faceSize;
    };
    for (const Case& c : std::vector<Case>{{1000, 334, 3, 1000},
                                           {300, 300, 1, 300},
                                           {449, 449, 1, 449},
                                           {450, 226, 2, 451},
                                           {500, 251, 2, 501},
                                           {1, 2, 1, 2},
                                           {0, 2, 1, 2},
                                           {-40, 2, 1, 2},
                                           {std::numeric_limits<int>::min(), 2, 1, 2}})
    {
        int tileSize = 0, tilesPerSide = 0, faceSize = 0;
        CubeTileGrid(c.request, tileSize, tilesPerSide, faceSize);
        EXPECT_EQ(tileSize, c.tileSize) << c.request;
        EXPECT_EQ(tilesPerSide, c.tilesPerSide) << c.request;
        EXPECT_EQ(faceSize, c.faceSize) << c.request;
    }
}

TEST(CubeTileGrid, AGridLargerThanAnIntIsAsserted)
{
    // The largest sizes round up to a grid of 7182220 tiles of 300 pixels, past INT_MAX.
    for (const int request : {std::numeric_limits<int>::max() - 15, std::numeric_limits<int>::max()})
    {
        int tileSize = 0, tilesPerSide = 0, faceSize = 0;
        EXPECT_EQ(MessageOf([&] { CubeTileGrid(request, tileSize, tilesPerSide, faceSize); }).rfind("声明失败", 0), 0u)
            << request;
    }
    int tileSize = 0, tilesPerSide = 0, faceSize = 0;
    CubeTileGrid(std::numeric_limits<int>::max() - 16, tileSize, tilesPerSide, faceSize);
    EXPECT_EQ(tileSize, 300);
    EXPECT_EQ(std::int64_t{tileSize - 1} * tilesPerSide + 1, faceSize);
}

TEST(CubeFaceSize, TheFaceHasThePanoramasScale)
{
    struct Case
    {
        TvkWarpProjection projection;
        double hfov, width, size;
    };
    for (const Case& c : std::vector<Case>{{vkwpEquirectangular, 360, 2048, 2048 / M_PI},
                                           {vkwpEquirectangular, 180, 1000, 2000 / M_PI},
                                           {vkwpRectilinear, 90, 777, 777},
                                           {vkwpEquirectangular, 360, 2, 1}})
        EXPECT_NEAR(GetCubeFaceSize(c.projection, c.hfov, c.width), c.size, 1e-9) << c.width;
}

TEST(CubeFaces, AFaceOutsideTheCubeIsAsserted)
{
    TestMemory memory;
    TvkMemBitmap panorama;
    panorama.SetSizeAndFormat(16, 8, kRGB8, false);
    for (const int faceIndex : {-1, 6, 1000000})
    {
        TvkMemBitmap face;
        face.SetPixelFormat(3, vkpf8BitInt);
        EXPECT_EQ(MessageOf([&] { RenderCubeFace(nullptr, panorama, face, faceIndex, vkwpEquirectangular, 360, 8); })
                      .rfind("声明失败", 0),
                  0u)
            << faceIndex;
        EXPECT_TRUE(face.IsEmpty()) << faceIndex;
    }
}

// Small bright spots at known directions of a 2048 x 1024 panorama land where a 90-degree
// view in the face's direction puts them, within a pixel, on all six faces.
TEST(CubeFaces, MarkersLandWhereTheFacesLook)
{
    TestMemory memory;
    const std::vector<std::pair<double, double>> markers{
        {0, 0},   {25, 15},   {90, 0},     {60, -20}, {180, 0}, {160, 30},
        {-90, 0}, {-110, -25}, {0, 89.99}, {45, 60},  {0, -90}, {-120, -65}};
    std::vector<Direction> directions;
    for (const auto& [longitude, latitude] : markers)
        directions.push_back(FromAngles(longitude, latitude));
    const double sigma = 0.4 * kDegree;
    TvkMemBitmap panorama;
    PaintPanorama(panorama, 2048, kRGB8, [&](const Direction& d, float rgb[3]) {
        float spot = 0;
        for (const Direction& marker : directions)
        {
            const double angle = std::acos(std::min(1.0, Dot(d, marker)));
            if (angle < 4 * sigma)
                spot = std::max(spot, static_cast<float>(std::exp(-angle * angle / (2 * sigma * sigma))));
        }
        rgb[0] = rgb[1] = rgb[2] = spot;
    });
    const int size = 652;
    int found = 0;
    for (int face = 0; face < 6; ++face)
    {
        const auto pixels = RenderFace(panorama, face, size, kRGB8);
        for (std::size_t m = 0; m < directions.size(); ++m)
        {
            double x = 0, y = 0;
            if (!FacePosition(directions[m], face, size, x, y))
                continue;
            ++found;
            double sum = 0, sumX = 0, sumY = 0;
            for (int j = static_cast<int>(y) - 12; j <= static_cast<int>(y) + 12; ++j)
                for (int i = static_cast<int>(x) - 12; i <= static_cast<int>(x) + 12; ++i)
                {
                    const double weight = pixels[(static_cast<std::size_t>(j) * size + i) * 3 + 1];
                    sum += weight;
                    sumX += weight * (i + 0.5);
                    sumY += weight * (j + 0.5);
                }
            ASSERT_GT(sum, 0) << "face " << face << ", marker " << m;
            EXPECT_NEAR(sumX / sum, x, 1.0) << "face " << face << ", marker " << m;
            EXPECT_NEAR(sumY / sum, y, 1.0) << "face " << face << ", marker " << m;
        }
    }
    EXPECT_EQ(found, 12);
}

// A float panorama is sampled with the negative lobes of the bicubic kernel cut, so a hard
// edge stays within its two levels; an 8-bit one keeps the plain kernel, which overshoots.
TEST(CubeFaces, FloatPanoramasAreSampledWithoutNegativeLobes)
{
    TestMemory memory;
    for (const TvkPixelFormat& format : {kRGBFloat, kRGB8})
    {
        const bool floats = format.DataType() == vkpf32BitFloat;
        TvkMemBitmap panorama;
        PaintPanorama(panorama, 512, format, [](const Direction& d, float rgb[3]) {
            rgb[0] = rgb[1] = rgb[2] = d.x < 0.1 ? 0.25f : 0.75f;
        });
        const auto pixels = RenderFace(panorama, 0, 300, format);
        float low = 1, high = 0;
        for (std::size_t i = 0; i < pixels.size() / (floats ? 4 : 1); ++i)
        {
            float value = 0;
            if (floats)
                std::memcpy(&value, pixels.data() + 4 * i, 4);
            else
                value = pixels[i] / 255.0f;
            low = std::min(low, value);
            high = std::max(high, value);
        }
        if (floats)
        {
            EXPECT_GE(low, 0.25f - 1e-6f);
            EXPECT_LE(high, 0.75f + 1e-6f);
        }
        else
            EXPECT_TRUE(low < 0.25f - 2 / 255.0f || high > 0.75f + 2 / 255.0f) << low << " " << high;
    }
}

// Stripes one panorama pixel wide: a face far smaller than the panorama's scale gathers from
// a footprint wide enough to average them to grey, while a face at that scale shows them.
TEST(CubeFaces, SmallFacesAverageFineDetailInsteadOfAliasingIt)
{
    TestMemory memory;
    TvkMemBitmap panorama;
    panorama.SetSizeAndFormat(1024, 512, kRGB8, false);
    std::vector<std::uint8_t> stripes(1024 * 512 * 3);
    for (std::size_t i = 0; i < stripes.size(); ++i)
        stripes[i] = (i / 3) % 2 ? 255 : 0;
    WritePixels(panorama, stripes);
    struct Case
    {
        int size;
        double lowestSpread, highestSpread;
    };
    const int natural = static_cast<int>(GetCubeFaceSize(vkwpEquirectangular, 360, 1024));
    for (const Case& c : std::vector<Case>{{natural / 4, 0, 8}, {natural, 60, 255}})
    {
        const auto pixels = RenderFace(panorama, 0, c.size, kRGB8);
        // Spread of the middle half of the face, away from the stretched corners.
        double sum = 0, squares = 0, count = 0;
        for (int j = c.size / 4; j < 3 * c.size / 4; ++j)
            for (int i = c.size / 4; i < 3 * c.size / 4; ++i)
            {
                const double value = pixels[(static_cast<std::size_t>(j) * c.size + i) * 3];
                sum += value;
                squares += value * value;
                ++count;
            }
        const double spread = std::sqrt(squares / count - (sum / count) * (sum / count));
        EXPECT_GE(spread, c.lowestSpread) << c.size;
        EXPECT_LE(spread, c.highestSpread) << c.size;
    }
}

// A smooth pattern with detail about 30 pixels across, so that a pixel of misplacement costs
// several decibels.
void PaintPattern(const Direction& d, float rgb[3])
{
    rgb[0] = static_cast<float>(0.5 + 0.4 * d.x);
    rgb[1] = static_cast<float>(0.5 + 0.4 * std::sin(12 * d.y + 3 * d.z));
    rgb[2] = static_cast<float>(0.5 + 0.3 * std::sin(20 * d.x) * std::cos(18 * d.z + d.y));
}

// nona renders the same 90-degree views of the panorama; ours reach at least 35 dB against them.
TEST(CubeFaces, FacesAgreeWithNonasViews)
{
    for (const char* tool : {"nona", "convert"})
        if (!ToolExists(tool))
            GTEST_SKIP() << tool << " is missing (scripts/install-deps.sh installs it)";
    TestMemory memory;
    TemporaryFolder folder;
    TvkMemBitmap panorama;
    PaintPanorama(panorama, 1024, kRGB8, &PaintPattern);
    panorama.SaveToFileAs(folder.Path("pano.tif"), vkifTIFF, nullptr);
    const int size = 326;
    for (int face = 0; face < 6; ++face)
    {
        // nona turns the source image; turning it against the view shows the face.
        const std::string script = folder.Native("face.pto");
        WriteBytes(script, "p f0 w" + std::to_string(size) + " h" + std::to_string(size) + " v90 n\"TIFF\"\nm i0\n" +
                               "i w1024 h512 f4 v360 y" + std::to_string(-kFaceYaw[face]) + " p" +
                               std::to_string(-kFacePitch[face]) + " r0 n\"" + folder.Native("pano.tif") + "\"\n");
        const auto run = oracle::Run("nona", {"-o", folder.Native("face"), script}, "");
        ASSERT_TRUE(run.has_value()) << face;
        const auto theirs =
            oracle::Run("convert", {folder.Native("face.tif"), "-alpha", "off", "-depth", "8", "rgb:-"}, "");
        ASSERT_TRUE(theirs.has_value() && theirs->size() == std::size_t(size) * size * 3) << face;
        const auto ours = RenderFace(panorama, face, size, kRGB8);
        double squares = 0;
        for (std::size_t i = 0; i < ours.size(); ++i)
        {
            const double difference = double(ours[i]) - std::uint8_t((*theirs)[i]);
            squares += difference * difference;
        }
        const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(squares / ours.size(), 1e-12));
        EXPECT_GE(psnr, 35) << "face " << face;
    }
}

class QTVRConversion : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string missing = oracle::NumpyMissingReason();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        PaintPanorama(m_Panorama, 720, kRGB8, &PaintPattern);
    }

    std::int64_t Allocated() const { return m_Memory.manager->GetStatistics().allocated; }

    TestMemory m_Memory;
    TemporaryFolder m_Folder;
    TvkMemBitmap m_Panorama;
    const TvkQTVRViewLimits m_Limits{10, -100, 200, 5, -60, 70, 50, 20, 100};
};

// Every video sample is its region of the rendered face, {c (T - 1), r (T - 1), T, T}, saved
// alone; with one tile per side the tiles are the faces themselves.
TEST_F(QTVRConversion, SamplesAreTheFaceRegionsInOrder)
{
    struct Case
    {
        int request, tileSize, tilesPerSide;
    };
    for (const Case& c : std::vector<Case>{{40, 40, 1}, {450, 226, 2}})
    {
        SCOPED_TRACE(c.request);
        TvkQTVRConverter converter;
        converter.Convert(&m_Panorama, m_Folder.Path("m.mov"), vkwpEquirectangular, 360, c.request, &m_Limits, 70,
                          800, 600);
        const int faceSize = (c.tileSize - 1) * c.tilesPerSide + 1;
        std::vector<std::unique_ptr<TvkMemBitmap>> regions;
        for (int face = 0; face < 6; ++face)
        {
            TvkMemBitmap bitmap;
            bitmap.SetPixelFormat(3, vkpf8BitInt);
            RenderCubeFace(nullptr, m_Panorama, bitmap, face, vkwpEquirectangular, 360, faceSize);
            for (int r = 0; r < c.tilesPerSide; ++r)
                for (int col = 0; col < c.tilesPerSide; ++col)
                {
                    regions.push_back(std::make_unique<TvkMemBitmap>());
                    regions.back()->CopyRectFrom(
                        bitmap, TvkRect{col * (c.tileSize - 1), r * (c.tileSize - 1), c.tileSize, c.tileSize}, 0,
                        false);
                }
        }
        std::vector<TvkMemBitmap*> expected;
        for (const auto& region : regions)
            expected.push_back(region.get());
        const std::string movie = m_Folder.Native("m.mov");
        EXPECT_EQ(qtvrtest::Walk(movie, "w['tracks'][2]['md5']"), qtvrtest::JpegDigests(expected, 70));
        // The limits arrive by name: minimum, maximum and default of pan, tilt and field of view.
        EXPECT_EQ(qtvrtest::Walk(movie, "[w['cuvw'], [w['tracks'][0]['width'] >> 16, w['tracks'][0]['height'] >> 16]]"),
                  "[[-100.0,200.0,-60.0,70.0,20.0,100.0,10.0,5.0,50.0],[800,600]]");
        EXPECT_EQ(qtvrtest::Walk(movie, "len(w['cufa'])"), std::to_string(6 * c.tilesPerSide * c.tilesPerSide));
    }
}

TEST_F(QTVRConversion, EmptyPanoramasAndBadFieldsOfViewAreAssertedBeforeAnyFile)
{
    TvkMemBitmap empty;
    empty.SetPixelFormat(3, vkpf8BitInt);
    struct Case
    {
        TvkMemBitmap* panorama;
        double hfov;
    };
    for (const Case& c : std::vector<Case>{{&empty, 360}, {nullptr, 360}, {&m_Panorama, 0}, {&m_Panorama, -10},
                                           {&m_Panorama, NAN}, {&m_Panorama, INFINITY}})
    {
        TvkQTVRConverter converter;
        const std::string message = MessageOf([&] {
            converter.Convert(c.panorama, m_Folder.Path("m.mov"), vkwpEquirectangular, c.hfov, 40, &m_Limits, 70,
                              800, 600);
        });
        EXPECT_EQ(message.rfind("声明失败", 0), 0u) << c.hfov << ": " << message;
        EXPECT_TRUE(m_Folder.Names().empty());
    }
}

// Cancelling at a progress step leaves no tile or face bitmap, no file and the progress levels
// as they were: at every step with one tile per face, at steps spread over the whole run
// (rendering, cutting, writing) with two.
TEST_F(QTVRConversion, CancellingLeavesNothingBehind)
{
    for (const auto& [request, tries] : std::vector<std::pair<int, int>>{{8, 0}, {450, 8}})
    {
        int steps = 0;
        {
            CountedProgress counted;
            TvkQTVRConverter converter;
            converter.m_Progress = counted.progress.get();
            converter.Convert(&m_Panorama, m_Folder.Path("m.mov"), vkwpEquirectangular, 360, request, &m_Limits, 70,
                              800, 600);
            steps = counted.Steps();
        }
        std::filesystem::remove(m_Folder.Native("m.mov"));
        ASSERT_GE(steps, 12) << request;
        std::vector<int> cancelAt;
        for (int k = 1; k <= (tries ? tries : steps); ++k)
            cancelAt.push_back(tries ? k * steps / tries : k);
        const std::int64_t allocated = Allocated();
        for (const int step : cancelAt)
        {
            CountedProgress counted;
            counted.abortAt = step;
            TvkQTVRConverter converter;
            converter.m_Progress = counted.progress.get();
            EXPECT_THROW(converter.Convert(&m_Panorama, m_Folder.Path("m.mov"), vkwpEquirectangular, 360, request,
                                           &m_Limits, 70, 800, 600),
                         TvkAbort)
                << request << " at " << step;
            EXPECT_EQ(Allocated(), allocated) << request << " at " << step;
            EXPECT_TRUE(m_Folder.Names().empty()) << request << " at " << step;
            EXPECT_EQ(counted.Depth(), 1u) << request << " at " << step;
        }
    }
}

// A swap folder that fills up during a conversion, while the faces are rendered or while the
// movie is written, is named with its reason: the movie's file is neither blamed for it nor
// left behind, and the conversion's swap files go with it.
TEST(QTVRSwapFailures, AFullSwapFolderIsNamedAndTheMovieIsNotBlamed)
{
    // No memory budget: every chunk that is not mapped goes to its swap file.
    TestMemory memory(0);
    TemporaryFolder folder;
    TvkMemBitmap panorama;
    PaintPanorama(panorama, 360, kRGB8, &PaintPattern);
    const TvkQTVRViewLimits limits{0, -180, 180, 0, -90, 90, 90, 10, 120};
    const auto convert = [&] {
        TvkQTVRConverter converter;
        converter.Convert(&panorama, folder.Path("m.mov"), vkwpEquirectangular, 360, 200, &limits, 70, 800, 600);
    };
    memory.files->claims = 0;
    convert();
    const long claims = memory.files->claims;
    // The panorama's own swap file, made during the conversion, stays with the panorama.
    const std::int64_t onDisk = memory.manager->GetStatistics().onDisk;
    std::filesystem::remove(folder.Native("m.mov"));
    ASSERT_GE(claims, 3);
    bool failedWhileWriting = false;
    for (long failing = 1; failing <= claims; ++failing)
    {
        SCOPED_TRACE(failing);
        memory.files->claims = 0;
        memory.files->failingClaim = failing;
        bool refused = false;
        memory.files->beforeFailingClaim = [&] {
            refused = true;
            failedWhileWriting |= !folder.Names().empty();
        };
        const std::string message = MessageOf(convert);
        // The panorama keeps the swap file of the first run: later runs may claim one less.
        if (!refused)
        {
            EXPECT_EQ(message, "");
            std::filesystem::remove(folder.Native("m.mov"));
            continue;
        }
        EXPECT_EQ(message.rfind("Failed to create a temporary file", 0), 0u) << message;
        EXPECT_NE(message.find("File name: " + memory.Folder() + "/BQ"), std::string::npos) << message;
        EXPECT_NE(message.find("Error: No space left on device 0x1C"), std::string::npos) << message;
        EXPECT_EQ(message.find("m.mov"), std::string::npos) << message;
        EXPECT_TRUE(folder.Names().empty());
        EXPECT_EQ(memory.manager->GetStatistics().onDisk, onDisk);
    }
    memory.files->failingClaim = 0;
    EXPECT_TRUE(failedWhileWriting) << "no claim was refused while the movie was written";
}
}
