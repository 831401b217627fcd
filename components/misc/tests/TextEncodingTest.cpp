// Files that name their encoding: detection of the word, the byte-order mark, the legacy
// code page, the 2000-byte window, and the strict UTF-8 and "local" conversions.
#include "TbqTextEncoding.h"

#include "FileTestSupport.h"
#include "TbqTextFiles.h"

#include <gtest/gtest.h>
#include <wx/strconv.h>

using namespace std::string_literals;

namespace
{
// Checks how the encoding of a text is chosen and how its bytes are then converted. File cases
// write raw bytes, read them through ReadTextFileLines and compare either the UTF-8 result or the
// error message; smaller tables drive the word detection and the strict UTF-8 conversion directly.
// The legacy code page is shared by the whole process, so each test that changes it to another
// valid page must set CP936 again, or later tests would decode with the wrong page.
const std::string kBom = "\xEF\xBB\xBF";
// 全景 in CP936; invalid as UTF-8, so a file holding it shows which decoding was chosen.
const std::string kLegacy = "\xC8\xAB\xBE\xB0";

// A file whose encoding line starts at byte offset: lines of 'a' before it.
std::string LineAt(size_t offset, const std::string& line)
{
    // offset - 1 letters and the line feed fill bytes 0 to offset - 1, so the line starts at byte
    // offset, counted from 0. An offset of 0 would wrap around in the subtraction.
    return std::string(offset - 1, 'a') + "\n" + line;
}

struct FileCase
{
    std::string name;
    std::string bytes;
    // The UTF-8 form of the text; empty with invalid set.
    std::string text;
    // With kLegacy in the file, true means the utf8 line was recognised: strict decoding then
    // rejects the legacy bytes instead of falling back to the code page.
    bool invalid = false;
    const char* codePage = "CP936";

    friend void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }
};

// Most outcomes tell the two decodings apart by kLegacy: an error if utf8 was chosen, 全景 if local
// was. At offset 1990 the encoding line starts inside the window and ends at byte 2005, past it,
// yet it counts; at 2000 its first byte is already outside. So the start of the line decides.
std::vector<FileCase> FileCases()
{
    const std::string utf8Line = "#-encoding utf8\n";
    return {
        {"bom_and_line_on_second_line", kBom + "# orVex project file\n" + utf8Line + "全景",
         "# orVex project file\n" + utf8Line + "全景"},
        {"bom_without_line_is_dropped", kBom + "abc 全景", "abc 全景"},
        // The mark stands before the keyword, so the line does not count and the file is
        // local: here not UTF-8, hence the legacy code page.
        {"bom_glued_to_line_is_local", kBom + utf8Line + "\xE9", "ï»¿" + utf8Line + "é", false, "ISO-8859-1"},
        {"upper_case_word_with_trailing_blank", "#-encoding UTF8 \n" + kLegacy, "", true},
        {"two_blanks_before_word", "#-encoding  utf8\n" + kLegacy, "", true},
        {"crlf_line", "#-encoding utf8\r\n" + kLegacy, "", true},
        {"other_word_is_local", "#-encoding latin9\n" + kLegacy, "#-encoding latin9\n全景"},
        {"only_first_line_counts", "#-encoding local\n" + utf8Line + kLegacy, "#-encoding local\n" + utf8Line + "全景"},
        {"no_line_legacy", kLegacy, "全景"},
        {"no_line_utf8", "全景", "全景"},
        {"utf8_line_valid", utf8Line + "全景\n", utf8Line + "全景\n"},
        {"invalid_in_both", "\x81", "", true},
        {"empty", "", ""},
        {"line_at_1990_seen", LineAt(1990, utf8Line + kLegacy), "", true},
        {"line_at_2000_not_seen", LineAt(2000, utf8Line + kLegacy), LineAt(2000, utf8Line + "全景")},
        {"line_at_2001_not_seen", LineAt(2001, utf8Line + kLegacy), LineAt(2001, utf8Line + "全景")},
    };
}

class ReadTextFileLinesTest : public testing::TestWithParam<FileCase>
{
protected:
    void SetUp() override { ASSERT_TRUE(SetLegacyCodePage(GetParam().codePage)); }
    // Runs after a failed check too, so a case with another code page does not leak it into the
    // next test.
    void TearDown() override { SetLegacyCodePage("CP936"); }

    TemporaryFolder m_Folder;
};

