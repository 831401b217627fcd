// The warnings before a stitch and the temporary-space estimate: which warnings a project
// gives in which order, the estimate's texts, and the free space of the swap folders with
// each filesystem counted once.
#include "DataUnitTestSupport.h"
#include "StitchTestProjects.h"
#include "TbqFileSystem.h"
#include "TorxStitchWarnings.h"

#include <sys/stat.h>

namespace
{
// Starts with a full-width comma because it continues the sentence that states the available
// space. The tests match it as an ending, so the figures before it may vary.
const char kShortText[] = "，可能不够空间。\n请在驱动器上释放一些空间包含临时文件夹，或者在另一个驱动器上选定一个临时文件夹。"
                          "\n\n更多信息参见工具/选项/文件夹 & 文件。";
const char kEnoughText[] = "，因而应该有足够的空间。";
// Follows kEnoughText only. When space is short, the text ends with kShortText even if a blend
// plug-in is set.
const char kPluginNote[] =
    "\n请注意，你的方案设置为使用混合插件。以上的磁盘空间计算不包括临时磁盘空间所要求的混合插件。";

TEST(DescribeTempSpaceTest, SaysWhetherTheSpaceSuffices)
{
    struct Case
    {
        const char* name;
        double needed;
        double available;
        bool pluginBlender;
        std::string ending;
    };
    // The figures come from the exact check after the loop: 1048576 bytes print as 1 MB and
    // 2097152 as 2 MB. The rows use other amounts too, so the loop compares endings only.
    const std::string head = "拼接这个方案需要至多 1 MB 临时空间。在配置的临时文件夹有 2 MB 可用的";
    // The third row fixes the boundary: needed and available are both 2097152, and that counts as
    // short. The space must exceed the need, not just equal it.
    const Case cases[] = {
        {"enough", 1048576, 2097152, false, kEnoughText},
        {"enough, with a blend plug-in", 1048576, 2097152, true, std::string(kEnoughText) + kPluginNote},
        {"nothing left over is not enough", 2097152, 2097152, false, kShortText},
        {"not enough, the plug-in unmentioned", 2097152, 1048576, true, kShortText},
    };
    for (const Case& c : cases)
    {
        const std::string text = DescribeTempSpace(c.needed, c.available, c.pluginBlender).utf8_string();
        EXPECT_TRUE(text.ends_with(c.ending)) << c.name << ": " << text;
    }
    EXPECT_EQ(DescribeTempSpace(1048576, 2097152, false).utf8_string(), head + kEnoughText);
}

// A folder of its own on the tmpfs of /dev/shm, removed afterwards.
class SharedMemoryFolder
{
public:
    SharedMemoryFolder()
    {
        struct stat facts{};
        // If the mount is missing or not writable, m_Folder stays null. Callers must therefore
        // check Exists() before Sub(), which dereferences it.
        if (stat("/dev/shm", &facts) == 0 && access("/dev/shm", W_OK) == 0)
            m_Folder = std::make_unique<TemporaryFolder>("/dev/shm");
    }
    bool Exists() const { return m_Folder != nullptr; }
    wxString Sub(const std::string& name) const
    {
        std::filesystem::create_directory(m_Folder->Native(name));
        return m_Folder->Path(name) + "/";
    }

private:
    std::unique_ptr<TemporaryFolder> m_Folder;
};

// The device number identifies the filesystem that holds the path. A path that cannot be examined
// gives dev_t(-1), so two such paths compare equal and the caller skips its test.
dev_t DeviceOf(const std::string& path)
{
    struct stat facts{};
    return stat(path.c_str(), &facts) == 0 ? facts.st_dev : dev_t(-1);
}

class SwapFolderFreeSpaceTest : public DataUnitFixture
{
protected:
    // Asks the manager's folders with a free-space query that records each folder asked and
    // answers bytesPerFolder.
    double FreeSpace(double bytesPerFolder = 1e9)
    {
        // Each call starts a fresh record, so asked holds the queries of the latest call alone.
        asked.clear();
        return GetSwapFolderFreeSpace(*m_Manager, [&](const wxString& folder) {
            asked.push_back(folder.utf8_string());
            return bytesPerFolder;
        });
    }

