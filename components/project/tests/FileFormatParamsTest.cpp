// File-format records: defaults, text forms, descriptions and view limits.
#include "RecordTestSupport.h"
#include "TorxFileFormatParams.h"
#include "TvkQTVRConverter.h"

#include <gtest/gtest.h>

namespace
{
// Checks the records holding JPEG, TIFF, PSD, QTVR and EXR output options: their defaults, the
// text that Format writes and Parse reads, the wording from Describe, and the copying of QTVR view
// limits. The table-driven parse tests start from a record with known contents, parse one text
// into it and compare it with a complete expected record, so kept fields are checked as well as
// changed ones. Two policies are pinned: the TIFF, PSD, JPEG and EXR parsers accept unknown words
// and keep or reset a field, while the QTVR parser rejects bad text and leaves its record as it
// was.
TEST(FileFormatDefaults, FieldByField)
{
    const TorxJpegParams jpeg;
    const TorxTiffParams tiff;
    const TorxPsdParams psd;
    const TorxQtvrParams qtvr;
    const TorxExrParams exr;
    ExpectFields({FIELD(jpeg, progressive, 0), FIELD(jpeg, quality, 100), FIELD(tiff, compression, 1),
                  FIELD(tiff, depth, 0), FIELD(tiff, alpha, 0), FIELD(psd, compression, 1), FIELD(psd, depth, 0),
                  FIELD(psd, layout, 0), FIELD(qtvr, windowWidth, 800), FIELD(qtvr, windowHeight, 600),
                  FIELD(qtvr, autoCubeFaceSize, 1), FIELD(qtvr, cubeFaceSize, 1000), FIELD(qtvr, jpegQuality, 70),
                  FIELD(qtvr, reservedFlag, 0), FIELD(qtvr, initialPan, 0), FIELD(qtvr, minPan, -180),
                  FIELD(qtvr, maxPan, 180), FIELD(qtvr, initialTilt, 0), FIELD(qtvr, minTilt, -90),
                  FIELD(qtvr, maxTilt, 90), FIELD(qtvr, initialFov, 90), FIELD(qtvr, minFov, 10),
                  FIELD(qtvr, maxFov, 120), FIELD(exr, alpha, 0)});
}

// Word order in the text is not always field order in the record. JPEG writes quality before the
// progressive flag, hence "100 0", and TIFF and PSD write depth before compression.
TEST(FileFormatText, DefaultRecords)
{
    EXPECT_EQ(TorxJpegParams().Format(), "100 0");
    EXPECT_EQ(TorxTiffParams().Format(), "8bit packbits alpha_assoc");
    EXPECT_EQ(TorxPsdParams().Format(), "8bit packbits layered");
    EXPECT_EQ(TorxQtvrParams().Format(), "800 600 1 1000 70 0 0 -180 180 0 -90 90 90 10 120");
    EXPECT_EQ(TorxExrParams().Format(), "noalpha");
}

// The braced records list compression, depth, alpha, while the text lists depth, compression,
// alpha. So "16bit lzw" corresponds to {2, 1, 0}: lzw is 2, 16bit is 1, and the absent alpha word
// gives 0.
struct TiffCase
{
    const char* name;
    TorxTiffParams before;
    const char* text;
    TorxTiffParams after;
};

class TiffParse : public testing::TestWithParam<TiffCase>
{
};

TEST_P(TiffParse, ReadsKeepsOrResets)
{
    TorxTiffParams tiff = GetParam().before;
    tiff.Parse(GetParam().text);
    EXPECT_EQ(tiff, GetParam().after) << tiff.Format();
}

// An unknown or absent depth or compression word keeps the old value, but an unknown or absent
// alpha word resets alpha to 0. For example {1, 2, 1} with "12bit none alpha_separate" keeps depth
// 2 and becomes {0, 2, 2}, while an empty text turns {2, 2, 2} into {2, 2, 0}. Words in double
// quotes read the same as bare ones.
INSTANTIATE_TEST_SUITE_P(
    Texts, TiffParse,
    testing::Values(TiffCase{"TwoWords", {0, 0, 3}, "16bit lzw", {2, 1, 0}},
                    TiffCase{"UnknownCompressionKeeps", {2, 0, 0}, "8bit deflate alpha_none", {2, 0, 3}},
                    TiffCase{"UnknownDepthKeeps", {1, 2, 1}, "12bit none alpha_separate", {0, 2, 2}},
                    TiffCase{"UnknownAlphaResets", {1, 1, 2}, "16bit packbits alpha_other", {1, 1, 0}},
                    TiffCase{"Empty", {2, 2, 2}, "", {2, 2, 0}},
                    TiffCase{"AllWords", {0, 0, 0}, "float lzw alpha_unassoc", {2, 2, 1}},
                    TiffCase{"QuotedWords", {0, 0, 0}, "\"16bit\" \"lzw\" \"alpha_none\"", {2, 1, 3}}),
    CaseName());

// Braces list compression, depth, layout, where layout 0 is layered and 1 is flat.
struct PsdCase
{
    const char* name;
    TorxPsdParams before;
    const char* text;
    TorxPsdParams after;
};

class PsdParse : public testing::TestWithParam<PsdCase>
{
};

TEST_P(PsdParse, ReadsKeepsOrResets)
{
    TorxPsdParams psd = GetParam().before;
    psd.Parse(GetParam().text);
    EXPECT_EQ(psd, GetParam().after) << psd.Format();
}

// The rules follow TIFF: depth and compression are kept when not recognised, and layout falls back
// to 0 without a third word. The word lzw is not a PSD compression, so "float lzw layered" on {1,
// 0, 1} changes depth to 2 and layout to 0 but leaves compression at 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, PsdParse,
    testing::Values(PsdCase{"TwoWordsAreLayered", {1, 0, 1}, "16bit none", {0, 1, 0}},
                    PsdCase{"FlatThirdWord", {1, 2, 0}, "8bit none flat", {0, 0, 1}},
                    PsdCase{"LzwIsNoPsdCompression", {1, 0, 1}, "float lzw layered", {1, 2, 0}},
                    PsdCase{"UnknownDepthKeeps", {0, 1, 0}, "4bit packbits flat", {1, 1, 1}},
                    PsdCase{"Empty", {0, 2, 1}, "", {0, 2, 0}}),
    CaseName());