TEST_P(ReadTextFileLinesTest, DecodesAsTheEncodingLineSays)
{
    const FileCase& c = GetParam();
    WriteBytes(m_Folder.Native("f.orp"), c.bytes);
    const wxString path = m_Folder.Path("f.orp");
    // Turns library log text into exceptions, so a decoding attempt that logs would change the
    // message compared below.
    ScopedLogExceptionTarget logTarget;
    if (c.invalid)
        EXPECT_EQ(ThrownMessage([&] { ReadTextFileLines(path); }), U("无效的文件格式: ") + path);
    else
        EXPECT_EQ(ReadTextFileLines(path).utf8_string(), c.text);
}

INSTANTIATE_TEST_SUITE_P(TextEncoding, ReadTextFileLinesTest, testing::ValuesIn(FileCases()),
                         [](const auto& info) { return info.param.name; });

TEST(TextEncoding, MissingFileCannotBeRead)
{
    TemporaryFolder folder;
    ScopedLogExceptionTarget logTarget;
    EXPECT_EQ(ThrownMessage([&] { ReadTextFileLines(folder.Path("missing.orp")); }),
              U("未能打开文件 ") + folder.Path("missing.orp") + U(" 对于读取"));
}

TEST(TextEncoding, LegacyFileAgreesWithIconv)
{
    // The comparison needs an outside program; without it the test is skipped rather than failed.
    if (!ToolExists("iconv"))
        GTEST_SKIP() << "iconv is not installed (libc-bin)";
    TemporaryFolder folder;
    // Byte 0x80 on its own is the euro sign in this code page, a single-byte character among the
    // two-byte ones.
    WriteBytes(folder.Native("legacy.txt"), "# \xCD\xBC\xCF\xF1\n" + kLegacy + " \x80\n");
    std::string expected;
    ASSERT_EQ(RunTool({"iconv", "-f", "CP936", "-t", "UTF-8", folder.Native("legacy.txt")}, &expected), 0);
    EXPECT_EQ(ReadTextFileLines(folder.Path("legacy.txt")).utf8_string(), expected);
    // Guards the reference itself: if iconv mapped the bytes differently, agreement with it would
    // prove little.
    EXPECT_EQ(expected, "# 图像\n全景 €\n");
}

struct DetectCase
{
    const char* text;
    const char* word;

    friend void PrintTo(const DetectCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }
};

// The keyword must open its line in exactly this case and be followed by a blank, not a tab; the
// word after it is trimmed and lowered. A keyword with no word yields an empty result and still
// ends the search, so the utf8 line below it is not used.
const DetectCase kDetect[] = {
    {"", "local"},
    {"#-encoding utf8", "utf8"},
    {"# orVex project file\n#-encoding UTF8 \n", "utf8"},
    {" #-encoding utf8", "local"},
    {"#-encodingutf8", "local"},
    {"#-encoding\tutf8", "local"},
    {"#-encoding \n#-encoding utf8", ""},
    {"a\r\n#-encoding Local\r\n", "local"},
    {"#-Encoding utf8", "local"},
};

class DetectTest : public testing::TestWithParam<DetectCase>
{
};

TEST_P(DetectTest, FindsTheWordOfTheFirstEncodingLine)
{
    EXPECT_EQ(DetectTextEncoding(U(GetParam().text)), GetParam().word);
}

INSTANTIATE_TEST_SUITE_P(TextEncoding, DetectTest, testing::ValuesIn(kDetect));

struct Utf8Case
{
    const char* name;
    std::string bytes;
    bool valid;

    friend void PrintTo(const Utf8Case& c, std::ostream* out) { *out << c.name; }
};

// Rows sit on the limits of UTF-8: F4 8F BF BF is U+10FFFF, the last code point, and F4 90 80 80
// would be the next one. Overlong rows spell a character in more bytes than it needs, as C0 80
// does for zero. In the last row the literal is split because "\xE4ab" would be read as one long
// hex escape.
const Utf8Case kUtf8[] = {
    {"ascii", "abc", true},
    {"four_bytes", "\xF0\x9F\x98\x80", true},
    {"highest_code_point", "\xF4\x8F\xBF\xBF", true},
    {"non_character_is_a_scalar", "\xEF\xBF\xBF", true},
    {"overlong_two", "\xC0\x80", false},
    {"overlong_three", "\xE0\x80\xAF", false},
    {"overlong_four", "\xF0\x80\x80\xAF", false},
    {"surrogate", "\xED\xA0\x80", false},
    {"above_unicode", "\xF4\x90\x80\x80", false},
    {"five_bytes", "\xF8\x88\x80\x80\x80", false},
    {"truncated", "\xE4\xB8", false},
    {"lone_continuation", "\x80", false},
    {"lead_without_continuation", "\xE4" "ab", false},
};

