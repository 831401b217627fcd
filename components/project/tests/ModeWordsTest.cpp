// Mode words, optional numbers, rounded integers, pixel-format words and the prefix tests.
#include "RecordTestSupport.h"
#include "TorxModeWords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The position of a word in the list is its numeric code, so the list order is part of what is
// tested. Inserting a word shifts the expected code of each word after it.
struct ModeTable
{
    const char* name;
    wxString (*format)(int);
    int (*parse)(const wxString&);
    std::vector<const char*> words;
};

// The word at position 0 doubles as the fallback, both for unknown text and for codes outside the
// list. It is "auto" for exposure but "disabled" for vignetting.
const ModeTable kModeTables[] = {
    {"exposure", FormatExposureMode, ParseExposureMode, {"auto", "disabled", "finetune", "full", "keep"}},
    {"vignetting", FormatVignettingMode, ParseVignettingMode, {"disabled", "enabled", "keep"}},
    {"whitebalance", FormatWhiteBalanceMode, ParseWhiteBalanceMode, {"auto", "disabled", "enabled", "keep"}},
    {"cameracurve", FormatCameraCurveMode, ParseCameraCurveMode, {"auto", "default", "keep"}},
};

class PhotometricModes : public testing::TestWithParam<ModeTable>
{
};

TEST_P(PhotometricModes, EveryWordBothWaysAndEverythingElseIsCodeZero)
{
    const ModeTable& table = GetParam();
    for (size_t code = 0; code < table.words.size(); ++code)
    {
        EXPECT_EQ(table.format(static_cast<int>(code)), table.words[code]);
        EXPECT_EQ(table.parse(table.words[code]), static_cast<int>(code)) << table.words[code];
        // Exact words: no lower-casing and no trimming.
        EXPECT_EQ(table.parse(wxString(table.words[code]).Upper()), 0);
        // One trailing blank is enough to make the word unknown. The check tells a match from a
        // refusal only from code 1 on, because the first word parses to 0 either way.
        EXPECT_EQ(table.parse(wxString(table.words[code]) + " "), 0);
    }
    // The list size is the first code past the end, 5 for exposure and 3 for vignetting, while 7
    // lies beyond the longest list. Negative codes must not be used as an index, hence -1 and the
    // smallest int.
    for (int code : {-1, static_cast<int>(table.words.size()), 7, std::numeric_limits<int>::min()})
        EXPECT_EQ(table.format(code), table.words[0]) << code;
    EXPECT_EQ(table.parse(""), 0);
}

// The prefix puts these tests in the suite "Tables/PhotometricModes", so the plain TEST below can
// use the bare suite name without a clash of fixture classes.
INSTANTIATE_TEST_SUITE_P(Tables, PhotometricModes, testing::ValuesIn(kModeTables), CaseName());

TEST(PhotometricModes, EdgeCasesOfTheirWords)
{
    EXPECT_EQ(ParseExposureMode("Full"), 0);
    EXPECT_EQ(FormatVignettingMode(7), "disabled");
    EXPECT_EQ(FormatExposureMode(-1), "auto");
}

// Unlike the photometric tables, the fallback here is a stored code and need not be 0: unknown HDR
// link text becomes 1, "nolink".
struct ModeWordCase
{
    const char* name;
    const TorxModeWordTable* table;
    std::vector<const char*> words;
    int defaultCode;
};

const ModeWordCase kModeWordCases[] = {
    {"hdrlink", &kHdrLinkModeWords, {"link", "nolink", "nohdr"}, 1},
    {"projectfilename", &kProjectFileNameModeWords, {"firstsourceimage", "custom"}, 0},
    {"projectfolder", &kProjectFolderModeWords, {"sourcefolder", "custom"}, 0},
    {"panoramafilename", &kPanoramaFileNameModeWords, {"asproject", "custom"}, 0},
    {"panoramafolder", &kPanoramaFolderModeWords, {"projectfolder", "sourcefolder", "custom"}, 0},
};

class ModeWordTables : public testing::TestWithParam<ModeWordCase>
{
};

TEST_P(ModeWordTables, WordsByCodeDefaultsAndCase)
{
    const ModeWordCase& c = GetParam();
    EXPECT_EQ(c.table->defaultCode, c.defaultCode);
    // A table has six positions and pads the unused ones with empty strings. For "hdrlink", codes
    // 3 to 5 are in range but empty, so they format as the default "nolink" and not as empty text.
    for (size_t code = 0; code < 6; ++code)
    {
        const bool hasWord = code < c.words.size();
        EXPECT_STREQ(c.table->words[code], hasWord ? c.words[code] : "") << code;
        const wxString expected = hasWord ? c.words[code] : c.words[c.defaultCode];
        EXPECT_EQ(FormatModeWord(static_cast<int>(code), *c.table), expected) << code;
        // These words ignore case when read, where the photometric modes demand an exact match.
        if (hasWord)
        {
            EXPECT_EQ(ParseModeWord(c.words[code], *c.table), static_cast<int>(code));
            EXPECT_EQ(ParseModeWord(wxString(c.words[code]).Upper(), *c.table), static_cast<int>(code));
        }
    }
    // Blanks are not trimmed. For "hdrlink" the text " link" gives the default 1, where a trimming
    // parser would return 0.
    for (const char* other : {"", " link", "unknown"})
        EXPECT_EQ(ParseModeWord(other, *c.table), c.defaultCode) << other;
    // Code 6 is the first one past the six positions, so it must be caught by a range check and
    // not by the test for an empty word.
    for (int code : {-1, 6, 99})
        EXPECT_EQ(FormatModeWord(code, *c.table), c.words[c.defaultCode]) << code;
}

