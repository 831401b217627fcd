// The camera-response and vignetting curve files: text form, round trip and refusals.
#include "RecordTestSupport.h"
#include "TorxCurveFiles.h"

#include <gtest/gtest.h>

namespace
{
// The header line ends in CR LF and the values follow on one line without a line end. An empty
// list still leaves the header's line end in place.
TEST(CurveFiles, TextForm)
{
    EXPECT_EQ(FormatCameraCurveFile({3.5, -0.25}), "cameracurve V2\r\n3.5 -0.25");
    EXPECT_EQ(FormatVignettingCurveFile({}), "vignettingcurve V1\r\n");
}

class CurveFileRoundTrip : public LocaleTest
{
};

TEST_P(CurveFileRoundTrip, RandomCoefficientsReadBackExactly)
{
    RandomValues random(3);
    for (int i = 0; i < 100; ++i)
    {
        std::vector<double> parameters(random.Int(0, 8));
        for (double& value : parameters)
            value = random.Double();
        // The leftover 99 shows that parsing replaces the list instead of appending to it, also
        // when the file holds no values.
        std::vector<double> read{99};
        int version = 0;
        ParseCameraCurveFile(FormatCameraCurveFile(parameters), read, version);
        EXPECT_EQ(read, parameters);
        EXPECT_EQ(version, 2);
        ParseVignettingCurveFile(FormatVignettingCurveFile(parameters), read, version);
        EXPECT_EQ(read, parameters);
        EXPECT_EQ(version, 1);
    }
}

INSTANTIATE_LOCALE_TEST(CurveFileRoundTrip);

struct CurveTextCase
{
    const char* name;
    const char* text;
    bool camera;
    const char* message; // null: read
    int version;
    std::vector<double> parameters;
};

class CurveFileTexts : public testing::TestWithParam<CurveTextCase>
{
};

const char kOldCurve[] = "这个相机响应曲线是以先前的 Orvex Pro 版本生成的。该格式的相机曲线已被改变，并且旧的曲线不兼容当前版本。请生成一个新的曲线响应曲线。";

// A row with a message has to throw exactly that text and leave both outputs alone; a row without
// one has to deliver the version and values listed.
TEST_P(CurveFileTexts, ReadOrRefuseWithNothingChanged)
{
    const CurveTextCase& c = GetParam();
    const std::vector<double> before{9, 8};
    std::vector<double> parameters = before;
    // No row expects -7, so an unchanged version cannot be mistaken for one that was read.
    int version = -7;
    const auto parse = [&] {
        if (c.camera)
            ParseCameraCurveFile(U(c.text), parameters, version);
        else
            ParseVignettingCurveFile(U(c.text), parameters, version);
    };
    if (c.message)
    {
        EXPECT_EQ(ThrownMessage(parse), U(c.message));
        EXPECT_EQ(parameters, before);
        EXPECT_EQ(version, -7);
        return;
    }
    parse();
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(parameters, c.parameters);
}

// The header needs its keyword at the very start, a blank, then V and an integer; blanks after the
// version and a bare LF are accepted. Values come from the second line only, so "rest" is ignored.
// Camera files need version 2 or above, and 3 is read too. A vignetting version of -1 is reported
// while the list stays at {9, 8}, whereas version 0 still replaces it. 1e999 does not fit a double
// and is refused, even after a good 0.5.
INSTANTIATE_TEST_SUITE_P(
    Texts, CurveFileTexts,
    testing::Values(
        CurveTextCase{"camera", "cameracurve V2\r\n1 -2.5 3e-2", true, nullptr, 2, {1, -2.5, 0.03}},
        CurveTextCase{"camera_newer_lf_only", "cameracurve V3  \n4 5\nrest", true, nullptr, 3, {4, 5}},
        CurveTextCase{"camera_without_values", "cameracurve V2", true, nullptr, 2, {}},
        CurveTextCase{"camera_version_one", "cameracurve V1\r\n1 2 3", true, kOldCurve, 0, {}},
        CurveTextCase{"camera_version_zero", "cameracurve V0", true, kOldCurve, 0, {}},
        CurveTextCase{"vignetting_version_zero", "vignettingcurve V0\r\n-0.5 0.25", false, nullptr, 0, {-0.5, 0.25}},
        CurveTextCase{"vignetting_below_zero", "vignettingcurve V-1\r\n-0.5", false, nullptr, -1, {9, 8}},
        CurveTextCase{"leading_blank", " cameracurve V2\r\n1", true, "无效的文件格式", 0, {}},
        CurveTextCase{"no_version", "cameracurve\r\n1", true, "无效的文件格式", 0, {}},
        CurveTextCase{"empty_version", "cameracurve V\r\n1", true, "无效的文件格式", 0, {}},
        CurveTextCase{"word_version", "cameracurve Vtwo\r\n1", true, "无效的文件格式", 0, {}},
        CurveTextCase{"no_blank", "cameracurveV2\r\n1", true, "无效的文件格式", 0, {}},
        CurveTextCase{"other_keyword", "vignettingcurve V1\r\n1", true, "无效的文件格式", 0, {}},
        CurveTextCase{"empty", "", false, "无效的文件格式", 0, {}},
        CurveTextCase{"bad_number", "vignettingcurve V1\r\n1 x 2", false, "无效的文件格式", 0, {}},
        CurveTextCase{"camera_bad_number", "cameracurve V2\r\n0.5 1e999", true, "无效的文件格式", 0, {}}),
    CaseName());
}