class StrictUtf8Test : public testing::TestWithParam<Utf8Case>
{
};

TEST_P(StrictUtf8Test, AcceptsOnlyShortestFormScalars)
{
    const std::string& bytes = GetParam().bytes;
    // A null target asks for the needed length alone, so invalid bytes show up as wxCONV_FAILED
    // without building a string.
    const size_t length = StrictUtf8Conversion().ToWChar(nullptr, 0, bytes.data(), bytes.size());
    EXPECT_EQ(length != wxCONV_FAILED, GetParam().valid);
    if (!GetParam().valid)
        return;
    // Past this point the bytes are known to be valid; encoding the text again must give the same
    // bytes.
    const wxString text(bytes.data(), StrictUtf8Conversion(), bytes.size());
    EXPECT_EQ(std::string(text.mb_str(StrictUtf8Conversion())), bytes) << "round trip";
}

INSTANTIATE_TEST_SUITE_P(TextEncoding, StrictUtf8Test, testing::ValuesIn(kUtf8),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextEncoding, LocalConversionThroughWxStringTakesUtf8FirstAndWritesUtf8)
{
    EXPECT_EQ(wxString(kLegacy.c_str(), LocalTextConversion()), U("全景"));
    // The byte-order mark is dropped when the bytes decode as UTF-8. In the file case where they
    // do not, the mark's bytes come out as three legacy characters.
    EXPECT_EQ(wxString((kBom + "全景").c_str(), LocalTextConversion()), U("全景"));
    EXPECT_EQ(std::string(U("全景").mb_str(LocalTextConversion())), "全景");
}

TEST(TextEncoding, LegacyCodePageIsAProcessWideSetting)
{
    EXPECT_EQ(GetLegacyCodePage(), "CP936");
    // An unknown name is refused by the return value and leaves the current page in force.
    EXPECT_FALSE(SetLegacyCodePage("NO-SUCH-CODE-PAGE"));
    EXPECT_EQ(GetLegacyCodePage(), "CP936");
    ASSERT_TRUE(SetLegacyCodePage("CP1252"));
    EXPECT_EQ(wxString("\x80", LocalTextConversion()), U("€"));
    ASSERT_TRUE(SetLegacyCodePage("CP936"));
    // Both pages map 0x80 to the euro sign, so this line cannot show which one is active; the
    // two-byte text below can.
    EXPECT_EQ(wxString("\x80", LocalTextConversion()), U("€"));
    EXPECT_EQ(wxString(kLegacy.c_str(), LocalTextConversion()), U("全景"));
}

TEST(TextEncoding, LegacyEncodingMarksMissingCharactersAndCutsBetweenCharacters)
{
    struct Case
    {
        const char* codePage;
        const char* text; // UTF-8
        std::size_t maxBytes;
        std::string expected;
    };
    // The limit counts bytes, not characters. With 4, "a" and the first character use 3; the
    // second would need 5 in all, so the result stops at 3 instead of holding half a character. A
    // character the page lacks becomes one "?", even one that takes four bytes in UTF-8.
    const std::vector<Case> cases{
        {"CP936", "a全景", 100, "a\xC8\xAB\xBE\xB0"},
        {"CP936", "a全景", 4, "a\xC8\xAB"}, // the second character would need bytes 4 and 5
        {"CP936", "\xF0\x9F\x98\x80x", 100, "?x"},
        {"CP1252", "€全", 100, "\x80?"},
        {"CP936", "", 0, ""},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(SetLegacyCodePage(c.codePage));
        EXPECT_EQ(EncodeLegacyText(U(c.text), c.maxBytes), c.expected) << c.codePage << " " << c.text;
    }
    SetLegacyCodePage("CP936");
}

TEST(TextEncoding, WrittenProjectTextReadsBackUnchanged)
{
    TemporaryFolder folder;
    const wxString text = U("# orVex project file\n#-encoding utf8\n#-imgfile /照片/IMG_1.jpg\n");
    // The text names utf8 itself, so the reader must pick the encoding the writer used for the
    // path's Chinese characters to survive.
    WriteTextFile(text, folder.Path("p.orp"), StrictUtf8Conversion());
    EXPECT_EQ(ReadTextFileLines(folder.Path("p.orp")), text);
}
}
