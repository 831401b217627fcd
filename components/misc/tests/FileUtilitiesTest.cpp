// Deleting files and trees, creating folders, extensions, file identity, listings and free space.
#include "FileTestSupport.h"
#include "TbqFileUtilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace
{
namespace fs = std::filesystem;

// Exercises the file helpers on a real file system: tests that touch the disk build a small tree
// in their own TemporaryFolder, call a helper and then look at what is left with std::filesystem
// or stat, not with the helper itself. Failures are told apart by kind. Deletions that refuse are
// held to the exact text of their message, folder creation and listing to the type TvkAbort, and
// the free space query to a return value. No test relies on what another one left behind.
TEST(FileUtilities, DeleteFileOrThrow)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("a.tif"), "x");
    DeleteFileOrThrow(folder.Path("a.tif"));
    EXPECT_FALSE(fs::exists(folder.Native("a.tif")));
    // The file is already gone here, so this second call pins that a missing file is no error; an
    // exception would escape and fail the test.
    DeleteFileOrThrow(folder.Path("a.tif"));
    // A folder in place of a file makes the deletion fail for root as well, whom missing
    // permissions would not stop.
    fs::create_directory(folder.Native("sub"));
    EXPECT_EQ(ThrownMessage([&] { DeleteFileOrThrow(folder.Path("sub")); }), U("未能删除文件: ") + folder.Path("sub"));
}

TEST(FileUtilities, DeleteFolderOnlyWhenEmpty)
{
    TemporaryFolder folder;
    fs::create_directories(folder.Native("sub/inner"));
    // This has to run while "inner" still exists: once it is deleted, "sub" is empty and no longer
    // a case for refusal.
    EXPECT_EQ(ThrownMessage([&] { DeleteFolder(folder.Path("sub")); }), U("未能删除文件夹 ") + folder.Path("sub"));
    DeleteFolder(folder.Path("sub/inner"));
    EXPECT_FALSE(fs::exists(folder.Native("sub/inner")));
}

TEST(FileUtilities, RemoveDirectoryTreeRefusals)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("file"), "x");
    fs::create_directory(folder.Native("target"));
    fs::create_directory_symlink(folder.Native("target"), folder.Native("link"));
    struct Case
    {
        wxString path;
        const char* message;
    };
    // The last path climbs past the root: from /tmp/orvex-test-ab12cd/target three steps up reach
    // "/", and ".." at the root stays there. It therefore has to get the root message although its
    // text is not "/". The number of steps must exceed the depth of the temporary folder.
    const Case cases[] = {
        {"", "移除目录树参数错误"},
        {"/", "不能删除根目录!"},
        {folder.Path("file"), "企图移除不存在的目录"},
        {folder.Path("missing"), "企图移除不存在的目录"},
        // Following the link would empty a folder outside the tree.
        {folder.Path("link"), "企图移除不存在的目录"},
        {folder.Path("target/../../../../../../../../.."), "不能删除根目录!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrownMessage([&] { RemoveDirectoryTree(c.path); }), U(c.message)) << c.path;
    // A refusal must come before anything is removed, so both the plain file and the folder behind
    // the link have to survive the loop.
    EXPECT_TRUE(fs::exists(folder.Native("file")));
    EXPECT_TRUE(fs::is_directory(folder.Native("target")));
}

TEST(FileUtilities, RemoveDirectoryTreeTakesHiddenEntriesAndLeavesLinkTargets)
{
    TemporaryFolder folder;
    fs::create_directories(folder.Native("tree/sub/.hidden"));
    WriteBytes(folder.Native("tree/.profile"), "x");
    WriteBytes(folder.Native("tree/sub/.hidden/a"), "x");
    WriteBytes(folder.Native("tree/sub/b.jpg"), "x");
    // These entries lie beside the tree and are reached from it only through links, so a removal
    // that follows links shows up as a lost "keep" or "keep2".
    fs::create_directory(folder.Native("outside"));
    WriteBytes(folder.Native("outside/keep"), "x");
    WriteBytes(folder.Native("keep2"), "x");
    fs::create_directory_symlink(folder.Native("outside"), folder.Native("tree/sub/folderlink"));
    fs::create_symlink(folder.Native("keep2"), folder.Native("tree/filelink"));
    // "gone" is never created. A check that follows links would call this entry missing, and
    // skipping it would leave the folder non-empty and impossible to remove.
    fs::create_symlink(folder.Native("gone"), folder.Native("tree/dangling"));

    RemoveDirectoryTree(folder.Path("tree"));

    // symlink_status looks at the entry itself, so even a dangling link left under this name would
    // count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder.Native("tree"))));
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"keep2", "outside"}));
    EXPECT_EQ(folder.Names("outside"), (std::set<std::string>{"keep"}));
}

