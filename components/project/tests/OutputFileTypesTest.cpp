// Output file type tables of both routes, interpolator and TIFF alpha codes, projection words.
#include "RecordTestSupport.h"
#include "TorxOutputFileTypes.h"
#include "TorxProjectionTable.h"

#include <gtest/gtest.h>

namespace
{
// Checks the functions that turn stored integer codes into words, file extensions and enum values,
// and back again. Two output type tables are covered, one for Panorama Tools and one for the
// project's own types, and they give similar formats different codes and words. The loops walk a
// table row by row, so a changed word or code fails under its own row. Companion tests feed values
// just outside the tables and pin the fallbacks, which differ: some parsers return a default code,
// while the one for own types leaves its outputs as they were.
struct PanoramaToolsRow
{
    int code;
    const char* word;
    const char* extension;
    bool jpeg;
};

const PanoramaToolsRow kPanoramaToolsRows[] = {
    {0, "PICT", "bmp", false},         {1, "PSD_mask", "psd", false},   {2, "PSD_nomask", "psd", false},
    {3, "PSD", "psd", false},          {4, "PAN", "pan", true},         {5, "IVR", "ivr", true},
    {6, "IVR_java", "ivr", true},      {7, "JPEG", "jpg", true},        {8, "TIFF", "tif", false},
    {9, "TIFF_m", "tif", false},       {10, "TIFF_mask", "tif", false}, {11, "PNG", "png", false},
    {0x10000001, "VRML", "wrl", true}, {0x10000002, "QTVR", "bmp", false},
};

TEST(PanoramaToolsFileTypes, EveryRowOfTheTable)
{
    for (const PanoramaToolsRow& row : kPanoramaToolsRows)
    {
        EXPECT_EQ(ParsePanoramaToolsFileType(row.word), row.code) << row.word;
        EXPECT_EQ(FormatPanoramaToolsFileType(row.code), row.word) << row.code;
        EXPECT_EQ(GetPanoramaToolsFileTypeExtension(row.code), row.extension) << row.code;
        EXPECT_EQ(IsJpegPanoramaToolsFileType(row.code), row.jpeg) << row.code;
        // The extension goes in as upper case, so the check must ignore case.
        EXPECT_TRUE(IsPanoramaToolsFileTypeExtension(row.code, wxString(row.extension).Upper())) << row.code;
    }
}

TEST(PanoramaToolsFileTypes, OutsideTheTable)
{
    // Unknown words give 0, which is also the code of PICT, so the result alone does not tell the
    // two apart. Case and blanks count, and a code written as text is no word: "0x10000001" does
    // not give VRML.
    for (const char* word : {"jpeg", "Jpeg", "", " JPEG", "JPEG ", "0x10000001"})
        EXPECT_EQ(ParsePanoramaToolsFileType(word), 0) << word;
    // The codes have a gap: 12 follows the last small one, while 0x10000000 and 0x10000003 enclose
    // the two large ones.
    for (int code : {-1, 12, 0x10000000, 0x10000003})
    {
        EXPECT_EQ(FormatPanoramaToolsFileType(code), "") << code;
        EXPECT_EQ(GetPanoramaToolsFileTypeExtension(code), "") << code;
        EXPECT_FALSE(IsJpegPanoramaToolsFileType(code)) << code;
    }
}

struct ExtensionCase
{
    int code;
    const char* extension;
    bool fits;
};

TEST(PanoramaToolsFileTypes, OtherSpellingsOfExtensions)
{
    // Code 4 counts as JPEG in the table above but still refuses jpeg, because its own extension
    // is pan. Codes 8 to 10 take both tif and tiff.
    const ExtensionCase cases[] = {{7, "jpg", true},  {7, "JPG", true},  {7, "Jpeg", true}, {7, "jpe", false},
                                   {4, "jpeg", false}, {8, "tiff", true}, {9, "TIFF", true}, {10, "tiff", true},
                                   {11, "tiff", false}, {8, "tif", true}, {0, "psd", false}, {3, "psd", true}};
    for (const ExtensionCase& c : cases)
        EXPECT_EQ(IsPanoramaToolsFileTypeExtension(c.code, c.extension), c.fits) << c.code << " " << c.extension;
}

struct OwnRow
{
    int type;
    const char* words[3];
    const char* extension;
};

// The position of a word is its layer mode, so TIFF_mb stands for type 1 with mode 2.
const OwnRow kOwnRows[] = {
    {0, {"JPEG", "JPEG_m", "JPEG_mb"}, "jpg"},   {1, {"TIFF", "TIFF_m", "TIFF_mb"}, "tif"},
    {2, {"PSD", "PSD_nomask", "PSD_mask"}, "psd"}, {3, {"PSB", "PSB_nomask", "PSB_mask"}, "psb"},
    {4, {"MOV", "MOV_nomask", "MOV_mask"}, "mov"},
};

TEST(OutputFileTypes, EveryWordOfTheTable)
{
    for (const OwnRow& row : kOwnRows)
    {
        EXPECT_EQ(GetOutputFileTypeExtension(row.type), row.extension);
        for (int mode = 0; mode < 3; ++mode)
        {
            // Neither start value occurs in the table, so a parse that leaves an output untouched
            // fails here.
            int type = -7, layerMode = -7;
            ParseOutputFileType(row.words[mode], type, layerMode);
            EXPECT_EQ(type, row.type) << row.words[mode];
            EXPECT_EQ(layerMode, mode) << row.words[mode];
            EXPECT_EQ(FormatOutputFileType(row.type, mode), row.words[mode]);
        }
    }
}

TEST(OutputFileTypes, OutsideTheTable)
{
    EXPECT_EQ(FormatOutputFileType(0, 3), "");
    EXPECT_EQ(FormatOutputFileType(0, -1), "");
    EXPECT_EQ(FormatOutputFileType(5, 0), "");
    EXPECT_EQ(FormatOutputFileType(-1, 0), "");
    EXPECT_EQ(GetOutputFileTypeExtension(5), "");
    // An unknown word must leave both outputs alone. The start values 3 and 1 are not zero, so a
    // reset to 0 would show. TIFF_mask belongs to the Panorama Tools table; here the word is
    // TIFF_mb.
    for (const char* word : {"psb_mask", "PNG", "", "TIFF_mask"})
    {
        int type = 3, layerMode = 1;
        ParseOutputFileType(word, type, layerMode);
        EXPECT_EQ(type, 3) << word;
        EXPECT_EQ(layerMode, 1) << word;
    }
}

TEST(OutputFileTypes, OtherSpellingsOfExtensions)
{
    // Type 0 accepts jpe, which Panorama Tools code 7 refuses, so the two checks cannot share one
    // list of spellings.
    const ExtensionCase cases[] = {{0, "jpe", true},  {0, "JPEG", true}, {0, "jpg", true}, {0, "tif", false},
                                   {1, "TIFF", true}, {1, "jpe", false}, {2, "PSD", true}, {3, "psd", false},
                                   {4, "mov", true},  {4, "qt", false}};
    for (const ExtensionCase& c : cases)
        EXPECT_EQ(IsOutputFileTypeExtension(c.code, c.extension), c.fits) << c.code << " " << c.extension;
}

TEST(OutputCodes, InterpolatorKindsAndTiffAlphaModes)
{
    // Settings 5 and -1 are outside the range and fall back to Lanczos2, the same kind as setting
    // 3.
    const std::pair<int, TvkInterpolatorKind> kinds[] = {{0, vkipBicubicSoft}, {1, vkipBicubicNormal},
                                                         {2, vkipBicubicSharp}, {3, vkipLanczos2},
                                                         {4, vkipBilinear},     {5, vkipLanczos2},
                                                         {-1, vkipLanczos2}};
    for (const auto& [setting, kind] : kinds)
        EXPECT_EQ(ToInterpolatorKind(setting), kind) << setting;
    // The writer numbers its modes differently, so the setting cannot be passed through. Values
    // outside 0 to 3 act like setting 0 and give 2.
    const std::pair<int, int> alphaModes[] = {{0, 2}, {1, 1}, {2, 3}, {3, 0}, {4, 2}, {-1, 2}};
    for (const auto& [alpha, mode] : alphaModes)
        EXPECT_EQ(ToTiffWriterAlphaMode(alpha), mode) << alpha;
}

TEST(ProjectionNames, EveryCodeAndTheOutsiders)
{
    // The index is the projection code. Codes 0 to 2 are stored as digits, the others as words.
    const char* const words[] = {"0",           "1",        "2",          "圆形",     "全画幅",
                                 "stereographic", "stereographic_down", "mercator", "vedutismo", "equirect_t",
                                 "cylin_t",     "mercator_t", "vedutismo_t"};
    for (int code = 0; code <= 12; ++code)
    {
        EXPECT_EQ(FormatProjectionName(code), U(words[code])) << code;
        EXPECT_EQ(ParseProjectionName(U(words[code])), code) << code;
    }
    // Unknown words give projection 2. Even "3" does, although code 3 exists, because that code is
    // stored as a word.
    for (const char* word : {"15", "3", "01", " 1", "Mercator", "", "-1"})
        EXPECT_EQ(ParseProjectionName(word), 2) << word;
    EXPECT_EQ(FormatProjectionName(13), "");
    EXPECT_EQ(FormatProjectionName(-1), "");
}
}
