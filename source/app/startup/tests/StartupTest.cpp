// Start-up: the command line's switches, files and save path, the mode it chooses and the
// stage start-up reached; the error text kept for a crash dump.
#include "FileTestSupport.h"
#include "OrvexCommandLine.h"
#include "OrvexStartupRecord.h"
#include "OrvexUsageError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The flags a command line sets.
constexpr unsigned kAnySwitch = 1;
// Each value is a bit of its own, so a row can combine them: kAnySwitch | kBatch | kHelp is 1 + 2
// + 4 = 7, and one comparison checks all five flags.
constexpr unsigned kBatch = 2;
constexpr unsigned kHelp = 4;
constexpr unsigned kCrash = 8;
constexpr unsigned kConsole = 16;

// One command line and the whole result expected of it. The rows that end in a usage error leave
// the files, the save path and the flags empty, as nothing is returned to compare.
struct StartupCase
{
    const char* name;
    std::vector<const char*> arguments;
    // Unset: "-savepts" has no path and start-up ends at stage 6.
    std::optional<OrvexMode> mode;
    // As absolute paths in the order given: relative arguments are resolved against "/work/here/",
    // the folder the test passes in.
    std::vector<const char*> files;
    const char* savePath;
    unsigned flags;
};

std::vector<StartupCase> StartupCases()
{
    using M = OrvexMode;
    // Stays empty on purpose; it gives the rows that expect the usage error a readable name.
    const std::optional<M> usage;
    // clang-format off
    return {
        {"nothing opens the main window", {}, M::Normal, {}, "", 0},
        {"console stitch of a relative project", {"-stitchnogui", "rowA/rowA.orp"}, M::ConsoleStitch,
         {"/work/here/rowA/rowA.orp"}, "", kAnySwitch | kConsole},
        {"arguments are trimmed and relative paths normalised", {"  -StitchNoGUI\t", " ./a/../b.orp "},
         M::ConsoleStitch, {"/work/here/b.orp"}, "", kAnySwitch | kConsole},
        {"an absolute path is a file, not a switch", {"/stitchnogui", "/tmp/x.orp", "/batch.orp"}, M::ConsoleStitch,
         {"/tmp/x.orp", "/batch.orp"}, "", kAnySwitch | kConsole},
        {"a switch word after a slash in any case", {"/HELP"}, M::HelpViewer, {}, "", kAnySwitch | kHelp},
        {"save path after -savepts, the last one wins, an absolute path is no switch",
         {"-savepts", "first.orp", "p.orp", "-stitchnogui", "/SAVEPTS", "/tmp/out.orp"}, M::ConsoleStitch,
         {"/work/here/p.orp"}, "/tmp/out.orp", kAnySwitch | kConsole},
        {"-savepts followed by a switch", {"-stitchnogui", "p.orp", "-savepts", "-x"}, usage, {}, "", 0},
        {"-savepts followed by a slash switch", {"-savepts", "/d", "p.orp"}, usage, {}, "", 0},
        {"-savepts last", {"-stitchnogui", "p.orp", "-savepts"}, usage, {}, "", 0},
        {"batch lists alone select batch mode, the extension in any case", {"a.orxbatch", "/lists/b.ORXBATCH"},
         M::BatchStitcher, {"/work/here/a.orxbatch", "/lists/b.ORXBATCH"}, "", kBatch},
        {"a batch list with a project file does not", {"a.orxbatch", "p.orp"}, M::Normal,
         {"/work/here/a.orxbatch", "/work/here/p.orp"}, "", 0},
        {"an unknown switch still counts as a switch", {"-verbose", "a.orxbatch"}, M::Normal,
         {"/work/here/a.orxbatch"}, "", kAnySwitch},
        {"a lone dash is a switch", {"-"}, M::Normal, {}, "", kAnySwitch},
        {"a folder named .orxbatch is no batch list", {"x.orxbatch/p"}, M::Normal, {"/work/here/x.orxbatch/p"}, "",
         0},
        {"batch wins over help", {"-help", "-batch"}, M::BatchStitcher, {}, "", kAnySwitch | kBatch | kHelp},
        {"crash wins over every other switch", {"-batch", "-stitchnogui", "-crash", "/tmp/dump.odmp"},
         M::CrashReport, {"/tmp/dump.odmp"}, "", kAnySwitch | kBatch | kCrash | kConsole},
    };
    // clang-format on
}

class StartupTable : public testing::TestWithParam<StartupCase>
{
};