// Braces give the progressive flag first and quality second, the reverse of the text.
struct JpegCase
{
    const char* name;
    TorxJpegParams before;
    const char* text;
    TorxJpegParams after;
};

class JpegParse : public testing::TestWithParam<JpegCase>
{
};

TEST_P(JpegParse, IntegerWordsOnly)
{
    TorxJpegParams jpeg = GetParam().before;
    jpeg.Parse(GetParam().text);
    EXPECT_EQ(jpeg, GetParam().after) << jpeg.Format();
}

// The two words are judged independently: "abc 1" keeps quality 85 yet still turns progressive on.
// A word that is not a whole integer is ignored, so "60.5" does not become 60. Any nonzero flag,
// such as 7, reads as true.
INSTANTIATE_TEST_SUITE_P(
    Texts, JpegParse,
    testing::Values(JpegCase{"LettersKeepQuality", {false, 85}, "abc 1", {true, 85}},
                    JpegCase{"Both", {false, 85}, "60 7", {true, 60}}, JpegCase{"ZeroIsOff", {true, 85}, "60 0", {false, 60}},
                    JpegCase{"DecimalIsNoInteger", {true, 85}, "60.5 x", {true, 85}},
                    JpegCase{"OnlyQuality", {true, 85}, "42", {true, 42}}, JpegCase{"Empty", {true, 85}, "", {true, 85}}),
    CaseName());

TEST(FileFormatText, ExrWords)
{
    TorxExrParams exr;
    exr.Parse("withalpha");
    EXPECT_EQ(exr.alpha, 1);
    EXPECT_EQ(exr.Format(), "withalpha");
    // Matching is case-sensitive, and an unknown word clears alpha rather than keeping the 1 set
    // above.
    exr.Parse("WithAlpha");
    EXPECT_EQ(exr.alpha, 0);
    // An out-of-range value is written as "noalpha"; being nonzero is not enough to count as
    // alpha.
    exr.alpha = 5;
    EXPECT_EQ(exr.Format(), "noalpha");
}

class QtvrParseFailure : public testing::TestWithParam<MalformedCase>
{
};

TEST_P(QtvrParseFailure, ThrowsAndKeepsTheRecord)
{
    TorxQtvrParams qtvr;
    // The first and last fields get values found neither in the defaults nor in the texts below.
    // Both a reset to defaults and a partial write, such as storing 640 before a later word fails,
    // would therefore show.
    qtvr.windowWidth = 1;
    qtvr.maxFov = 99.5;
    ExpectFailedParseKeepsRecord(qtvr, GetParam());
}

