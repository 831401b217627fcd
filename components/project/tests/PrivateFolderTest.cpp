// Private folders for temporary files: mode, names and removal with their contents.
#include "RecordTestSupport.h"
#include "TbqFileSystem.h"
#include "TorxPrivateFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Makes private folders inside a throwaway parent and inspects the disk while the object lives and
// again after its scope ends, so creation and removal are seen from outside the class. Where a
// test has a parent folder, it is declared first and therefore destroyed last. The final test
// looks at the shared output folder instead.
mode_t ModeOf(const wxString& path)
{
    struct stat status;
    EXPECT_EQ(lstat(path.fn_str(), &status), 0) << path;
    // The mask keeps the set-id and sticky bits too, so a comparison with 0700 fails if one of
    // them is set.
    return status.st_mode & 07777;
}

TEST(PrivateFolder, OwnerOnlyAndRemovedWithItsContents)
{
    TemporaryFolder parent;
    // Declared outside the block, because it is still needed once the folder object is gone.
    wxString path;
    {
        TorxPrivateFolder folder(parent.Path());
        path = folder.GetPath();
        EXPECT_TRUE(path.StartsWith(parent.Path() + "/orvex-"));
        EXPECT_TRUE(path.EndsWith("/"));
        EXPECT_EQ(ModeOf(path), 0700u);
        // A link inside is removed, never followed.
        const std::string outside = parent.Native("outside.txt");
        WriteBytes(outside, "kept");
        std::filesystem::create_directory(std::string((path + "sub").fn_str()));
        WriteBytes(std::string((path + "sub/file").fn_str()), "x");
        std::filesystem::create_symlink(outside, std::string((path + "link").fn_str()));
    }
    EXPECT_FALSE(std::filesystem::exists(std::string(path.fn_str())));
    EXPECT_EQ(ReadBytes(parent.Native("outside.txt")), "kept");
}

TEST(PrivateFolder, ParentWhoseNameIsNotUtf8IsKeptByteForByte)
{
    TemporaryFolder base;
    // The byte 0xFE never occurs in valid UTF-8, so a detour through UTF-8 could not keep this
    // name.
    const std::string parent = base.Native("tmp-\xfe");
    ASSERT_EQ(mkdir(parent.c_str(), 0700), 0);
    std::string made;
    {
        TorxPrivateFolder folder(PathFromNative(parent));
        made = NativePath(folder.GetPath());
        EXPECT_EQ(made.rfind(parent + "/orvex-", 0), 0u) << made;
        EXPECT_TRUE(std::filesystem::is_directory(made));
    }
    EXPECT_FALSE(std::filesystem::exists(made));
    // A single entry means no second parent with a converted name was left behind.
    EXPECT_EQ(base.Names(), std::set<std::string>{"tmp-\xfe"});
}

TEST(PrivateFolder, TwoFoldersTwoNames)
{
    TemporaryFolder parent;
    TorxPrivateFolder first(parent.Path());
    TorxPrivateFolder second(parent.Path());
    EXPECT_NE(first.GetPath(), second.GetPath());
}

TEST(PrivateFolder, MissingParentIsAClearFailure)
{
    TemporaryFolder parent;
    const wxString missing = parent.Path("missing");
    // The pattern keeps its X characters, as no folder was made.
    EXPECT_EQ(ThrownMessage([&] { TorxPrivateFolder folder(missing); }),
              U("未能创建文件夹: ") + missing + "/orvex-XXXXXX");
}

TEST(PrivateFolder, TemporaryOutputFolderIsMadeOnce)
{
    const wxString& folder = GetTemporaryOutputFolder();
    EXPECT_EQ(&GetTemporaryOutputFolder(), &folder);
    EXPECT_EQ(ModeOf(folder), 0700u);
}
}
