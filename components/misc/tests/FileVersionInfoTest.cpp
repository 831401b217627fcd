// Version numbers: parsing, formatting and the version record of ELF files.
#include "FileTestSupport.h"
#include "TbqFileVersionInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace
{
constexpr std::uint64_t Version(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d)
{
    return a << 48 | b << 32 | c << 16 | d;
}

TEST(FileVersion, ParseVersionStringTable)
{
    // Parsing stops at the first part that does not begin with a digit, and the parts not reached
    // stay 0: "2.6.b1" yields 2 and 6 and counts two. In "3 .1" the 3 still counts, but the space
    // ends the parse. A part too large keeps its low 16 bits, 70000 becoming 4464, without
    // disturbing the next one, and a fifth part is ignored.
    const struct
    {
        const char* text;
        std::uint64_t expected;
        int parts;
    } cases[] = {
        {"2.6.b1", Version(2, 6, 0, 0), 2},
        {"2.5", Version(2, 5, 0, 0), 2},
        {"1.2.3.4.5", Version(1, 2, 3, 4), 4},
        {"b1", 0, 0},
        {"1.2.5", Version(1, 2, 5, 0), 3},
        {"2.7.0.9", Version(2, 7, 0, 9), 4},
        {"", 0, 0},
        {"1..2", Version(1, 0, 0, 0), 1},
        {"1.", Version(1, 0, 0, 0), 1},
        {"70000.1", Version(70000 & 0xFFFF, 1, 0, 0), 2},
        {"65535.65535.65535.65535", Version(65535, 65535, 65535, 65535), 4},
        {"3 .1", Version(3, 0, 0, 0), 1},
    };
    for (const auto& c : cases)
    {
        // No case expects -1, so a parser that leaves the count unset is caught even for texts
        // with no parts.
        int parts = -1;
        EXPECT_EQ(ParseVersionParts(wxString::FromUTF8(c.text), parts), c.expected) << c.text;
        EXPECT_EQ(parts, c.parts) << c.text;
        EXPECT_EQ(ParseVersionString(wxString::FromUTF8(c.text)), c.expected) << c.text;
    }
}

TEST(FileVersion, FormatVersionTable)
{
    EXPECT_EQ(FormatVersion(Version(2, 6, 0, 1)), "2.6.0.1");
    EXPECT_EQ(FormatVersion(0), "0.0.0.0");
    EXPECT_EQ(FormatVersion(Version(65535, 1, 65535, 2)), "65535.1.65535.2");
}

// A copy of a small ELF program with the record added by objcopy.
std::string ProgramWithRecord(const TemporaryFolder& folder, const std::string& record)
{
    const std::string program = folder.Native("program");
    // objcopy, given a single file, rewrites it in place, so it must work on a copy and not on the
    // installed program.
    std::filesystem::copy_file(oracle::FindOnPath("true"), program);
    WriteBytes(folder.Native("record"), record);
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a string. After a failure the path is still returned and the test goes on.
    EXPECT_EQ(RunTool({"objcopy", "--add-section", ".orvex_version=" + folder.Native("record"), program}), 0);
    return program;
}

// The section's strings as readelf prints them, without its offsets.
std::vector<std::string> ReadelfStrings(const std::string& program)
{
    std::string output;
    EXPECT_EQ(RunTool({"readelf", "-p", ".orvex_version", program}, &output), 0);
    std::vector<std::string> strings;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        const std::size_t bracket = line.find(']');
        // An entry looks like "  [    13]  ProductVersion=2.6.b1"; the heading line has no
        // brackets and is passed over. The text is taken from the first character after the
        // closing bracket that is not a space.
        if (line.find('[') != std::string::npos && bracket != std::string::npos)
            strings.push_back(line.substr(line.find_first_not_of(' ', bracket + 1)));
    }
    return strings;
}

TEST(FileVersion, RecordAddedByObjcopyReadsAsReadelfShowsIt)
{
    if (!ToolExists("objcopy") || !ToolExists("readelf"))
        GTEST_SKIP() << "objcopy or readelf missing (binutils)";
    TemporaryFolder folder;
    // The entries are separated by NUL bytes. An entry starting with a digit from 0 to 7 must not
    // follow "\0" directly, as the digit would become part of the escape.
    static const char kRecord[] = "FileVersion=2.6.b1\0ProductVersion=2.6.b1\0FixedFileVersion=1.0.0.1\0"
                                  "FixedProductVersion=3.4.5.6\0ProductName=Weftmaker";
    // The explicit length carries the record past its first NUL and includes the closing one;
    // built from the pointer alone, the string would end after "2.6.b1".
    const std::string record(kRecord, sizeof kRecord);
    const std::string program = ProgramWithRecord(folder, record);
    const std::vector<std::string> shown = ReadelfStrings(program);
    // This has to stop the test, since the lines below index up to element 4.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], "FileVersion=2.6.b1");
    EXPECT_EQ(shown[4], "ProductName=Weftmaker");
    const TbqFileVersionInfo info = ReadFileVersionInfo(wxString::FromUTF8(program));
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.versionText, wxString::FromUTF8(shown[0].substr(shown[0].find('=') + 1)));
    EXPECT_EQ(info.fileVersion, Version(1, 0, 0, 1));
    EXPECT_EQ(info.productVersion, Version(3, 4, 5, 6));
    EXPECT_EQ(GetFileVersion(wxString::FromUTF8(program)), Version(1, 0, 0, 1));
}