    // The folder lies under the test's own folder, so several of them share one filesystem. The
    // trailing slash is part of the spelling that the query receives and the tests compare.
    wxString Folder(const std::string& name)
    {
        std::filesystem::create_directory(m_Folder.Native(name));
        return m_Folder.Path(name) + "/";
    }

    std::vector<std::string> asked;
};

TEST_F(SwapFolderFreeSpaceTest, CountsEachFilesystemOnce)
{
    SharedMemoryFolder shared;
    // The sums below need two distinct filesystems. On a single one the second total would be 1e9
    // instead of 2e9.
    if (!shared.Exists() || DeviceOf("/dev/shm") == DeviceOf(m_Folder.Native()))
        GTEST_SKIP() << "no tmpfs at /dev/shm apart from the test folder's filesystem";
    const wxString first = shared.Sub("first");
    const wxString second = shared.Sub("second");
    const wxString disk = Folder("disk");

    m_Manager->SetSwapFolders({first, second}, {false, false});
    EXPECT_EQ(FreeSpace(), 1e9);
    EXPECT_EQ(asked.size(), 1u) << "two folders on one tmpfs";
    EXPECT_NE(asked.at(0), (m_Folder.Native() + "/")) << "the default folder while others are listed";

    // The disk stands between the two tmpfs folders on purpose. Comparing a folder only with its
    // predecessor would count the tmpfs twice and give 3e9.
    m_Manager->SetSwapFolders({first, disk, second}, {false, false, false});
    EXPECT_EQ(FreeSpace(), 2e9);
    EXPECT_EQ(asked.size(), 2u) << "tmpfs and the disk";
}

TEST_F(SwapFolderFreeSpaceTest, TheDefaultFolderCountsOnlyAlone)
{
    // No swap folders are set yet, so the test's own folder is asked as the default. Once "one" is
    // listed below, it replaces the default instead of joining it.
    EXPECT_EQ(FreeSpace(), 1e9);
    EXPECT_EQ(asked, std::vector<std::string>{m_Folder.Native() + "/"});

    m_Manager->SetSwapFolders({Folder("one")}, {true});
    EXPECT_EQ(FreeSpace(), 1e9);
    EXPECT_EQ(asked, std::vector<std::string>{m_Folder.Native("one") + "/"});
}

TEST_F(SwapFolderFreeSpaceTest, FoldersWithoutAnswerAddNothing)
{
    // This folder is never created, so it is passed over before the query runs and asked stays
    // empty.
    m_Manager->SetSwapFolders({m_Folder.Path("missing") + "/"}, {false});
    EXPECT_EQ(FreeSpace(), 0);
    EXPECT_TRUE(asked.empty());

    // Here the folder exists but the query answers -1. A negative answer must add nothing rather
    // than lower the total.
    m_Manager->SetSwapFolders({Folder("unknown")}, {false});
    EXPECT_EQ(FreeSpace(-1), 0);
}

TEST_F(SwapFolderFreeSpaceTest, AFolderThatVanishesLeavesItsFilesystemToTheNext)
{
    const wxString gone = Folder("gone");
    const wxString stays = Folder("stays");
    // The vanishing folder has to come first. If its filesystem were marked as counted before a
    // usable answer arrived, the second folder would be skipped and the total would be 0 instead
    // of 1e9.
    m_Manager->SetSwapFolders({gone, stays}, {false, false});
    // The first folder is removed between its stat and the free-space query.
    const double available = GetSwapFolderFreeSpace(*m_Manager, [&](const wxString& folder) {
        if (folder == gone)
        {
            std::filesystem::remove(NativePath(folder));
            return GetDiskFreeSpace(folder);
        }
        return 1e9;
    });
    EXPECT_EQ(available, 1e9) << "the other folder on the same filesystem still counts";
}

class StitchWarningsTest : public DataUnitFixture
{
};

TEST_F(StitchWarningsTest, ProjectWarningsThenTheShortSpace)
{
    struct Case
    {
        const char* name;
        int width;
        int stitcher;
        bool modifiedPoints;
        bool preview;
        std::vector<std::string> names;
    };
    // An empty name stands for the temporary-space message, which comes last. The huge output has
    // 2000000 x 1000000 pixels, yet stitcher 2 and the preview give neither size warning. The
    // third row fixes the order: control points, TIFF size, space.
    const Case cases[] = {
        {"small project", kSmallWidth, 0, false, false, {}},
        {"huge TIFF", kHugeWidth, 0, false, false, {"StitchTIFF4GB", ""}},
        {"huge, modified control points", kHugeWidth, 1, true, false,
         {"StitchControlPointsModified", "StitchTIFF4GB", ""}},
        {"Weftmaker: only the control points", kHugeWidth, 2, true, false, {"StitchControlPointsModified"}},
        {"preview: its small copy is examined", kHugeWidth, 0, false, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TorxProject project(false);
        MakeTwoImageProject(project, c.width);
        project.stitcher = c.stitcher;
        // The control-point warning is provoked by a point in a project marked as not optimized.
        if (c.modifiedPoints)
        {
            AddPoint(project, MakePoint(0, 1));
            project.hasBeenOptimized = false;
        }
        // Both lists begin with an entry, which shows that the warnings are appended and that
        // earlier ones survive.
        std::vector<wxString> messages{"earlier"};
        std::vector<wxString> names{"Earlier"};
        CollectStitchWarnings(project, messages, names, c.preview, *m_Manager);

        std::vector<std::string> expected{"Earlier"};
        expected.insert(expected.end(), c.names.begin(), c.names.end());
        std::vector<std::string> got;
        for (const wxString& name : names)
            got.push_back(name.utf8_string());
        EXPECT_EQ(got, expected);
        // Messages and names are parallel lists. The check below relies on this when it takes the
        // last message as the one belonging to the last name.
        ASSERT_EQ(messages.size(), names.size());
        if (!c.names.empty() && c.names.back().empty())
        {
            EXPECT_TRUE(messages.back().utf8_string().ends_with(kShortText)) << messages.back();
        }
    }
}

TEST_F(StitchWarningsTest, EstimateTextFollowsTheStitcherAndTheAsk)
{
    struct Case
    {
        const char* name;
        int width;
        int stitcher;
        int blender;
        bool onlyWhenShort;
        const char* ending;  // null: no text
    };
    // Must outlive the table, whose rows keep only a pointer to its characters.
    const std::string withPlugin = std::string(kEnoughText) + kPluginNote;
    // The same small project gives a text or none depending on onlyWhenShort. Stitcher 2 gives
    // none even for the huge size with onlyWhenShort false.
    const Case cases[] = {
        {"enough, asked anyway", kSmallWidth, 0, 0, false, kEnoughText},
        {"enough, with Enblend", kSmallWidth, 1, 1, false, withPlugin.c_str()},
        {"enough, asked only when short", kSmallWidth, 0, 0, true, nullptr},
        {"short", kHugeWidth, 0, 0, true, kShortText},
        {"Weftmaker, short", kHugeWidth, 2, 0, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TorxProject project(false);
        MakeTwoImageProject(project, c.width);
        project.stitcher = c.stitcher;
        project.blender = c.blender;
        const std::string text = EstimateTempSpace(project, c.onlyWhenShort, false, *m_Manager).utf8_string();
        // Only the start and the end are compared, because the figures between them depend on the
        // project and on the free space of the machine running the test.
        if (c.ending)
            EXPECT_TRUE(text.starts_with("拼接这个方案需要至多 ") && text.ends_with(c.ending)) << text;
        else
        {
            EXPECT_EQ(text, "");
        }
    }
}
}