TEST(FileUtilities, CreateFolderOrAbort)
{
    TemporaryFolder folder;
    // The process umask cuts down the mode of a new folder. Fixing it at 022 makes the result
    // predictable, 0777 becoming 0755, and it is put back right after the call because it applies
    // to the whole process.
    const mode_t previous = umask(022);
    CreateFolderOrAbort(folder.Path("new"));
    umask(previous);
    struct stat info{};
    ASSERT_EQ(stat(folder.Native("new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    // The folder exists since the call above, and that counts as a failure; so does a missing
    // parent, which is not created on the way.
    EXPECT_THROW(CreateFolderOrAbort(folder.Path("new")), TvkAbort);
    EXPECT_THROW(CreateFolderOrAbort(folder.Path("missing/new")), TvkAbort);
}

TEST(FileUtilities, Extensions)
{
    struct Case
    {
        const char* path;
        const char* extension;
        const char* replaced;
    };
    // Only the last extension is replaced, so "b.x.tif" keeps its ".x", and the dot in "a.d/b"
    // belongs to the folder. The new extension may come with or without its dot, and an empty one
    // removes the old extension together with its dot.
    const Case cases[] = {
        {"a/b.tif", "jpg", "a/b.jpg"},
        {"a/b.tif", ".jpg", "a/b.jpg"},
        {"a/b.tif", "", "a/b"},
        {"a/b", "jpg", "a/b.jpg"},
        {"a.d/b", "", "a.d/b"},
        {"a/b.x.tif", "png", "a/b.x.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceFileExtension(c.path, c.extension), c.replaced) << c.path << " " << c.extension;

    EXPECT_EQ(GetDottedExtension("a/b"), "");
    EXPECT_EQ(GetDottedExtension("a/b.TIF"), ".TIF");
    EXPECT_EQ(GetDottedExtension("a.d/b"), "");
}

TEST(FileUtilities, IsSameFile)
{
    TemporaryFolder folder;
    fs::create_directory(folder.Native("sub"));
    WriteBytes(folder.Native("sub/a.jpg"), "x");
    WriteBytes(folder.Native("sub/b.jpg"), "x");
    fs::create_symlink(folder.Native("sub/a.jpg"), folder.Native("link.jpg"));
    // A hard link has a path of its own that resolves to nothing else, so only the identity of the
    // file on disk can show that both are the same.
    fs::create_hard_link(folder.Native("sub/a.jpg"), folder.Native("hard.jpg"));
    fs::create_directory_symlink(folder.Native("sub"), folder.Native("sublink"));
    struct Case
    {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"sub/a.jpg", "sub/a.jpg", true},
        {"sub/a.jpg", "sub/../sub/a.jpg", true},
        {"sub/a.jpg", "link.jpg", true},
        {"sub/a.jpg", "hard.jpg", true},
        {"sub/a.jpg", "sub/b.jpg", false},
        {"sub/a.jpg", "sub/A.jpg", false},
        // Not written yet: the same folder reached two ways.
        {"sub/new.tif", "sublink/new.tif", true},
        {"sub/new.tif", "sub/other.tif", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSameFile(folder.Path(c.a), folder.Path(c.b)), c.same) << c.a << " " << c.b;
}

TEST(FileUtilities, ListFilesTakesPlainVisibleMatchingFiles)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("a.tif"), "x");
    WriteBytes(folder.Native("b.tif"), "x");
    WriteBytes(folder.Native("c.jpg"), "x");
    WriteBytes(folder.Native(".d.tif"), "x");
    // The name matches "*.tif", so only the check of the entry's type can keep this folder out of
    // the list.
    fs::create_directory(folder.Native("e.tif"));

    const auto list = [&](bool strip, bool full) {
        // The entry already present shows that ListFiles appends and does not clear. Sorting
        // starts behind it because a directory is read in no particular order.
        std::vector<wxString> names{"before"};
        ListFiles(folder.Path(), "*.tif", names, strip, full);
        std::sort(names.begin() + 1, names.end());
        return names;
    };
    EXPECT_EQ(list(false, false), (std::vector<wxString>{"before", "a.tif", "b.tif"}));
    EXPECT_EQ(list(true, false), (std::vector<wxString>{"before", "a", "b"}));
    EXPECT_EQ(list(true, true), (std::vector<wxString>{"before", folder.Path("a"), folder.Path("b")}));

    std::vector<wxString> names;
    EXPECT_THROW(ListFiles(folder.Path("missing"), "*", names, false, false), TvkAbort);
}

TEST(FileUtilities, GetDiskFreeSpace)
{
    TemporaryFolder folder;
    EXPECT_GT(GetDiskFreeSpace(folder.Path()), 0.0);
    // A negative answer keeps a failed query apart from a full disk, which has 0 bytes free.
    EXPECT_EQ(GetDiskFreeSpace(folder.Path("missing")), -1.0);
}
}