// All fifteen words are required: the first text has fourteen good ones and still fails. The last
// three words of a fault are not special, since "x9" in final place must also leave the earlier
// fields unwritten. Flags are integers here, so "yes" is rejected with the integer message.
INSTANTIATE_TEST_SUITE_P(
    Texts, QtvrParseFailure,
    testing::Values(MalformedCase{"MissingLastWord", "640 480 0 900 80 1 1 2 3 4 5 6 7 8", "缺少数值"},
                    MalformedCase{"BadDouble", "640 480 0 900 80 1 1 2 3 4 5 6 7 8 x9", "x9 是不正确的浮点值"},
                    MalformedCase{"BadInteger", "640 4x0 0 900 80 1 1 2 3 4 5 6 7 8 9", "4x0 是不正确的整数值"},
                    MalformedCase{"BadFlag", "640 480 yes 900 80 1 1 2 3 4 5 6 7 8 9", "yes 是不正确的整数值"},
                    MalformedCase{"Empty", "", "缺少数值"}),
    CaseName());

// Each word differs from the default of its field, so a skipped word cannot pass unnoticed. Both
// flags are flipped for the same reason.
TEST(FileFormatText, QtvrReadsAllFifteenWords)
{
    TorxQtvrParams qtvr;
    qtvr.Parse("640 480 0 900 80 1 1.5 -2 3 4 -5 6 7 8 9");
    TorxQtvrParams expected;
    expected.windowWidth = 640;
    expected.windowHeight = 480;
    expected.autoCubeFaceSize = false;
    expected.cubeFaceSize = 900;
    expected.jpegQuality = 80;
    expected.reservedFlag = true;
    expected.initialPan = 1.5;
    expected.minPan = -2;
    expected.maxPan = 3;
    expected.initialTilt = 4;
    expected.minTilt = -5;
    expected.maxTilt = 6;
    expected.initialFov = 7;
    expected.minFov = 8;
    expected.maxFov = 9;
    EXPECT_EQ(qtvr, expected);
}

class FileFormatRoundTrip : public LocaleTest
{
};

// Exact equality means Format must write enough digits to restore the same double. The locale
// matters because C number formatting takes its decimal separator from it.
TEST_P(FileFormatRoundTrip, RandomValidRecordsReadBackExactly)
{
    // The fixed seed makes a failure repeatable. Draws inside braces are evaluated left to right,
    // so inserting one shifts the values of all later draws.
    RandomValues random(7);
    for (int i = 0; i < 200; ++i)
    {
        // Quality spans the full int range, so neither Format nor Parse may clamp it to a
        // percentage.
        TorxJpegParams jpeg{random.Bool(), random.Int(INT32_MIN, INT32_MAX)};
        TorxTiffParams tiff{random.Int(0, 2), random.Int(0, 2), random.Int(0, 3)};
        // Compression stops at 1 because PSD has no word for 2, and such a value could not be read
        // back.
        TorxPsdParams psd{random.Int(0, 1), random.Int(0, 2), random.Int(0, 1)};
        TorxExrParams exr{random.Int(0, 1)};
        TorxQtvrParams qtvr{random.Int(INT32_MIN, INT32_MAX), random.Int(-5, 5000), random.Bool(),
                            random.Int(0, 10000),             random.Int(0, 100), random.Bool(),
                            random.Double(),                  random.Double(),    random.Double(),
                            random.Double(),                  random.Double(),    random.Double(),
                            random.Double(),                  random.Double(),    random.Double()};
        TorxJpegParams jpegRead;
        jpegRead.Parse(jpeg.Format());
        EXPECT_EQ(jpegRead, jpeg) << jpeg.Format();
        TorxTiffParams tiffRead;
        tiffRead.Parse(tiff.Format());
        EXPECT_EQ(tiffRead, tiff) << tiff.Format();
        TorxPsdParams psdRead;
        psdRead.Parse(psd.Format());
        EXPECT_EQ(psdRead, psd) << psd.Format();
        TorxExrParams exrRead;
        exrRead.Parse(exr.Format());
        EXPECT_EQ(exrRead, exr) << exr.Format();
        TorxQtvrParams qtvrRead;
        qtvrRead.Parse(qtvr.Format());
        EXPECT_EQ(qtvrRead, qtvr) << qtvr.Format();
    }
}

