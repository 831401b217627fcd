// Special folders from the XDG variables, the documents folder, folder creation, existence
// tests, deletion and file times.
#include "TbqFileSystem.h"

#include "FileTestSupport.h"
#include "XdgFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Tests folder lookup, path conversion and basic file operations against real files in temporary
// folders. Tests that depend on HOME or the XDG variables set them first, then call the function
// and compare both the returned path and what appeared on disk. The helper here supplies the
// permission bits for those checks and gives 0 when the path cannot be read. Expected error texts
// are compared in full.
mode_t ModeOf(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Every case runs with HOME in a fresh folder; "{t}" in a value stands for that folder.
struct SpecialFolderCase
{
    const char* name;
    bool allUsers;
    // For a single user, true selects the folder of XDG_CONFIG_HOME and false that of
    // XDG_DATA_HOME.
    bool roaming;
    // Variables to set for the case; the XDG variables not listed here are cleared.
    std::vector<std::pair<const char*, const char*>> environment;
    const char* expected;
    // Folders below {t} that the call creates with mode 0700.
    std::vector<const char*> created;

    // GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes
    // of the struct.
    friend void PrintTo(const SpecialFolderCase& c, std::ostream* out) { *out << c.name; }
};

// Relative values are ignored: a user variable then falls back to its default below HOME, and in
// XDG_CONFIG_DIRS the first absolute entry wins, so "rel:{t}/sys1:{t}/sys2" gives sys1. The result
// ends in exactly one slash after the subfolder, even when the variable itself ends in one.
const SpecialFolderCase kSpecialFolders[] = {
    {"roaming_default", false, true, {}, "{t}/home/.config/X/", {"home/.config"}},
    {"local_default", false, false, {}, "{t}/home/.local/share/X/", {"home/.local", "home/.local/share"}},
    {"roaming_set", false, true, {{"XDG_CONFIG_HOME", "{t}/cfg"}}, "{t}/cfg/X/", {"cfg"}},
    {"roaming_relative", false, true, {{"XDG_CONFIG_HOME", "cfg"}}, "{t}/home/.config/X/", {"home/.config"}},
    {"local_set", false, false, {{"XDG_DATA_HOME", "{t}/data/"}}, "{t}/data/X/", {"data"}},
    {"local_relative", false, false, {{"XDG_DATA_HOME", "./data"}}, "{t}/home/.local/share/X/",
     {"home/.local", "home/.local/share"}},
    {"all_users_default", true, true, {}, "/etc/xdg/X/", {}},
    {"all_users_set", true, false, {{"XDG_CONFIG_DIRS", "rel:{t}/sys1:{t}/sys2"}}, "{t}/sys1/X/", {}},
    {"all_users_only_relative", true, true, {{"XDG_CONFIG_DIRS", "a:b"}}, "/etc/xdg/X/", {}},
};

class SpecialFolderTest : public testing::TestWithParam<SpecialFolderCase>
{
protected:
    std::string Expand(const char* text) const
    {
        std::string value = text;
        for (size_t at = value.find("{t}"); at != std::string::npos; at = value.find("{t}", at))
            value.replace(at, 3, m_Folder.Native());
        return value;
    }

    TemporaryFolder m_Folder;
    ScopedEnvironment m_Environment;
};

TEST_P(SpecialFolderTest, FollowsTheXdgRules)
{
    const SpecialFolderCase& c = GetParam();
    ASSERT_EQ(mkdir(m_Folder.Native("home").c_str(), 0755), 0);
    m_Environment.Set("HOME", m_Folder.Native("home").c_str());
    // Clearing these first keeps the settings of the session that runs the tests from deciding the
    // result.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS"})
        m_Environment.Set(variable, nullptr);
    for (const auto& [variable, value] : c.environment)
        m_Environment.Set(variable, Expand(value).c_str());

    const std::string expected = Expand(c.expected);
    // This call has to come before the checks below, because looking the folder up is also what
    // creates the missing parents.
    EXPECT_EQ(GetSpecialFolder("X", c.allUsers, c.roaming), wxString::FromUTF8(expected));
    for (const char* folder : c.created)
        EXPECT_EQ(ModeOf(m_Folder.Native(folder)), 0700u) << folder;
    // The subfolder is the caller's to create; an all-users folder is never made.
    EXPECT_FALSE(DirExists(wxString::FromUTF8(expected)));
    if (c.allUsers)
    {
        // Comparing the complete listing shows that neither sys1 nor sys2 was made, and that the
        // home folder was not used instead.
        EXPECT_EQ(m_Folder.Names(), std::set<std::string>{"home"});
    }
}

INSTANTIATE_TEST_SUITE_P(FileSystem, SpecialFolderTest, testing::ValuesIn(kSpecialFolders),
                         [](const auto& info) { return std::string(info.param.name); });

// The parent in the path is a regular file, so creating the folder fails with ENOTDIR, which is 20
// or 0x14. The message must carry that code.
TEST(FileSystem, SpecialFolderThatCannotBeCreatedNamesTheSystemError)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("file"), "x");
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", folder.Native("file/cfg").c_str());
    EXPECT_EQ(ThrownMessage([] { GetSpecialFolder("X", false, true); }),
              U("SHGetFolderPath 失败: Not a directory 0x14"));
}

