// The batch command line read back as the command line is read: switches and files as given.
#include "FileTestSupport.h"
#include "OrvexCommandLine.h"
#include "TbqStringSplitting.h"
#include "TorxBatchCommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
using Texts = std::vector<wxString>;

// Chinese names go through FromUTF8 because a wxString built from a plain char literal is
// converted by the current locale, which may not be UTF-8.
Texts FromUtf8(std::initializer_list<const char*> texts)
{
    Texts result;
    for (const char* text : texts)
        result.push_back(wxString::FromUTF8(text));
    return result;
}

struct ReadBack
{
    Texts switches;
    Texts files;
};

// Sorts the split arguments with IsSwitchArgument and changes none of them, so a blank lost or
// added on the way shows up in the comparison. Order is kept within each list, but the order
// between switches and files is not.
ReadBack Read(const wxString& line)
{
    Texts arguments;
    SplitArguments(line, arguments);
    ReadBack back;
    for (const wxString& argument : arguments)
        (IsSwitchArgument(argument) ? back.switches : back.files).push_back(argument);
    return back;
}

TEST(BatchCommandLine, SplitsBackIntoItsSwitchesAndFiles)
{
    struct Case
    {
        const char* name;
        Texts switchNames;
        Texts files;
        Texts switchesBack;
        Texts filesBack;
        const char* text; // null: not compared
    };
    // Relative names come back absolute, so their expected values are built from whatever
    // directory the test runs in.
    const wxString here = wxString::FromUTF8(std::filesystem::current_path().string());
    // A file in the root can look like a switch: "/d" comes back as "/./d", which names the same
    // file but reads as one. "/-batch" needs no such change. In the expected texts files are
    // quoted whether or not they hold a blank, switches only when they do: "-a b" is quoted, -Foo
    // is not.
    const Case cases[] = {
        {"nothing", {}, {}, {"-batch"}, {}, "-batch"},
        {"temporary copy", {"d", "x"}, {"/tmp/orxtemp_AB12CD.orp"}, {"-batch", "-d", "-x"},
         {"/tmp/orxtemp_AB12CD.orp"}, "-batch -d -x \"/tmp/orxtemp_AB12CD.orp\""},
        {"blanks and Chinese", {}, FromUtf8({"/home/u/我的 全景/第 1 排.orp", "/a  b/ c.orp"}), {"-batch"},
         FromUtf8({"/home/u/我的 全景/第 1 排.orp", "/a  b/ c.orp"}), nullptr},
        {"white space inside", {}, {"/p/ x.orp", "/p/\ty.orp", " z.orp"}, {"-batch"},
         {"/p/ x.orp", "/p/\ty.orp", here + "/ z.orp"}, nullptr},
        {"leading dash or slash in names", {}, {"/p/-x.orp", "/-batch", "//x", "/p/ -d"}, {"-batch"},
         {"/p/-x.orp", "/-batch", "//x", "/p/ -d"}, nullptr},
        {"switch words in the root", {}, {"/d", "/BATCH", "/savepts"}, {"-batch"}, {"/./d", "/./BATCH", "/./savepts"},
         "-batch \"/./d\" \"/./BATCH\" \"/./savepts\""},
        {"relative files", {}, {"sub/../-a.orp", "-x"}, {"-batch"}, {here + "/-a.orp", here + "/-x"}, nullptr},
        {"switches with blanks", {"a b", "Foo", "c\td"}, {"/p/a.orp"}, {"-batch", "-a b", "-Foo", "-c\td"},
         {"/p/a.orp"}, "-batch \"-a b\" -Foo \"-c\td\" \"/p/a.orp\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString line = BuildBatchCommandLine(c.switchNames, c.files);
        if (c.text)
        {
            // The exact text pins the quoting, which the read-back below cannot see: needless
            // quotes would split back into the same arguments.
            EXPECT_EQ(line, c.text);
        }
        const ReadBack back = Read(line);
        EXPECT_EQ(back.switches, c.switchesBack);
        EXPECT_EQ(back.files, c.filesBack);
    }
}

// Files and switches are both checked. The message shows the argument as it would be sent, so the
// switch a"b appears with its dash, as -a"b.
TEST(BatchCommandLine, DoubleQuoteIsRefusedWithTheArgument)
{
    EXPECT_EQ(ThrownMessage([] { BuildBatchCommandLine({}, {"/p/say \"hi\".orp"}); }),
              U("命令行参数不能包含双引号: /p/say \"hi\".orp"));
    EXPECT_EQ(ThrownMessage([] { BuildBatchCommandLine({"a\"b"}, {"/p/a.orp"}); }), U("命令行参数不能包含双引号: -a\"b"));
}

// The started program trims every argument before it reads it: a file whose name ends in
// white space would come back as another file, which the batch stitcher would then stitch
// and, when aligning, overwrite.
TEST(BatchCommandLine, FileTheProgramWouldReadAsAnotherIsRefused)
{
    // "/p/\n" is a file whose whole name is white space; trimmed, it would name the folder /p/
    // instead.
    for (const char* file : {"/p/x.orp ", "/p/y.orp\t", "/p/\n", "/p/z.orp\r"})
    {
        SCOPED_TRACE(file);
        EXPECT_EQ(ThrownMessage([&] { BuildBatchCommandLine({}, {file}); }),
                  U("命令行参数不能以空白开始或结束: ") + file);
    }
    EXPECT_EQ(ThrownMessage([] { BuildBatchCommandLine({"d "}, {"/p/a.orp"}); }),
              U("命令行参数不能以空白开始或结束: -d "));

    // White space counts only at the ends of the whole argument. "/p/ a b .orp" starts with a
    // slash and ends with a letter, so the blanks after the slash and before the dot pass and must
    // survive the reading.
    Texts arguments;
    SplitArguments(BuildBatchCommandLine({"d"}, {"/p/ a b .orp", "/p/-x"}), arguments);
    // Both files are absolute, so nothing of "/elsewhere/" may appear in them.
    const OrvexCommandLine line = ReadCommandLine(arguments, "/elsewhere/");
    EXPECT_TRUE(line.batch);
    EXPECT_EQ(line.files, (Texts{"/p/ a b .orp", "/p/-x"}));
}

// A relative name is made absolute as the file system resolves it, as the project file name
// is: a ".." behind a link leaves the link's target, not the link's folder.
TEST(BatchCommandLine, RelativeFileBehindLinkNamesTheFileTheSystemFinds)
{
    // real/link points to deep/er, so real/link/../q.orp is deep/q.orp to the file system. Folding
    // the ".." as text would give real/q.orp, a different file.
    const TemporaryFolder folder;
    std::filesystem::create_directories(folder.Native("deep/er"));
    std::filesystem::create_directory(folder.Native("real"));
    std::filesystem::create_directory_symlink(folder.Native("deep/er"), folder.Native("real/link"));
    const std::filesystem::path relative =
        std::filesystem::relative(folder.Native("real"), std::filesystem::current_path()) / "link/../q.orp";
    const ReadBack back = Read(BuildBatchCommandLine({}, {wxString::FromUTF8(relative.string())}));
    // Only the folder is made canonical, because q.orp is never created and canonical throws for a
    // missing path. The call also resolves any link above the temporary folder itself.
    const std::filesystem::path found = std::filesystem::canonical(folder.Native("deep")) / "q.orp";
    EXPECT_EQ(back.files, (Texts{wxString::FromUTF8(found.string())}));
}
}
