// Command lines in, exit status, messages and the image list in its final order out.
#include "Weftmaker.h"
#include "WeftmakerTestSupport.h"

#include <sys/stat.h>

#include <cstdlib>

namespace
{
using namespace weftest;

// What PrepareRun left behind: no status means the run would go on to the stitch, and only then
// are the script and images worth checking.
struct Prepared
{
    std::optional<int> status;
    std::string messages;
    weft::Invocation invocation;
};

// The words are taken by value because argv points into their characters, which getopt-style
// parsing expects to be writable.
Prepared Prepare(std::vector<std::string> words, const std::string& typed = {}, bool terminal = false)
{
    // The program name goes in before any pointer is taken, since inserting moves the strings. It
    // is also the name that starts the option errors.
    words.insert(words.begin(), "weftmaker");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    // argv ends with a null pointer as it does for main, but the count passed on is that of the
    // words alone.
    argv.push_back(nullptr);
    // A temporary file plays the keyboard. It is rewound so that reading starts at the typed text,
    // and the terminal flag alone decides whether it counts as a terminal.
    std::FILE* input = std::tmpfile();
    std::fputs(typed.c_str(), input);
    std::rewind(input);
    Prepared prepared;
    testing::internal::CaptureStderr();
    prepared.status =
        weft::PrepareRun(static_cast<int>(words.size()), argv.data(), input, terminal, prepared.invocation);
    prepared.messages = testing::internal::GetCapturedStderr();
    std::fclose(input);
    return prepared;
}

class CommandLine : public testing::Test
{
protected:
    void SetUp() override
    {
        // The script names no images, so the lists in these tests come from the command line or
        // the folder. The image files are empty and made out of order, which lets sorting show.
        WriteFile(folder / "script.txt", "p f2 w600 h300 v100 n\"TIFF\"\n");
        for (const char* name : {"b.jpg", "a.jpg", "c.jpg"})
            WriteFile(folder / name, "");
    }
    std::string P(const std::string& name) const { return folder / name; }
    Folder folder;
};

struct LineCase
{
    std::vector<std::string> words;
    std::optional<int> status;
    std::string message;  // part of standard error; empty for none expected
    std::vector<std::string> images;  // names in the folder, in the final order
};

TEST_F(CommandLine, TableOfCommandLines)
{
    const std::string s = P("script.txt");
    const std::string a = P("a.jpg"), b = P("b.jpg"), c = P("c.jpg"), out = P("out");
    // The rows cover the order as given and sorted by -s, options after the files, a value joined
    // to -o, -h ending the run with status 0, a missing value, and "--" ending the options. The
    // 600-character name is longer than the 511 a slot holds.
    const std::vector<LineCase> cases = {
        {{"-o", out, s, b, a}, std::nullopt, "", {"b.jpg", "a.jpg"}},
        {{"-s", "-o", out, s, b, a}, std::nullopt, "", {"a.jpg", "b.jpg"}},
        {{"-x", "-o", out, s, c}, weft::kUsageExitCode, "weftmaker: illegal option -- x", {}},
        {{"-o", out, s, c, "-x"}, weft::kUsageExitCode, "Usage: Weftmaker [options] file1 file2 ...", {}},
        {{s, b, "-o" + out}, std::nullopt, "", {"b.jpg"}},
        {{"-o", out, "-h", s, b}, 0, "Usage: Weftmaker [options] file1 file2 ...", {}},
        {{"-o", out, s, b, "-o"}, weft::kUsageExitCode, "weftmaker: option requires an argument -- o", {}},
        {{s, b}, weft::kNoOutputExitCode, "No output file given (-o)", {}},
        {{"-o", out, "-f", s, "--", c}, std::nullopt, "", {"c.jpg"}},
        {{"-o", std::string(600, 'x'), s}, weft::kInvalidPathExitCode, "Syntax error: Not a valid pathname", {}},
    };
    for (const LineCase& line : cases)
    {
        const Prepared prepared = Prepare(line.words);
        const std::string label = testing::PrintToString(line.words);
        EXPECT_EQ(prepared.status, line.status) << label;
        if (!line.message.empty())
        {
            EXPECT_NE(prepared.messages.find(line.message), std::string::npos) << label << ": " << prepared.messages;
        }
        // A run that ended early has no final image list to compare.
        if (prepared.status)
            continue;
        std::vector<std::string> expected;
        for (const std::string& name : line.images)
            expected.push_back(P(name));
        EXPECT_EQ(prepared.invocation.images, expected) << label;
        EXPECT_EQ(prepared.invocation.script, s) << label;
    }
}

// With the variable set, option parsing stops at the first word that is not an option, so the "-s"
// behind the files is no longer an option.
TEST_F(CommandLine, PosixlyCorrectEndsOptionsAtTheFirstFile)
{
    setenv("POSIXLY_CORRECT", "1", 1);
    const Prepared strict = Prepare({P("script.txt"), P("b.jpg"), "-s"});
    // The environment belongs to the whole process, so the variable is removed before the next
    // command line is parsed, and before any other test runs.
    unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(strict.status, weft::kNoOutputExitCode);
    // Without the variable, -s and -o still work behind the files: the output is accepted and b, a
    // comes back as a, b.
    const Prepared mixed = Prepare({P("script.txt"), P("b.jpg"), P("a.jpg"), "-s", "-o", P("out")});
    EXPECT_EQ(mixed.status, std::nullopt);
    EXPECT_EQ(mixed.invocation.images, (std::vector<std::string>{P("a.jpg"), P("b.jpg")}));
}

TEST_F(CommandLine, PathsUpToTheSlotFit)
{
    const std::string folderPart = folder.Path() + "/";
    // Folders of short names: no single name exceeds what a folder entry may hold.
    std::string longest = folderPart;
    // Grows the path to exactly 511 characters, the most a slot holds beside its terminating zero.
    // A '/' at lengths 99, 199 and so on keeps each added name below 100 characters. The folders
    // are never made, as preparing the run does not need them.
    while (longest.size() < 511)
        longest += longest.size() % 100 == 99 ? '/' : 'n';
    const Prepared fits = Prepare({"-o", longest, P("script.txt"), P("a.jpg")});
    EXPECT_EQ(fits.status, std::nullopt);
    EXPECT_EQ(fits.invocation.output, longest);
    const Prepared over = Prepare({"-o", longest + "n", P("script.txt"), P("a.jpg")});
    EXPECT_EQ(over.status, weft::kInvalidPathExitCode);
    EXPECT_NE(over.messages.find("Syntax error: Not a valid pathname"), std::string::npos);
}

TEST_F(CommandLine, FolderGivesScriptAndSortedRegularFiles)
{
    // A pipe and an inner folder stand among the files and must both stay out of the image list.
    // The second argument ends in '/', which must not double the slash in the resulting paths.
    ASSERT_EQ(mkfifo(P("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(P("inner").c_str(), 0700), 0);
    for (const std::string& argument : {folder.Path(), folder.Path() + "/"})
    {
        const Prepared prepared = Prepare({"-o", P("out"), argument});
        ASSERT_EQ(prepared.status, std::nullopt) << argument;
        EXPECT_EQ(prepared.invocation.script, P("script.txt"));
        EXPECT_EQ(prepared.invocation.images, (std::vector<std::string>{P("a.jpg"), P("b.jpg"), P("c.jpg")}));
    }
}

TEST_F(CommandLine, OutputAskedFromATerminal)
{
    const Prepared typed = Prepare({P("script.txt"), P("b.jpg"), P("a.jpg")}, P("mine") + "\n", true);
    ASSERT_EQ(typed.status, std::nullopt);
    EXPECT_NE(typed.messages.find("Save Panorama as..."), std::string::npos);
    EXPECT_EQ(typed.invocation.output, P("mine"));
    // Images given with the dialog are sorted.
    EXPECT_EQ(typed.invocation.images, (std::vector<std::string>{P("a.jpg"), P("b.jpg")}));
    // An empty line takes the default name, while the end of input without any line, in the next
    // check, ends the run with status 0.
    const Prepared empty = Prepare({P("script.txt"), P("b.jpg")}, "\n", true);
    EXPECT_EQ(empty.invocation.output, "pano");
    EXPECT_EQ(Prepare({P("script.txt"), P("b.jpg")}, "", true).status, 0);
    // A typed name longer than the slot is refused as a whole, never cut to what fits.
    const Prepared tooLong = Prepare({P("script.txt"), P("b.jpg")}, "/" + std::string(600, 'x') + "\n", true);
    EXPECT_EQ(tooLong.status, weft::kInvalidPathExitCode);
    EXPECT_TRUE(tooLong.invocation.output.empty()) << tooLong.invocation.output.size();
}

TEST_F(CommandLine, ImagesFromTheScriptInItsOrder)
{
    // The script lists c before a, so a sorted list would show. The relative name is looked up
    // beside the script and the absolute one is kept, although no such file exists.
    WriteFile(folder / "script.txt", "p f2 w600 h300 v100 n\"TIFF\"\nm g1 i0\n"
                                     "o f0 w1200 h900 v40 n\"c.jpg\"\no f0 w1200 h900 v40 n\"/abs/a.jpg\"\n");
    const Prepared prepared = Prepare({"-o", P("out"), P("script.txt")});
    ASSERT_EQ(prepared.status, std::nullopt) << prepared.messages;
    EXPECT_EQ(prepared.invocation.images, (std::vector<std::string>{P("c.jpg"), "/abs/a.jpg"}));
}

// A command line with an option the program does not know is refused whole, with the usage,
// before any file is read or written; the options it knows still work beside it.
TEST_F(CommandLine, UnknownOptionEndsTheRunBeforeAnyFile)
{
    const std::string script = WriteRowAScript(folder, 60, 30, "TIFF");
    // The unknown option comes first, last and in its long form, because it must be found before
    // any work starts, wherever it stands.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"-Z", "-o", P("pano"), script}, {"-q", "-o", P("pano"), script, "-Z"},
          {"-o", P("pano"), "--bogus", script}})
    {
        const oracle::Outcome outcome = RunWeftmaker(words);
        const std::string label = testing::PrintToString(words);
        EXPECT_EQ(outcome.exitCode, weft::kUsageExitCode) << label;
        EXPECT_NE(outcome.errorOutput.find("Usage: Weftmaker [options] file1 file2 ..."), std::string::npos)
            << label << ": " << outcome.errorOutput;
        EXPECT_FALSE(std::filesystem::exists(P("pano.tif"))) << label;
        EXPECT_TRUE(folder.Leftovers().empty()) << label;
    }
    // The same run without the unknown option makes the panorama, which shows that the file was
    // absent above because of the refusal.
    EXPECT_EQ(RunWeftmaker({"-q", "-o", P("pano"), script}).exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(P("pano.tif")));
}
}
