// The bracketed rowA example: every shot three times, its stored values halved, kept and
// doubled, with the exposure times that make the sets in its EXIF data, as our reader and
// exiftool read them, and its truth written beside it.
#include "FileTestSupport.h"
#include "RowABrackets.h"
#include "TestPaths.h"
#include "TorxImageFileProbe.h"
#include "TorxImageMetadata.h"
#include "TvkMemBitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 300;

wxString RowAFolder()
{
    return wxString::FromUTF8(std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/");
}

class RowABrackets : public testing::Test
{
protected:
    void SetUp() override { shots = rowa::WriteBracketedShots(RowAFolder(), folder.Path() + "/", kWidth); }

    TemporaryFolder folder;
    std::vector<rowa::Shot> shots;
};

// Mean green of the pixels whose green in the middle exposure lies in [low, high].
double MeanGreen(TvkMemBitmap& bitmap, TvkMemBitmap& middle, int low, int high)
{
    double sum = 0;
    int count = 0;
    bitmap.BeginRead();
    middle.BeginRead();
    for (int y = 0; y < bitmap.GetHeight(); ++y)
    {
        bitmap.KeepLineMapped(y);
        middle.KeepLineMapped(y);
        const std::uint8_t* row = bitmap.GetLine(y);
        const std::uint8_t* reference = middle.GetLine(y);
        for (int x = 0; x < bitmap.GetWidth(); ++x)
            if (reference[x * 3 + 1] >= low && reference[x * 3 + 1] <= high)
            {
                sum += row[x * 3 + 1];
                ++count;
            }
    }
    middle.EndRead();
    bitmap.EndRead();
    return count > 0 ? sum / count : 0;
}

TEST_F(RowABrackets, EveryShotThreeTimesWithItsExposureTimeAndScaledValues)
{
    const std::vector<rowa::Shot> truth = rowa::ReadTruth(RowAFolder() + "truth.txt");
    const std::vector<rowa::Bracket>& brackets = rowa::Brackets();
    ASSERT_EQ(shots.size(), truth.size() * brackets.size());
    const std::vector<rowa::Shot> written = rowa::ReadTruth(folder.Path("truth.txt"));
    ASSERT_EQ(written.size(), shots.size());
    for (size_t i = 0; i < shots.size(); ++i)
    {
        const rowa::Shot& original = truth[i / brackets.size()];
        const rowa::Bracket& bracket = brackets[i % brackets.size()];
        SCOPED_TRACE(shots[i].file);
        EXPECT_EQ(shots[i].file, original.file.substr(0, original.file.rfind('.')) + bracket.suffix + ".jpg");
        EXPECT_EQ(shots[i].yaw, original.yaw);
        EXPECT_DOUBLE_EQ(shots[i].exposure, original.exposure * bracket.factor);
        EXPECT_EQ(written[i].file, shots[i].file);
        EXPECT_EQ(written[i].exposure, shots[i].exposure);
        int width = 0, height = 0, rotation = 0;
        TorxImageMetadata metadata;
        ASSERT_TRUE(ProbeImageFile(folder.Path(shots[i].file), &width, &height, &rotation, true, &metadata));
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kWidth * 3 / 4);
        EXPECT_NEAR(metadata.exposureTime, bracket.exposureTime, bracket.exposureTime * 1e-9);
        // Written as a rational number.
        EXPECT_NEAR(metadata.focalLength, 49.5, 1e-6);
    }
    // The stored values of the middle tones scale with the factors, clipped at full scale only
    // above the range looked at.
    for (size_t set = 0; set < truth.size(); ++set)
    {
        TvkMemBitmap exposures[3];
        for (size_t b = 0; b < brackets.size(); ++b)
            exposures[b].LoadFromFile(folder.Path(shots[set * brackets.size() + b].file), true);
        const double middle = MeanGreen(exposures[1], exposures[1], 40, 110);
        EXPECT_NEAR(MeanGreen(exposures[0], exposures[1], 40, 110) / middle, 0.5, 0.03) << set;
        EXPECT_NEAR(MeanGreen(exposures[2], exposures[1], 40, 110) / middle, 2.0, 0.06) << set;
    }
}

TEST_F(RowABrackets, ExiftoolReadsTheExposureTimesAndTheCamera)
{
    if (!ToolExists("exiftool"))
        GTEST_SKIP() << "exiftool is missing (scripts/install-deps.sh installs it)";
    const char* const times[] = {"1/500", "1/250", "1/125"};
    // One line per file, in the order given, the values separated by tabs.
    std::vector<std::string> command{"exiftool", "-T", "-ExposureTime", "-Make", "-Model"};
    std::string expected;
    for (size_t i = 0; i < shots.size(); ++i)
    {
        command.push_back(folder.Native(shots[i].file));
        expected += std::string(times[i % 3]) + "\tTestCam\tTC-1\n";
    }
    std::string output;
    ASSERT_EQ(RunTool(command, &output), 0);
    EXPECT_EQ(output, expected);
}
}