TEST_P(StartupTable, ChoosesModeFilesAndSavePath)
{
    const StartupCase& c = GetParam();
    std::vector<wxString> arguments;
    for (const char* argument : c.arguments)
        arguments.push_back(wxString::FromUTF8(argument));
    // The record outlives a single row. Starting from 2 shows that the stage found afterwards was
    // set by this call and not left by the row before.
    SetStartupStage(2);
    if (!c.mode)
    {
        try
        {
            ReadCommandLine(arguments, "/work/here/");
            // Reached only when nothing was thrown. It records the failure without throwing, so
            // the stage is still checked below.
            ADD_FAILURE() << "no usage error";
        }
        catch (const OrvexUsageError& usage)
        {
            EXPECT_EQ(usage.GetMessage(), "usage: orvex -stitchnogui project.orp -savepts output.orp");
        }
        // The error leaves the stage where reading stopped, so the record tells a refused command
        // line (6) from one read to its end (8).
        EXPECT_EQ(GetStartupRecord().StartupStage, 6);
        return;
    }
    const OrvexCommandLine line = ReadCommandLine(arguments, "/work/here/");
    EXPECT_EQ(GetStartupRecord().StartupStage, 8);
    EXPECT_EQ(line.mode, *c.mode);
    std::vector<std::string> files;
    for (const wxString& file : line.files)
        files.push_back(file.utf8_string());
    EXPECT_EQ(files, std::vector<std::string>(c.files.begin(), c.files.end()));
    EXPECT_EQ(line.savePath.utf8_string(), c.savePath);
    // Folds the five booleans into the bits of the table, so a flag that is set by mistake fails
    // as well as one that is missing.
    const unsigned flags = (line.anySwitch ? kAnySwitch : 0u) | (line.batch ? kBatch : 0u) |
                           (line.help ? kHelp : 0u) | (line.crash ? kCrash : 0u) | (line.consoleStitch ? kConsole : 0u);
    EXPECT_EQ(flags, c.flags);
    // Fatal, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(line.arguments.size(), arguments.size());
    // The line keeps each argument, switches included, trimmed at both ends. Trim changes the
    // string it is called on, so the expected text is made from a copy.
    for (size_t i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(line.arguments[i], wxString(arguments[i]).Trim(true).Trim(false));
}

// Test names may hold only letters, digits and underscores, so other characters become '_': "a
// lone dash is a switch" turns into "a_lone_dash_is_a_switch". Two rows must not end up with the
// same name.
INSTANTIATE_TEST_SUITE_P(Startup, StartupTable, testing::ValuesIn(StartupCases()), [](const auto& info) {
    std::string name;
    // The cast matters because isalnum is undefined for a negative char.
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(StartupError, KeepsAtMost199UnitsWithoutSplittingAPair)
{
    struct Case
    {
        wxString message;
        std::u16string kept;
    };
    // One below the limit: a single further unit fits, a pair does not.
    const std::u16string x198(198, u'x');
    // 197 'x' and U+1F600 as its pair of units, changed in place: g++ 12 warns of an overflow,
    // wrongly, where a literal is appended to such a string.
    std::u16string x197WithPair = x198;
    // The last 'x' becomes the first half of the pair and the second half is appended: 197 + 2 =
    // 199 units, which just fits.
    x197WithPair.back() = u'\xD83D';
    x197WithPair.push_back(u'\xDE00');
    const Case cases[] = {
        {wxString::FromUTF8("未能打开文件"), u"未能打开文件"},
        {wxString(std::string(250, 'a')), std::u16string(199, u'a')},
        // A character outside the basic plane needs two units: at 198 + 2 it no longer fits.
        {wxString::FromUTF8(std::string(198, 'x') + "\xF0\x9F\x98\x80"), x198},
        {wxString::FromUTF8(std::string(197, 'x') + "\xF0\x9F\x98\x80"), x197WithPair},
    };
    for (const Case& c : cases)
    {
        // The filler removes the text of the case before and any old terminator, so the kept
        // string ends where SetStartupError itself put a zero.
        std::fill(std::begin(GetStartupRecord().StartupError), std::end(GetStartupRecord().StartupError), u'#');
        SetStartupError(c.message);
        EXPECT_EQ(std::u16string(GetStartupRecord().StartupError), c.kept);
    }
}

// Under a Turkish locale the lower case of 'I' is a dotless i: a switch word written in
// capitals must still be the switch.
TEST(StartupSwitches, CapitalsAreTheSwitchUnderATurkishLocale)
{
    if (!ToolExists("localedef"))
        GTEST_SKIP() << "localedef is missing";
    TemporaryFolder locales;
    // Builds the locale into the temporary folder, so the test does not depend on which locales
    // the machine has installed.
    if (RunTool({"localedef", "-i", "tr_TR", "-f", "UTF-8", locales.Native("tr_TR.UTF-8")}) != 0)
        GTEST_SKIP() << "the Turkish locale's sources are missing";
    ScopedEnvironment environment;
    // glibc looks for locales in this folder, so it must be set before the setlocale call below.
    environment.Set("LOCPATH", locales.Native().c_str());
    // Restores the character type locale even when an assertion returns early; otherwise later
    // tests in this process would run under the Turkish one.
    struct LocaleScope
    {
        // A copy, because a later setlocale may overwrite the text that the returned pointer
        // refers to.
        const std::string previous = std::setlocale(LC_CTYPE, nullptr);
        ~LocaleScope() { std::setlocale(LC_CTYPE, previous.c_str()); }
    } scope;
    ASSERT_NE(std::setlocale(LC_CTYPE, "tr_TR.UTF-8"), nullptr);
    // Proves that the locale is in force. Without the dotless i the checks below would pass
    // without testing anything.
    ASSERT_EQ(wxString::FromUTF8("I").Lower(), wxString::FromUTF8("ı")) << "the locale lowers 'I' as other ones do";
    // "-STITCHNOGUI" holds two capital I, the letter the locale lowers differently. "/SAVEPTS"
    // takes "o.orp" as its path, which leaves "p.orp" as the only file.
    const OrvexCommandLine line = ReadCommandLine({"-STITCHNOGUI", "/SAVEPTS", "o.orp", "p.orp"}, "/work/here/");
    EXPECT_EQ(line.mode, OrvexMode::ConsoleStitch);
    ASSERT_EQ(line.files.size(), 1u);
    EXPECT_EQ(line.files[0], "/work/here/p.orp");
    EXPECT_EQ(line.savePath, "/work/here/o.orp");
}
}
