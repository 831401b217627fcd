// Whole text files: reading with its failures, and writing that never damages the old file.
#include "TbqTextFiles.h"

#include "FileTestSupport.h"
#include "TbqTextEncoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace std::string_literals;

namespace
{
// Covers reading and writing of whole files, with emphasis on what is left on disk after a
// failure. Read cases pair raw bytes and a conversion with one of three outcomes, and failures are
// told apart by the exact message. Write tests start from an existing file with known text and
// mode, then check its bytes and the folder's list of names, so a leftover temporary file fails
// the test as well. Cases that depend on permissions or process limits run through helpers that
// hand back an int.
enum class Outcome
{
    Text,
    CannotRead,
    InvalidFormat,
};

struct ReadCase
{
    const char* name;
    // Null: no file at all.
    std::optional<std::string> bytes;
    // A function rather than a reference, so the conversion is looked up when the test runs and
    // not while the table is being initialised.
    const wxMBConv& (*conversion)();
    Outcome outcome;
    const char* text;

    friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
};

// Gives the library's global object the function form that ReadCase needs.
const wxMBConv& Utf8()
{
    return wxConvUTF8;
}

// The s suffix keeps zero bytes in the data; a plain literal would end at the first one. Text
// stops at the first zero and what follows is not judged: "ab\0\xFF\xFF" reads as "ab" although FF
// is invalid UTF-8.
const ReadCase kReads[] = {
    {"utf8", "全景\r\nzwei\n"s, Utf8, Outcome::Text, "全景\r\nzwei\n"},
    {"invalid_utf8", "ab\xC3\x28"s, StrictUtf8Conversion, Outcome::InvalidFormat, ""},
    {"missing", std::nullopt, Utf8, Outcome::CannotRead, ""},
    {"empty", ""s, Utf8, Outcome::Text, ""},
    {"inner_zero", "ab\0\xFF\xFF"s, StrictUtf8Conversion, Outcome::Text, "ab"},
    {"leading_zero", "\0abc"s, Utf8, Outcome::Text, ""},
    {"local_legacy", "\xC8\xAB\xBE\xB0"s, LocalTextConversion, Outcome::Text, "全景"},
};

class ReadTextFileTest : public testing::TestWithParam<ReadCase>
{
protected:
    TemporaryFolder m_Folder;
};

TEST_P(ReadTextFileTest, ReturnsTheTextOrNamesTheFailure)
{
    const ReadCase& c = GetParam();
    const wxString path = m_Folder.Path("文件.txt");
    // An engaged but empty value creates an empty file, which reads as empty text; a disengaged
    // one leaves the path missing, which is an error.
    if (c.bytes)
        WriteBytes(m_Folder.Native("文件.txt"), *c.bytes);
    // With the application's log target on, no library log text may escape as an exception.
    ScopedLogExceptionTarget logTarget;
    switch (c.outcome)
    {
    case Outcome::Text:
        EXPECT_EQ(ReadTextFile(path, c.conversion()), U(c.text));
        break;
    case Outcome::CannotRead:
        EXPECT_EQ(ThrownMessage([&] { ReadTextFile(path, c.conversion()); }), U("未能打开文件 ") + path + U(" 对于读取"));
        break;
    case Outcome::InvalidFormat:
        EXPECT_EQ(ThrownMessage([&] { ReadTextFile(path, c.conversion()); }), U("无效的文件格式: ") + path);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(TextFiles, ReadTextFileTest, testing::ValuesIn(kReads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextFiles, FolderCannotBeReadAsAFile)
{
    TemporaryFolder folder;
    // A directory gets the "cannot open" message, not the format message that a FIFO or a device
    // gets.
    EXPECT_EQ(ThrownMessage([&] { ReadTextFile(folder.Path(), wxConvUTF8); }),
              U("未能打开文件 ") + folder.Path() + U(" 对于读取"));
}

TEST(TextFiles, FifoAndDeviceAreRefusedWithoutWaitingForAWriter)
{
    TemporaryFolder folder;
    // Opening a FIFO for blocking reads waits until a writer appears, and /dev/zero has no end, so
    // a reader that did not refuse them would hang here instead of failing.
    ASSERT_EQ(mkfifo(folder.Native("lensdb.orl").c_str(), 0600), 0);
    for (const wxString& path : {folder.Path("lensdb.orl"), wxString("/dev/zero")})
        EXPECT_EQ(ThrownMessage([&] { ReadTextFile(path, wxConvUTF8); }), U("无效的文件格式: ") + path);
}

TEST(TextFiles, FileAboveTheSizeCapIsRefusedUnread)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("big"), "");
    // Extends the empty file to one byte above the cap without writing any data, so the test stays
    // quick.
    ASSERT_EQ(truncate(folder.Native("big").c_str(), static_cast<off_t>(kMaxTextFileBytes) + 1), 0);
    EXPECT_EQ(ThrownMessage([&] { ReadTextFile(folder.Path("big"), wxConvUTF8); }),
              U("无效的文件格式: ") + folder.Path("big"));
}

TEST(TextFiles, LibraryErrorsInsideReadAndWriteAreSilenced)
{
    TemporaryFolder folder;
    // Reports a library error while it converts, which the next check turns into a visible
    // exception.
    const LoggingConversion conversion;
    ScopedLogExceptionTarget logTarget;
    // The target is live: the same conversion outside a file call throws its log text.
    EXPECT_EQ(ThrownMessage([&] { wxString("x", conversion); }), "library error while decoding");

    WriteTextFile(U("全景"), folder.Path("a.txt"), conversion);
    EXPECT_EQ(ReadTextFile(folder.Path("a.txt"), conversion), U("全景"));
    // Takes the failure path, so the logging check below covers a read that left by an exception.
    EXPECT_NE(ThrownMessage([&] { ReadTextFile(folder.Path("missing"), conversion); }), "");
    EXPECT_TRUE(wxLog::IsEnabled()) << "a failed read must restore logging";
}

// Gives each test an existing file with known text and mode 0640, so a failed write can be shown
// to have changed nothing.
class WriteTextFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Target = m_Folder.Native("方案.orp");
        WriteBytes(m_Target, "old text");
        ASSERT_EQ(chmod(m_Target.c_str(), 0640), 0);
    }