// Mode 0700 is only for folders the call creates; one that exists at 0755 stays as it is. An empty
// subfolder name must give "cfg/" with a single slash.
TEST(FileSystem, ExistingUserFolderKeepsItsMode)
{
    TemporaryFolder folder;
    ASSERT_EQ(mkdir(folder.Native("cfg").c_str(), 0755), 0);
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", folder.Native("cfg").c_str());
    EXPECT_EQ(GetSpecialFolder("", false, true), folder.Path("cfg/"));
    EXPECT_EQ(ModeOf(folder.Native("cfg")), 0755u);
}

struct DocumentsCase
{
    const char* name;
    // Content of user-dirs.dirs; null for no file.
    const char* userDirs;
    // Below HOME, or absolute.
    const char* expected;

    friend void PrintTo(const DocumentsCase& c, std::ostream* out) { *out << c.name; }
};

// The last matching line wins, leading blanks are allowed and a trailing slash is dropped. A
// relative value counts as no entry, which leaves HOME itself. In the last case the file holds a
// backslash before the inner quote, and the result keeps only the quote.
const DocumentsCase kDocuments[] = {
    {"no_file", nullptr, ""},
    {"home_relative", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/Docs"},
    {"absolute", "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"/srv/文档\"\n", "/srv/文档"},
    {"relative_ignored", "XDG_DOCUMENTS_DIR=\"Docs\"\n", ""},
    {"other_keys_only", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", ""},
    {"last_wins", "XDG_DOCUMENTS_DIR=\"$HOME/A\"\n  XDG_DOCUMENTS_DIR=\"$HOME/My Docs/\"\n", "/My Docs"},
    {"escaped_quote", "XDG_DOCUMENTS_DIR=\"$HOME/a\\\"b\"\n", "/a\"b"},
};

class DocumentsFolderTest : public testing::TestWithParam<DocumentsCase>
{
};

// user-dirs.dirs is looked up in XDG_CONFIG_HOME, so the test places it there and not below HOME.
TEST_P(DocumentsFolderTest, ReadsUserDirsElseHome)
{
    TemporaryFolder folder;
    ASSERT_EQ(mkdir(folder.Native("cfg").c_str(), 0700), 0);
    ScopedEnvironment environment;
    environment.Set("HOME", folder.Native().c_str());
    environment.Set("XDG_CONFIG_HOME", folder.Native("cfg").c_str());
    if (GetParam().userDirs)
        WriteBytes(folder.Native("cfg/user-dirs.dirs"), GetParam().userDirs);
    const std::string expected = GetParam().expected;
    // rfind with position 0 tests for a prefix. The /srv case is compared as it stands; the others
    // are appended to HOME, where an empty expectation means HOME itself.
    EXPECT_EQ(platform::GetDocumentsFolderPath(),
              expected.rfind("/srv", 0) == 0 ? expected : folder.Native() + expected);
}

INSTANTIATE_TEST_SUITE_P(FileSystem, DocumentsFolderTest, testing::ValuesIn(kDocuments),
                         [](const auto& info) { return std::string(info.param.name); });

// File names on Linux are bytes and need not be valid UTF-8. The list covers a stray byte, a cut
// sequence, an overlong form, an encoded surrogate, a value beyond U+10FFFF and lone continuation
// bytes; each must survive the way to wxString and back, or the file could no longer be opened.
TEST(FileSystem, NativePathsComeBackByteForByte)
{
    const std::string names[] = {"/plain/a.txt", "/全景/方案.orp", "/cfg-\xff", "/cut-\xe5\x85", "/\xc0\xaf-overlong",
                                 "/\xed\xa0\x80-surrogate", "/\xf4\x90\x80\x80-beyond", "/\x80\xbf-alone"};
    for (const std::string& name : names)
        EXPECT_EQ(NativePath(PathFromNative(name)), name) << name;
    EXPECT_EQ(PathFromNative("/全景"), U("/全景")) << "valid UTF-8 reads as its characters";
    // The bytes C3 BF are the UTF-8 form of ÿ, while FF alone is its Latin-1 form. Reading both as
    // the same character would make two different files share one path.
    EXPECT_NE(PathFromNative("/\xff"), PathFromNative("/\xc3\xbf")) << "a lone byte is not the letter ÿ";
    EXPECT_EQ(NativePath(wxString(wxUniChar(0xD800))), "") << "a character without bytes has no native form";
}

TEST(FileSystem, CreateFolderMakesOneLevelAndAcceptsAnExistingOne)
{
    TemporaryFolder folder;
    const wxString path = folder.Path("新建");
    CreateFolder(path, 0750);
    EXPECT_TRUE(DirExists(path));
    // The umask may remove bits from the requested mode but cannot add any, so the test only
    // checks that nothing outside 0750 is set.
    EXPECT_EQ(ModeOf(folder.Native("新建")) & ~0750u, 0u);
    EXPECT_NO_THROW(CreateFolder(path, 0750));
}

// Two ways to fail: the parent is missing, since only one level is made, and the path is taken by
// a file, which does not count as an existing folder.
TEST(FileSystem, CreateFolderFailureNamesThePath)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("file"), "x");
    for (const wxString& path : {folder.Path("missing/child"), folder.Path("file")})
        EXPECT_EQ(ThrownMessage([&] { CreateFolder(path); }), U("未能创建文件夹: ") + path);
}

