// The image probe on raw camera files: what dcraw reports, and false whenever it cannot size
// the file.
#include "FakeDCRaw.h"
#include "TestDng.h"
#include "TorxImageFileProbe.h"
#include "TorxImageMetadata.h"
#include "TvkExifDateTime.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{
// Runs ProbeImageFile against three kinds of dcraw: the installed one on a generated DNG, a script
// that prints chosen output, and a path where no program exists. The dcraw path is set apart from
// the probe call and stays in force after it, so the tests that set it also clear it. Outputs
// start at values a correct probe would replace, which exposes one left unwritten.
TEST(RawImageProbe, DCRawsInformationGivesTheSizeAndTheShootingData)
{
    if (!ToolExists("dcraw"))
        GTEST_SKIP() << "dcraw is not installed (scripts/install-deps.sh installs it)";
    TemporaryFolder folder;
    const std::string path = folder.Native("gradient.dng");
    // The brightest pixel is 2000 + 700 * 63 + 150 * 47 = 53150, so the gradient fits 16 bits
    // without wrapping.
    dngtest::WriteTestDng(path, 64, 48, [](int x, int y) { return static_cast<std::uint16_t>(2000 + 700 * x + 150 * y); },
                          "2021:06:15 10:20:30");
    SetDCRawPath("dcraw");
    ScopedEnvironment environment;
    // Berlin is two hours ahead of UTC on this June date, so a capture time confused between UTC
    // and local time would miss 10:20:30.
    environment.Set("TZ", "Europe/Berlin");
    tzset();
    int width = 0, height = 0, rotation = 7;
    TorxImageMetadata metadata;
    const bool sized = ProbeImageFile(wxString::FromUTF8(path), &width, &height, &rotation, true, &metadata);
    // Cleared before the assertions, because a failing ASSERT_TRUE leaves the test at once.
    SetDCRawPath(wxString());
    tzset();
    ASSERT_TRUE(sized);
    // dcraw develops the whole sensor here: its output size is the written one.
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(rotation, 0);
    EXPECT_NEAR(metadata.aperture, 5.6, 1e-9);
    EXPECT_NEAR(metadata.exposureTime, 0.004, 1e-12);
    EXPECT_EQ(metadata.iso, 200);
    EXPECT_EQ(metadata.focalLength, 50);
    EXPECT_EQ(FormatExifDateTime(metadata.captureTime), "2021:06:15 10:20:30");
    EXPECT_EQ(metadata.pixelFormat, (TvkPixelFormat{3, vkpf16BitInt}));
    EXPECT_TRUE(metadata.linear);
    EXPECT_FALSE(metadata.gpsLongitudeValid || metadata.gpsLatitudeValid || metadata.gpsAltitudeValid);
}

TEST(RawImageProbe, OnlyAPositiveSizeFromDCRawCounts)
{
    struct Case
    {
        const char* script;
        bool sized;
        int width;
        int height;
    };
    FakeDCRaw fake("exit 0");
    WriteBytes(fake.folder.Native("a.NEF"), "not really a raw file");
    // The failures differ: an error exit, a negative size, one zero side, and a successful exit
    // without any size line. The doubled backslashes leave \n for the shell's printf to turn into
    // line breaks.
    for (const Case& c : {Case{"printf 'Output size: 30 x 20\\nAperture: f/4.0\\n'", true, 30, 20},
                          Case{"echo 'a.NEF: cannot decode' >&2; exit 1", false, 0, 0},
                          Case{"echo 'Output size: -1 x -1'", false, 0, 0},
                          Case{"echo 'Output size: 30 x 0'", false, 0, 0},
                          Case{"echo 'Camera: nothing sized'", false, 0, 0}})
    {
        fake.Rewrite(c.script);
        int width = -3, height = -3;
        TorxImageMetadata metadata;
        metadata.aperture = 11;
        EXPECT_EQ(ProbeImageFile(fake.folder.Path("a.NEF"), &width, &height, nullptr, false, &metadata), c.sized)
            << c.script;
        EXPECT_EQ(width, c.width) << c.script;
        EXPECT_EQ(height, c.height) << c.script;
        // Nothing of an earlier file survives a failed probe.
        EXPECT_EQ(metadata.aperture, c.sized ? 4.0 : -1.0) << c.script;
    }
}

TEST(RawImageProbe, AMissingDCRawIsAFailedProbeNotAnError)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("b.cr2"), "x");
    SetDCRawPath(folder.Path("no-such-dcraw"));
    int width = -3;
    EXPECT_FALSE(ProbeImageFile(folder.Path("b.cr2"), &width, nullptr, nullptr, false, nullptr));
    SetDCRawPath(wxString());
    // A failed probe still writes the size: the -3 must have become 0.
    EXPECT_EQ(width, 0);
}
}
