// Debian's dcraw on a DNG written here: the shooting information, the decoded size and
// brightness order, and 8-bit results that are the 16-bit ones converted.
#include "ConvertLine.h"
#include "FileTestSupport.h"
#include "ThrownMessage.h"
#include "TestDng.h"
#include "TvkDCRaw.h"
#include "TvkExifDateTime.h"
#include "TvkMemBitmap.h"
#include "TvkRawFileInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <vector>

namespace
{
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// The installed dcraw, found on PATH as the application finds a bare name, for the test's scope.
class RealDCRaw : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!ToolExists("dcraw"))
            GTEST_SKIP() << "dcraw is not installed (scripts/install-deps.sh installs it)";
        SetDCRawPath("dcraw");
        path = folder.Native("gradient.dng");
        // The brightest sample, at x = 63 and y = 47, is 2000 + 44100 + 7050 = 53150, so the cast
        // never wraps and the gradient rises without a break.
        dngtest::WriteTestDng(path, kWidth, kHeight,
                              [](int x, int y) { return static_cast<std::uint16_t>(2000 + 700 * x + 150 * y); },
                              "2021:06:15 10:20:30");
    }
    // gtest calls this after a skipped SetUp too, when there is merely nothing to undo.
    void TearDown() override { SetDCRawPath(wxString()); }

    TemporaryFolder folder;
    std::string path;
};

// Needs a bitmap of three 16-bit channels on which the caller has called BeginRead. It copies only
// the pixels, 384 bytes for a width of 64, and leaves out any padding at the line's end.
std::vector<std::uint16_t> Row16(TvkMemBitmap& bitmap, int y)
{
    std::vector<std::uint16_t> row(static_cast<std::size_t>(bitmap.GetWidth()) * 3);
    std::memcpy(row.data(), bitmap.GetLine(y), row.size() * 2);
    return row;
}

TEST_F(RealDCRaw, ShootingInformationComesFromTheFile)
{
    ScopedEnvironment environment;
    // Away from UTC, a zone applied only once between reading and formatting would show: in June
    // the hour would be off by two.
    environment.Set("TZ", "Europe/Berlin");
    tzset();
    TvkRawFileInfo info;
    GetRawFileInfo(wxString::FromUTF8(path), info);
    tzset();
    EXPECT_EQ(info.camera, "Orvex Test");
    // The shutter time is 1/250 second. It and the aperture are fractions read from dcraw's text,
    // hence the tolerances.
    EXPECT_NEAR(info.shutterTime, 0.004, 1e-12);
    EXPECT_NEAR(info.aperture, 5.6, 1e-9);
    EXPECT_EQ(info.isoSpeed, 200);
    EXPECT_EQ(info.focalLength, 50);
    EXPECT_EQ(FormatExifDateTime(info.captureTime), "2021:06:15 10:20:30");
    EXPECT_EQ(info.rawColors, 3);
    // Only a positive size is asked for, because dcraw decides how much of the 64x48 samples it
    // puts out; the next test compares this size with the decoded image.
    EXPECT_GT(info.outputWidth, 0);
    EXPECT_GT(info.outputHeight, 0);
}

TEST_F(RealDCRaw, DecodedImageHasTheReportedSizeAndKeepsTheGradient)
{
    TvkRawFileInfo info;
    GetRawFileInfo(wxString::FromUTF8(path), info);
    TvkMemBitmap wide;
    LoadRawFile(nullptr, wxString::FromUTF8(path), wide, false);
    // These are assertions because the loop below takes its rows and byte counts from the sizes
    // and formats; going on after a mismatch would compare unrelated memory.
    ASSERT_EQ(wide.GetWidth(), info.outputWidth);
    ASSERT_EQ(wide.GetHeight(), info.outputHeight);
    ASSERT_EQ(wide.GetPixelFormat(), (TvkPixelFormat{3, vkpf16BitInt}));
    TvkMemBitmap narrow;
    LoadRawFile(nullptr, wxString::FromUTF8(path), narrow, true);
    ASSERT_EQ(narrow.GetPixelFormat(), pf24bit);
    ASSERT_EQ(narrow.GetWidth(), wide.GetWidth());
    wide.BeginRead();
    narrow.BeginRead();
    TvkByteBuffer scratch;
    std::vector<std::uint8_t> converted(static_cast<std::size_t>(wide.GetWidth()) * 3);
    for (int y = 0; y < wide.GetHeight(); ++y)
    {
        const std::vector<std::uint16_t> row = Row16(wide, y);
        // The 16-bit load serves as the reference: its converted row must equal the row of the
        // separate 8-bit load byte for byte.
        ConvertLine(row.data(), converted.data(), TvkPixelFormat{3, vkpf16BitInt}, pf24bit, wide.GetWidth(), false,
                    false, scratch);
        EXPECT_EQ(std::memcmp(narrow.GetLine(y), converted.data(), converted.size()), 0) << y;
        // Away from the borders, where demosaicing has whole neighbourhoods, brightness grows to the right.
        if (y < 4 || y >= wide.GetHeight() - 4)
            continue;
        // Below any possible sum, so the first column passes even if it is black.
        int previous = -1;
        // Over four columns the raw samples rise by 4 * 700 = 2800, a step large enough to stay
        // visible after dcraw's colour processing. The columns near both edges are left out like
        // the rows.
        for (int x = 4; x < wide.GetWidth() - 4; x += 4)
        {
            // The sum of the three channels is compared, so a single channel may dip as long as
            // the pixel as a whole gets brighter. Its largest value, 3 * 65535 = 196605, fits an
            // int.
            const int brightness = row[3 * x] + row[3 * x + 1] + row[3 * x + 2];
            EXPECT_GT(brightness, previous) << x << "," << y;
            previous = brightness;
        }
    }
    narrow.EndRead();
    wide.EndRead();
}
}