// The link is followed and reported as the file it points to. The empty name stands for the
// temporary folder itself.
TEST(FileSystem, ExistenceTellsFilesFromFolders)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("file"), "x");
    ASSERT_EQ(symlink(folder.Native("file").c_str(), folder.Native("link").c_str()), 0);
    const struct
    {
        const char* name;
        bool file;
        bool folder;
    } cases[] = {{"file", true, false}, {"link", true, false}, {"", false, true}, {"missing", false, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(FileExists(folder.Path(c.name)), c.file) << c.name;
        EXPECT_EQ(DirExists(folder.Path(c.name)), c.folder) << c.name;
    }
}

// The missing entry and the folder stand before "b" in the list, so the test also shows that
// neither of them stops the remaining deletions.
TEST(FileSystem, DeleteFilesRemovesFilesOnly)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("a"), "x");
    WriteBytes(folder.Native("b"), "x");
    ASSERT_EQ(mkdir(folder.Native("sub").c_str(), 0700), 0);
    DeleteFiles({folder.Path("a"), folder.Path("missing"), folder.Path("sub"), folder.Path("b")});
    EXPECT_EQ(folder.Names(), std::set<std::string>{"sub"});
}

TEST(FileSystem, FileTimeCountsMicrosecondsFrom1601)
{
    if (!ToolExists("touch"))
        GTEST_SKIP() << "touch is not installed (coreutils)";
    TemporaryFolder folder;
    WriteBytes(folder.Native("f"), "x");
    ASSERT_EQ(RunTool({"touch", "-d", "2001-02-03 04:05:06.789 UTC", folder.Native("f")}), 0);
    // 2001-02-03 04:05:06 UTC is 981173106 s after 1970; 1970 is 11644473600 s after 1601.
    EXPECT_EQ(GetFileTimeMicroseconds(folder.Path("f")), (981173106LL + 11644473600LL) * 1000000 + 789000);
    // A file that does not exist gives 0 and no exception.
    EXPECT_EQ(GetFileTimeMicroseconds(folder.Path("missing")), 0);
}

TEST(FileSystem, FileTimeAndClockShareOneScale)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("f"), "x");
    // Read after the file is written; in the other order the file could carry the later time and
    // the first comparison would fail.
    const std::int64_t now = GetSystemTimeMicroseconds();
    const std::int64_t written = GetFileTimeMicroseconds(folder.Path("f"));
    // The file system stamps with a coarse clock, so only the scale is compared.
    EXPECT_LE(written, now);
    // A different epoch or unit would put the two values much further apart than a minute.
    EXPECT_LT(now - written, 60 * 1000000LL);
}
}
