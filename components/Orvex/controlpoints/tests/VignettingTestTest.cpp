// The vignetting test: corrections in the linear domain with and without the exposures, the
// folder it makes, and the names it refuses before writing anything.
#include "FileTestSupport.h"
#include "PhotometricShotsSupport.h"
#include "TvkEmorResponse.h"
#include "TvkException.h"
#include "TvkVignettingTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace
{
using phototest::MakeBitmap;
using phototest::SyntheticProject;

// Two flat 64 x 48 shots whose stored values differ, named in folder.
struct TwoShots
{
    explicit TwoShots(const std::string& folder)
    {
        const TvkPixelFormat rgb{3, vkpf8BitInt};
        for (const float value : {0.4f, 0.2f})
            shots.Add(MakeBitmap(64, 48, rgb, [&](int, int, int) { return value; }));
        shots.project.images[0]->fileName.Set(wxString::FromUTF8(folder + "/A.tif"));
        shots.project.images[1]->fileName.Set(wxString::FromUTF8(folder + "/B.tif"));
        optimizer.m_Images.resize(2);
        optimizer.m_Images[1].exposure = 0.5;
        optimizer.m_VignettingCoefficients = {-0.3, -0.1};
    }

    SyntheticProject shots;
    TvkPhotometricOptimizer optimizer{&shots.project, &shots.sources};
};

double Linear(double value)
{
    return TvkEmorResponse().Evaluate(value, true);
}

// The test refuses to run into output before writing anything.
void ExpectRefused(TwoShots& two, const std::string& output)
{
    try
    {
        RunVignettingTest(nullptr, two.optimizer, false, wxString::FromUTF8(output));
        ADD_FAILURE() << "accepted";
    }
    catch (const TvkException& e)
    {
        const wxString refusal = wxString::FromUTF8("测试图像不能覆盖源图像: ");
        EXPECT_TRUE(e.GetMessage().StartsWith(refusal)) << e.GetMessage();
    }
}

double GreenAt(const wxString& file, int x, int y)
{
    TvkMemBitmap bitmap;
    bitmap.LoadFromFile(file, true);
    float values[3];
    bitmap.GetPixelBilinear(x, y, values);
    return values[1];
}

TEST(VignettingTest, CorrectsLinearValuesAndKeepsExposuresWhenAsked)
{
    TemporaryFolder folder;
    TwoShots two(folder.Native());
    const wxString output = folder.Path("vignettingtest");
    for (const bool applyExposure : {false, true})
    {
        SCOPED_TRACE(applyExposure);
        RunVignettingTest(nullptr, two.optimizer, applyExposure, output);
        struct stat info{};
        ASSERT_EQ(stat(output.fn_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        const double in[2] = {Linear(0.4), Linear(0.2)};
        const double gain[2] = {1, applyExposure ? 2.0 : 1.0};
        const wxString files[2] = {output + "/A.tif", output + "/B.tif"};
        for (int i = 0; i < 2; ++i)
        {
            // The centre keeps its value (times the gain); the corner, at radius 1, is
            // raised by 1 / (1 - 0.3 - 0.1).
            EXPECT_NEAR(Linear(GreenAt(files[i], 32, 24)) / in[i], gain[i], 0.04 * gain[i]) << i;
            EXPECT_NEAR(Linear(GreenAt(files[i], 0, 0)) / in[i], gain[i] / 0.6, 0.05 * gain[i] / 0.6) << i;
        }
    }
}

TEST(VignettingTest, RefusesNamesThatLeaveTheFolderOrOverwriteTheSource)
{
    TemporaryFolder folder;
    const std::string output = folder.Native("out");
    const std::vector<std::string> names{"", folder.Native("shots/.."), folder.Native("shots/."), output + "/B.tif"};
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        TwoShots two(folder.Native());
        two.shots.project.images[1]->fileName.Set(wxString::FromUTF8(name));
        ExpectRefused(two, output);
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

// A link left in the folder under one image's name that leads to another image's source: the
// writer replaces what a link leads to, so the first correction would overwrite the second
// image's source.
TEST(VignettingTest, RefusesAnOutputThatLeadsToAnotherSource)
{
    TemporaryFolder folder;
    const std::string output = folder.Native("out");
    TwoShots two(folder.Native());
    std::filesystem::create_directory(output);
    {
        std::ofstream source(folder.Native("B.tif"), std::ios::binary);
        source << "kept";
    }
    std::filesystem::create_symlink(folder.Native("B.tif"), output + "/A.tif");
    ExpectRefused(two, output);
    std::ifstream source(folder.Native("B.tif"), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(content == "kept") << "the source now holds " << content.size() << " bytes";
}
}