TEST(FileVersion, RecordsTable)
{
    if (!ToolExists("objcopy"))
        GTEST_SKIP() << "objcopy missing (binutils)";
    const std::string fixed = "FixedFileVersion=2.7.0.9\nFixedProductVersion=2.7.0.9\n";
    // A record counts as a whole or not at all: one bad entry spoils it even when both fixed
    // versions are good. The version text may be absent, but each fixed version needs exactly four
    // parts within 16 bits. The part 70000 is thus refused here, although ParseVersionParts would
    // wrap it.
    const struct
    {
        const char* name;
        std::string record;
        bool valid;
        const char* text;
    } cases[] = {
        {"lines", "FileVersion=2.7 beta\r\n" + fixed, true, "2.7 beta"},
        {"no_version_text", fixed, true, ""},
        {"chinese_text", "FileVersion=版本 2\n" + fixed, true, "版本 2"},
        {"fixed_missing", "FileVersion=2.7\nFixedFileVersion=2.7.0.9\n", false, ""},
        {"fixed_three_parts", "FixedFileVersion=2.7.0\nFixedProductVersion=2.7.0.9\n", false, ""},
        {"fixed_part_70000", "FixedFileVersion=2.70000.0.9\nFixedProductVersion=2.7.0.9\n", false, ""},
        {"fixed_trailing", "FixedFileVersion=2.7.0.9x\nFixedProductVersion=2.7.0.9\n", false, ""},
        {"repeated_key", fixed + "FixedFileVersion=1.0.0.0\n", false, ""},
        {"entry_without_equals", fixed + "junk\n", false, ""},
        {"not_utf8", "FileVersion=\xff\xfe\n" + fixed, false, ""},
        {"over_64_KiB", fixed + "Padding=" + std::string(70000, 'x') + "\n", false, ""},
    };
    for (const auto& c : cases)
    {
        // Each case needs a new folder, because ProgramWithRecord uses the same file name every
        // time and copy_file fails when the target exists.
        TemporaryFolder folder;
        const std::string program = ProgramWithRecord(folder, c.record);
        TbqFileVersionInfo info;
        // Values that no record here contains show whether a refused record leaves the caller's
        // structure untouched.
        info.versionText = "unchanged";
        info.fileVersion = 42;
        ReadFileVersionInfo(wxString::FromUTF8(program), info);
        EXPECT_EQ(info.valid, c.valid) << c.name;
        EXPECT_EQ(info.versionText, c.valid ? wxString::FromUTF8(c.text) : wxString("unchanged")) << c.name;
        EXPECT_EQ(info.fileVersion, c.valid ? Version(2, 7, 0, 9) : 42u) << c.name;
    }
}

// Neither reading finds a version record in the file at path, and Clear empties a record.
void ExpectNoRecord(const std::string& path)
{
    TbqFileVersionInfo info = ReadFileVersionInfo(wxString::FromUTF8(path));
    EXPECT_FALSE(info.valid) << path;
    EXPECT_TRUE(info.versionText.empty()) << path;
    EXPECT_EQ(GetFileVersion(wxString::FromUTF8(path)), 0u) << path;
    // The flag is set by hand because the reading above left it false, and Clear would otherwise
    // have nothing to prove.
    info.valid = true;
    info.Clear();
    EXPECT_FALSE(info.valid);
}

TEST(FileVersion, FilesWithoutRecordLeaveTheRecordUnchanged)
{
    TemporaryFolder folder;
    // The literal is split because a hex escape takes in every hex digit after it, and the E of
    // "ELF" is one. The file starts like an ELF file, but plain text follows the first four bytes.
    WriteBytes(folder.Native("text"), "\x7f" "ELF not really");
    // Opening a pipe nobody writes to must not hold the reader.
    ASSERT_EQ(::mkfifo(folder.Native("pipe").c_str(), 0600), 0);
    // The paths cover different ways of having no record: a false ELF file, no file, a folder, a
    // pipe and a genuine program without the section.
    for (const std::string& path : {folder.Native("text"), folder.Native("missing"), folder.Native(),
                                    folder.Native("pipe"), oracle::FindOnPath("true")})
        ExpectNoRecord(path);
}

TEST(FileVersion, ThePanoramaToolsProgramsHaveNoRecord)
{
    ORVEX_REQUIRE_TOOLS("PTmender");
    ExpectNoRecord(oracle::FindOnPath("PTmender"));
}
}