    wxString Target() const { return wxString::FromUTF8(m_Target); }
    wxString WriteFailure() const { return U("不能打开文件 ") + Target() + U(" 写入"); }

    // Checks both halves of a failed write: the old bytes are intact, and the listed folder holds
    // no second name such as a temporary file.
    void ExpectOldFileAlone(const std::string& folder = "")
    {
        EXPECT_EQ(ReadBytes(m_Target), "old text");
        EXPECT_EQ(m_Folder.Names(folder), std::set<std::string>{"方案.orp"});
    }

    TemporaryFolder m_Folder;
    std::string m_Target;
};

TEST_F(WriteTextFileTest, ReplacesTheFileWithTheEncodedTextAndKeepsItsMode)
{
    WriteTextFile(U("#-encoding utf8\n全景"), Target(), LocalTextConversion());
    EXPECT_EQ(ReadBytes(m_Target), "#-encoding utf8\n全景");
    EXPECT_EQ(m_Folder.Names(), std::set<std::string>{"方案.orp"});
    struct stat info{};
    ASSERT_EQ(stat(m_Target.c_str(), &info), 0);
    // The mask removes the file type bits that st_mode also carries, leaving the permission and
    // special bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(WriteTextFileTest, NewFileAndEmptyText)
{
    WriteTextFile("", m_Folder.Path("new.txt"), wxConvUTF8);
    EXPECT_EQ(ReadBytes(m_Folder.Native("new.txt")), "");
}

TEST_F(WriteTextFileTest, LongestNamesAreWritten)
{
    // 82 characters of 3 bytes plus ".orp" make 250 bytes, and the other name has 255, the usual
    // limit for one name on Linux. A temporary name made by adding a suffix to the target's name
    // would not fit.
    std::string chinese;
    for (int i = 0; i < 82; ++i)
        chinese += "全";
    for (const std::string& name : {chinese + ".orp", std::string(255, 'a')})
    {
        WriteBytes(m_Folder.Native(name), "# old project\n");
        WriteTextFile("# new project\n", wxString::FromUTF8(m_Folder.Native(name)), wxConvUTF8);
        EXPECT_EQ(ReadBytes(m_Folder.Native(name)), "# new project\n") << name.size() << " bytes";
    }
    // The three names are the fixture's own file and the two written here.
    EXPECT_EQ(m_Folder.Names().size(), 3u) << "no temporary file stays behind";
}

TEST_F(WriteTextFileTest, WritesThroughASymbolicLink)
{
    ASSERT_EQ(symlink(m_Target.c_str(), m_Folder.Native("link").c_str()), 0);
    WriteTextFile("new", m_Folder.Path("link"), wxConvUTF8);
    struct stat info{};
    // lstat looks at the link itself, where stat would follow it. A rename onto the link's path
    // would have replaced the link with a plain file and left the target old.
    ASSERT_EQ(lstat(m_Folder.Native("link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadBytes(m_Target), "new");
}

struct UnrepresentableCase
{
    const char* name;
    const wxMBConv& (*conversion)();
    wxString text;

    friend void PrintTo(const UnrepresentableCase& c, std::ostream* out) { *out << c.name; }
};

const wxMBConv& Latin1()
{
    return wxConvISO8859_1;
}

// Joins the fixture with the parameter interface, so each case starts with the old file in place.
class UnrepresentableTest : public WriteTextFileTest, public testing::WithParamInterface<UnrepresentableCase>
{
};

// Text the conversion cannot encode must fail as a write error with the old file untouched;
// opening the target for writing first would already have emptied it.
TEST_P(UnrepresentableTest, ThrowsBeforeWriting)
{
    EXPECT_EQ(ThrownMessage([&] { WriteTextFile(GetParam().text, Target(), GetParam().conversion()); }),
              WriteFailure());
    ExpectOldFileAlone();
}

// Each text lies just outside its conversion: Chinese in Latin-1, a lone surrogate, and 0x110000,
// one past the last code point.
const UnrepresentableCase kUnrepresentable[] = {
    {"chinese_in_latin1", Latin1, U("全景")},
    {"surrogate_in_utf8", StrictUtf8Conversion, wxString(wxUniChar(0xD800))},
    {"beyond_unicode_in_local", LocalTextConversion, wxString(wxUniChar(0x110000))},
};

INSTANTIATE_TEST_SUITE_P(TextFiles, UnrepresentableTest, testing::ValuesIn(kUnrepresentable),
                         [](const auto& info) { return std::string(info.param.name); });

// 0 when writing throws exactly the expected message, else 1.
int WriteFailsWith(const wxString& text, const wxString& path, const wxString& expected)
{
    // The result is an int so that it can be passed back from the helpers that run it. Writing
    // without an exception counts as 1, the same as a wrong message.
    try
    {
        WriteTextFile(text, path, wxConvUTF8);
    }
    catch (const TvkException& e)
    {
        return e.GetMessage() == expected ? 0 : 1;
    }
    return 1;
}

TEST_F(WriteTextFileTest, ReadOnlyFolderLeavesTheOldFile)
{
    ASSERT_EQ(chmod(m_Folder.Native().c_str(), 0555), 0);
    // Root is not bound by mode bits, so the write must run as another user for the read-only
    // folder to matter.
    const int code = ResultAsUnprivilegedUser([&] { return WriteFailsWith("new", Target(), WriteFailure()); });
    // Restored before the checks, so the folder can be listed and emptied again.
    chmod(m_Folder.Native().c_str(), 0755);
    EXPECT_EQ(code, 0);
    ExpectOldFileAlone();
}

TEST_F(WriteTextFileTest, ReadOnlyFileInAWritableFolderIsRefusedAndKept)
{
    ASSERT_EQ(chmod(m_Target.c_str(), 0444), 0);
    // Anyone may now create and rename files here, so a rename alone would succeed. The refusal
    // has to come from the mode of the file itself.
    ASSERT_EQ(chmod(m_Folder.Native().c_str(), 0777), 0);
    const int code = ResultAsUnprivilegedUser([&] { return WriteFailsWith("new", Target(), WriteFailure()); });
    EXPECT_EQ(code, 0);
    ExpectOldFileAlone();
}

TEST_F(WriteTextFileTest, ReplacingInAFolderThatCannotBeListedSucceeds)
{
    // The folder cannot be opened for its sync, but the rename has put the new file in place.
    const std::string drop = m_Folder.Native("drop");
    ASSERT_EQ(mkdir(drop.c_str(), 0700), 0);
    WriteBytes(drop + "/a.txt", "old");
    // The other user must be allowed to write the file, because a read-only target is refused even
    // in a writable folder.
    ASSERT_EQ(chmod((drop + "/a.txt").c_str(), 0666), 0);
    // Write and search without read: names can be created and renamed, but the folder cannot be
    // opened for reading.
    ASSERT_EQ(chmod(drop.c_str(), 0333), 0);
    ASSERT_EQ(chmod(m_Folder.Native().c_str(), 0755), 0);
    const int code = ResultAsUnprivilegedUser([&] {
        try
        {
            WriteTextFile("new", wxString::FromUTF8(drop + "/a.txt"), wxConvUTF8);
            return 0;
        }
        catch (const TvkException&)
        {
            return 1;
        }
    });
    // Read permission has to come back before Names can list the folder.
    chmod(drop.c_str(), 0755);
    EXPECT_EQ(code, 0) << "a completed replace is a success";
    EXPECT_EQ(ReadBytes(drop + "/a.txt"), "new");
    EXPECT_EQ(m_Folder.Names("drop"), std::set<std::string>{"a.txt"});
}

TEST_F(WriteTextFileTest, FileSizeLimitLeavesTheOldFileAndNoTemporary)
{
    // Run in a child because the limit holds for the whole process, and an unprivileged process
    // cannot raise a lowered hard limit again.
    const int code = ExitCodeInChild([&] {
        const rlimit limit{1000, 1000};
        // A separate code tells a failed setup from a failed write, which gives 1.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        // 5000 bytes against a limit of 1000. Passing the limit raises SIGXFSZ, which by default
        // kills the process, so the writer must survive that signal and report an ordinary write
        // error.
        return WriteFailsWith(wxString('x', 5000), Target(), WriteFailure());
    });
    EXPECT_EQ(code, 0) << "the child must end normally, not by SIGXFSZ";
    ExpectOldFileAlone();
}

TEST_F(WriteTextFileTest, MissingFolderCannotBeWritten)
{
    const wxString path = m_Folder.Path("missing/a.txt");
    // The message names the path asked for, and the parent folder is not created on the way.
    EXPECT_EQ(ThrownMessage([&] { WriteTextFile("x", path, wxConvUTF8); }), U("不能打开文件 ") + path + U(" 写入"));
    ExpectOldFileAlone();
}

// Taken names (a file, a dangling link, a folder) are skipped and kept; the new file takes the
// first free one and no temporary file stays behind.
TEST_F(WriteTextFileTest, NewFileTakesTheFirstFreeNameAndReplacesNone)
{
    // The link points to nothing, so a test that follows links would call this name free. Writing
    // through it would create "absent", which the last check of this group rules out.
    ASSERT_EQ(symlink(m_Folder.Native("absent").c_str(), m_Folder.Native("方案 (1).orp").c_str()), 0);
    ASSERT_EQ(mkdir(m_Folder.Native("方案 (2).orp").c_str(), 0700), 0);
    const auto name = [&](int number) {
        return number == 0 ? Target() : wxString::Format("%s (%d).orp", m_Folder.Path("方案"), number);
    };
    // 0 is the existing file, 1 the link and 2 the folder, so 3 is the first free name, and the
    // function returns the path it used.
    EXPECT_EQ(WriteNewTextFile(U("全景"), name, wxConvUTF8), name(3));
    EXPECT_EQ(ReadBytes(m_Folder.Native("方案 (3).orp")), "全景");
    EXPECT_EQ(ReadBytes(m_Target), "old text");
    EXPECT_EQ(m_Folder.Names(), (std::set<std::string>{"方案.orp", "方案 (1).orp", "方案 (2).orp", "方案 (3).orp"}));
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Native("absent")));

    const wxString missing = m_Folder.Path("missing/a.orp");
    // The callback gives the same path for every number, so a missing folder must end the search
    // with an error; taken for an occupied name, it would be tried again and again.
    EXPECT_EQ(ThrownMessage([&] { WriteNewTextFile("x", [&](int) { return missing; }, wxConvUTF8); }),
              U("不能打开文件 ") + missing + U(" 写入"));
}
}