INSTANTIATE_LOCALE_TEST(FileFormatRoundTrip);

struct DescriptionCase
{
    const char* name;
    // A callable lets one table hold records of different types and delays the call to Describe
    // until the test body runs.
    std::function<wxString()> describe;
    const char* expected;
};

class FileFormatDescription : public testing::TestWithParam<DescriptionCase>
{
};

TEST_P(FileFormatDescription, ByteForByte)
{
    EXPECT_EQ(GetParam().describe(), U(GetParam().expected));
}

// The record is captured by value because the table passes temporaries that are gone before the
// test runs.
template <class Record>
std::function<wxString()> Describe(Record record)
{
    return [record] { return record.Describe(); };
}

TorxQtvrParams QtvrWith(bool autoSize, int faceSize, int quality)
{
    TorxQtvrParams qtvr;
    qtvr.autoCubeFaceSize = autoSize;
    qtvr.cubeFaceSize = faceSize;
    qtvr.jpegQuality = quality;
    return qtvr;
}

// Out-of-range values have fixed fallbacks: TIFF {7, 9, 3} is described as uncompressed with 8
// bits, and PSD compression 2 as uncompressed. Defaults that add no information are left out, such
// as TIFF alpha 0 and PSD layouts other than 1. The QTVR face size appears only when automatic
// sizing is off, so 500 is absent from the first QTVR text.
INSTANTIATE_TEST_SUITE_P(
    Records, FileFormatDescription,
    testing::Values(
        DescriptionCase{"Jpeg", Describe(TorxJpegParams{false, 85}), "品质: 85%"},
        DescriptionCase{"JpegProgressive", Describe(TorxJpegParams{true, 100}), "品质: 100%, 渐进"},
        DescriptionCase{"TiffDefault", Describe(TorxTiffParams{}), "8 bits, packbits 压缩"},
        DescriptionCase{"Tiff16Lzw", Describe(TorxTiffParams{2, 1, 1}), "16 bits, LZW 压缩, 无关联的 alpha"},
        DescriptionCase{"TiffFloatNone", Describe(TorxTiffParams{0, 2, 2}), "32 bits, 无压缩, 分离的 alpha"},
        DescriptionCase{"TiffNoAlpha", Describe(TorxTiffParams{7, 9, 3}), "8 bits, 无压缩, 无 alpha"},
        DescriptionCase{"PsdFlat", Describe(TorxPsdParams{0, 0, 1}), "8 bits, 无压缩, 无分层"},
        DescriptionCase{"PsdLayered", Describe(TorxPsdParams{1, 1, 0}), "16 bits, packbits 压缩"},
        DescriptionCase{"PsdLzwValue", Describe(TorxPsdParams{2, 2, 2}), "32 bits, 无压缩"},
        DescriptionCase{"QtvrAuto", Describe(QtvrWith(true, 500, 70)), "品质: 70%, ..."},
        DescriptionCase{"QtvrFixed", Describe(QtvrWith(false, 500, 90)), "品质: 90%, 立方体表面尺寸: 500 像素, ..."},
        DescriptionCase{"ExrAlpha", Describe(TorxExrParams{1}), "有 alpha 通道"},
        DescriptionCase{"ExrNoAlpha", Describe(TorxExrParams{2}), "无 alpha 通道"}),
    CaseName());

TEST(FileFormatText, PsdParsedWordsAreDescribedAsTheirJoinedTexts)
{
    TorxPsdParams psd;
    psd.Parse("8bit none flat");
    EXPECT_EQ(psd.Describe(), U("8 bits") + U(", ") + U("无压缩") + U(", 无分层"));
}

TEST(QtvrViewValues, CopyTheNineLimitsInOrder)
{
    // The nine limits hold 1 to 9, so two swapped fields would be noticed. The target starts
    // zeroed, and since no expected value is 0, an uncopied field would fail too.
    const TorxQtvrParams qtvr{0, 0, true, 0, 0, false, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    TvkQTVRViewLimits limits{};
    qtvr.GetViewValues(limits);
    ExpectFields({FIELD(limits, defaultPan, 1), FIELD(limits, minPan, 2), FIELD(limits, maxPan, 3),
                  FIELD(limits, defaultTilt, 4), FIELD(limits, minTilt, 5), FIELD(limits, maxTilt, 6),
                  FIELD(limits, defaultFov, 7), FIELD(limits, minFov, 8), FIELD(limits, maxFov, 9)});
}
}