INSTANTIATE_TEST_SUITE_P(Tables, ModeWordTables, testing::ValuesIn(kModeWordCases), CaseName());

TEST(ModeWordTables, EdgeCasesOfTheirWords)
{
    EXPECT_EQ(ParseModeWord("NoLink", kHdrLinkModeWords), 1);
    // This is the stronger of the two case checks: 0 can come only from a match, whereas the 1
    // expected for "NoLink" is also the default.
    EXPECT_EQ(ParseModeWord("LINK", kHdrLinkModeWords), 0);
    EXPECT_EQ(FormatModeWord(2, kProjectFolderModeWords), "sourcefolder");
    // An empty position never matches, not even an empty text.
    EXPECT_EQ(ParseModeWord("", 1, {"a", "", "", "", "", ""}), 1);
}

// On a mismatch the stripped text equals the input, trailing blanks included, because trimming is
// part of a successful strip only.
struct PrefixCase
{
    const char* text;
    const char* prefix;
    bool starts;
    const char* stripped;
};

TEST(PrefixTests, StartsWithAndStripPrefixAndTrim)
{
    const PrefixCase cases[] = {
        {"#-alignsettings_fit 1 ", "#-alignsettings_fit ", true, "1"},
        {"#-alignsettings_fit 1 ", "#-alignsettings_fitx", false, "#-alignsettings_fit 1 "},
        {"#-alignsettings_fit", "#-alignsettings_fit ", false, "#-alignsettings_fit"},
        {"#-useexif1", "#-useexif", true, "1"},
        {"#-USEEXIF1", "#-useexif", false, "#-USEEXIF1"},
        {"anything", "", true, "anything"},
        {"", "", true, ""},
        {"", "#", false, ""},
        {"#-x \t 2 \r", "#-x", true, "2"},
    };
    for (const PrefixCase& c : cases)
    {
        EXPECT_EQ(StartsWith(c.text, c.prefix), c.starts) << c.text << "|" << c.prefix;
        // The strip edits its argument in place, so each case works on its own copy.
        wxString text = c.text;
        EXPECT_EQ(StripPrefixAndTrim(text, c.prefix), c.starts) << c.text;
        EXPECT_EQ(text, c.stripped) << c.text;
    }
}

// An unset result goes with the value 0, so a caller that overlooks the flag still reads a defined
// number.
struct OptionalCase
{
    const char* text;
    double value;
    bool isSet;
};

// The locale matters because a comma may be the decimal sign: "0,5" has to stay unset and
// "48.8566" has to be read whatever the locale says.
class OptionalDoubles : public LocaleTest
{
};

TEST_P(OptionalDoubles, OnlyOneWholeNumberWithAPointIsSet)
{
    const OptionalCase cases[] = {
        {"12.5x", 0, false}, {"*", 0, false},         {"-0.25", -0.25, true}, {"0,5", 0, false},
        {"", 0, false},      {" 1", 0, false},        {"1e400", 0, false},    {"48.8566", 48.8566, true},
        {"1e-3", 0.001, true}, {"0x10", 0, false},    {"+1", 0, false},
    };
    for (const OptionalCase& c : cases)
    {
        // Both outputs start at values no failing case expects, so a parser that returned early
        // without writing them would be noticed.
        double value = 99;
        bool isSet = true;
        ParseOptionalDouble(c.text, value, isSet);
        EXPECT_EQ(isSet, c.isSet) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // A value that is no number reads as unset: older files hold it where a camera's EXIF did.
    for (const char* text : {"nan", "-nan", "inf", "-inf"})
    {
        double value = 99;
        bool isSet = true;
        ParseOptionalDouble(text, value, isSet);
        EXPECT_FALSE(isSet) << text;
        EXPECT_EQ(value, 0.0) << text;
    }
    EXPECT_EQ(FormatOptionalDouble(2.5, true), "2.5");
    EXPECT_EQ(FormatOptionalDouble(2.5, false), "*");
    // The comparison is exact, so the text must carry enough digits to restore the same double.
    // Six digits would turn 1/3 into 0.333333 and fail.
    for (double value : {-0.5, 1e-300, 179.999999999, 1.0 / 3.0})
    {
        double back = 0;
        bool isSet = false;
        ParseOptionalDouble(FormatOptionalDouble(value, true), back, isSet);
        EXPECT_TRUE(isSet);
        EXPECT_EQ(back, value);
    }
}

INSTANTIATE_LOCALE_TEST(OptionalDoubles);

TEST(RoundedIntegers, HalfGoesUpAndFailuresNameTheText)
{
    // Halves go toward positive infinity, as with floor(x + 0.5): -2.5 gives floor(-2.0) = -2, and
    // -2.51 gives floor(-2.01) = -3. The last pair lands exactly on the largest int and is still
    // accepted.
    const std::pair<const char*, int> rounded[] = {{"2.5", 3},  {"-2.5", -2}, {"-2.51", -3}, {"7", 7},
                                                    {"0.49", 0}, {"2147483646.6", 2147483647}};
    for (const auto& [text, value] : rounded)
        EXPECT_EQ(ParseRoundedInt(text), value) << text;
    // Words that are no numbers, "nan" and "inf" among them, are refused as numbers.
    for (const char* text : {"x1", "nan", "inf", "-inf"})
        EXPECT_EQ(ThrownMessage([&] { ParseRoundedInt(text); }), wxString(text) + U(" 是不正确的浮点值")) << text;
    // The range applies to the rounded result: 2147483647.5 would become 2147483648, one too many.
    // These texts are valid numbers, so the message speaks of an integer and not of a
    // floating-point value.
    for (const char* text : {"1e300", "2147483647.5", "-2147483649"})
        EXPECT_EQ(ThrownMessage([&] { ParseRoundedInt(text); }), wxString(text) + U(" 是不正确的整数值")) << text;
}

TEST(TruncatedIntegers, TowardZeroInsideTheRange)
{
    EXPECT_EQ(ParseTruncatedInt("1200.9", true), 1200);
    EXPECT_EQ(ParseTruncatedInt("-3.9", false), -3);
    // With true as the second argument negative results are refused, yet -0.5 passes because it
    // truncates to 0. The text "-1" below does not.
    EXPECT_EQ(ParseTruncatedInt("-0.5", true), 0);
    for (const char* text : {"1e12", "-1"})
        EXPECT_EQ(ThrownMessage([&] { ParseTruncatedInt(text, true); }), wxString(text) + U(" 是不正确的整数值"))
            << text;
    for (const char* text : {"nan", "inf"})
        EXPECT_EQ(ThrownMessage([&] { ParseTruncatedInt(text, true); }), wxString(text) + U(" 是不正确的浮点值"))
            << text;
}

struct PixelWordCase
{
    const char* word;
    int channels;
    TvkPixelDataType type;
};

TEST(MetadataPixelFormats, WordsReadAndWritten)
{
    // A word is the channel count, a star and the bit depth. A depth of 12 is read as the 8-bit
    // type, while malformed words, such as one with a missing part or a second star, leave the
    // format as it was.
    const PixelWordCase cases[] = {
        {"3*16", 3, vkpf16BitInt}, {"4*12", 4, vkpf8BitInt}, {"3-8", 2, vkpf32BitFloat},
        {"1*32", 1, vkpf32BitFloat}, {"2*8", 2, vkpf8BitInt}, {"*8", 2, vkpf32BitFloat},
        {"3*", 2, vkpf32BitFloat}, {"3*8*8", 2, vkpf32BitFloat}, {"x*8", 2, vkpf32BitFloat},
    };
    for (const PixelWordCase& c : cases)
    {
        // This start value marks "not touched". "1*32" differs from it only in the channels and
        // "2*8" only in the type, so both halves are seen to be written.
        TvkPixelFormat format(2, vkpf32BitFloat);
        ParseMetadataPixelFormat(c.word, format);
        EXPECT_EQ(format, TvkPixelFormat(c.channels, c.type)) << c.word;
    }
    EXPECT_EQ(FormatMetadataPixelFormat(TvkPixelFormat(3, vkpf8BitInt)), "3*8");
    EXPECT_EQ(FormatMetadataPixelFormat(TvkPixelFormat(4, vkpf16BitInt)), "4*16");
    EXPECT_EQ(FormatMetadataPixelFormat(TvkPixelFormat(1, vkpf32BitFloat)), "1*32");
}

// A count no file of the system holds is damage in the file, told as such: not an internal
// check's text.
TEST(MetadataPixelFormats, ChannelCountsOutsideOneToFourAreAnInvalidFile)
{
    for (const char* word : {"0*8", "-1*8", "9*8", "5*16"})
    {
        // The start format matches none of the words, so finding it unchanged shows that the count
        // is refused before anything is assigned.
        TvkPixelFormat format(3, vkpf16BitInt);
        const wxString message = ThrownMessage([&] { ParseMetadataPixelFormat(word, format); });
        EXPECT_EQ(message, U("无效的文件格式")) << word;
        EXPECT_EQ(format, TvkPixelFormat(3, vkpf16BitInt)) << word;
    }
}
}
