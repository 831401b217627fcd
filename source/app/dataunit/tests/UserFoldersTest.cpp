// The user's folders: templates and batch lists, files moved out of the previous
// version's folder, and the swap folders handed to the memory manager.
#include "DataUnitTestSupport.h"
#include "TbqThreadSafeString.h"
#include "TorxUserFolders.h"

namespace
{
// Checks which folders a data unit settles on, creates and fills at construction. The tests lay
// out files or pass options under the fixture's folder, build a unit, then compare the paths it
// reports and the names and bytes on disk. Moving old files and creating default folders happen
// while the unit is built, so whatever a test wants found must be in place beforehand. Only the
// failed-copy test calls MigrateUserFile directly, and the swap folder test also asks the memory
// manager what it received.
class UserFoldersTest : public DataUnitFixture
{
protected:
    // The path ends in '/', so file names are appended to it directly. Nothing is created here; a
    // test that needs the folder makes it.
    std::string OldFolder() const { return m_Folder.Native("config/Orvex Pro/"); }
};

TEST_F(UserFoldersTest, DataFolderLiesInTheConfigurationFolder)
{
    EXPECT_EQ(GetUserDataFolder().utf8_string(), DataFolder());
    EXPECT_EQ(GetDefaultProjectPath().utf8_string(), DataFolder() + "_default.orp");
    EXPECT_EQ(GetDefaultTemplateFolder().utf8_string(), DataFolder() + "Templates/");
    EXPECT_EQ(GetDefaultBatchListFolder().utf8_string(), DataFolder() + "Batch Lists/");
}

TEST_F(UserFoldersTest, FolderOptionsAndTheDefaultFoldersCreated)
{
    struct Case
    {
        const char* name;
        TbqConfigValues options;
        std::string templates;
        std::string batchLists;
        // Both flags speak of the default folders below the data folder, not of the folders named
        // by the options.
        bool templatesCreated;
        bool batchListsCreated;
    };
    const std::string data = DataFolder();
    const std::string elsewhere = m_Folder.Native("elsewhere");
    // A relative batch list folder is joined to the default one and then normalised: "Batch
    // Lists/" plus "../Lists/./x" gives "Lists/x/" in the data folder. A relative template folder
    // merely gains its '/'. A default folder is created just when the option resolves to it, so
    // "Batch Lists/Mine/" leaves even "Batch Lists" uncreated, while "Templates" without the final
    // '/' still counts as the default.
    const Case cases[] = {
        {"defaults", {}, data + "Templates/", data + "Batch Lists/", true, true},
        {"relative batch lists inside the default folder", {{"BatchListDir", "Mine"}}, data + "Templates/",
         data + "Batch Lists/Mine/", true, false},
        {"relative batch lists may climb out of it", {{"BatchListDir", "../Lists/./x"}}, data + "Templates/",
         data + "Lists/x/", true, false},
        {"relative templates stay relative", {{"TemplateDir", "Vorlagen"}}, "Vorlagen/", data + "Batch Lists/", false,
         true},
        {"absolute folders as given",
         {{"TemplateDir", wxString::FromUTF8(elsewhere)}, {"BatchListDir", wxString::FromUTF8(elsewhere + "/")}},
         elsewhere + "/", elsewhere + "/", false, false},
        {"the default folder spelt without '/'", {{"TemplateDir", wxString::FromUTF8(data + "Templates")}},
         data + "Templates/", data + "Batch Lists/", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The loop removes nothing itself. The first case creates "Batch Lists" and the second
        // expects it absent, so the expectations rely on this call starting without the default
        // folders.
        const auto unit = MakeDataUnitOver(c.options);
        EXPECT_EQ(unit->GetTemplateFolder().utf8_string(), c.templates);
        EXPECT_EQ(unit->GetBatchListFolder().utf8_string(), c.batchLists);
        EXPECT_EQ(std::filesystem::is_directory(data + "Templates"), c.templatesCreated);
        EXPECT_EQ(std::filesystem::is_directory(data + "Batch Lists"), c.batchListsCreated);
        // A folder chosen by option is used as named but not created, even when it is missing.
        EXPECT_FALSE(std::filesystem::exists(elsewhere));
    }
}

TEST_F(UserFoldersTest, OldFilesMoveIntoTheDataFolderOnce)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> oldFiles;  // name, bytes
        std::vector<std::pair<std::string, std::string>> dataFiles; // already there
        std::vector<std::pair<std::string, std::string>> expectedData;
        // The complete listing of the old folder afterwards, so a file left over or renamed by
        // mistake fails the case.
        std::set<std::string> expectedOld;
    };
    // Copying and renaming are decided separately: a data file that exists keeps its bytes, yet
    // the old file still gets its '~'. In the third case the rename overwrites "_default.orp~", so
    // "first" is gone and "# second" stands there.
    const Case cases[] = {
        {"both files copied, the old ones renamed",
         {{"_default.orp", "# orVex project file\n# old project"}, {"lensdb.orl", "old lenses"}},
         {},
         {{"_default.orp", "# orVex project file\n# old project"}, {"lensdb.orl", "old lenses"}},
         {"_default.orp~", "lensdb.orl~"}},
        {"a file already in the data folder is kept, the old one still renamed",
         {{"lensdb.orl", "old lenses"}},
         {{"lensdb.orl", "new lenses"}},
         {{"lensdb.orl", "new lenses"}},
         {"lensdb.orl~"}},
        {"an earlier renamed copy is replaced",
         {{"_default.orp", "# orVex project file\n# second"}, {"_default.orp~", "first"}},
         {},
         {{"_default.orp", "# orVex project file\n# second"}},
         {"_default.orp~"}},
        {"other files stay", {{"notes.txt", "mine"}}, {}, {}, {"notes.txt"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both the old and the data folder are rebuilt, since renamed files and copies from the
        // previous case would change the listings.
        std::filesystem::remove_all(ConfigFolder());
        std::filesystem::create_directories(OldFolder());
        std::filesystem::create_directories(DataFolder());
        for (const auto& [name, bytes] : c.oldFiles)
            WriteBytes(OldFolder() + name, bytes);
        for (const auto& [name, bytes] : c.dataFiles)
            WriteBytes(DataFolder() + name, bytes);

        // Construction does the moving; the unit is destroyed at once because only the files
        // matter.
        MakeDataUnit().reset();

        // Names that a start leaves in the data folder whatever was moved: the two default
        // folders, the configuration and its lock file.
        std::set<std::string> expectedNames = {"Batch Lists", "Templates", "配置.xml", "配置.xml.lock"};
        for (const auto& [name, bytes] : c.expectedData)
        {
            expectedNames.insert(name);
            EXPECT_EQ(ReadBytes(DataFolder() + name), bytes) << name;
        }
        EXPECT_EQ(m_Folder.Names("config/Orvex"), expectedNames);
        EXPECT_EQ(m_Folder.Names("config/Orvex Pro"), c.expectedOld);
        // The renamed file is the old one itself.
        for (const auto& [name, bytes] : c.oldFiles)
        {
            // Selects the old files that were renamed. With "_default.orp" and "_default.orp~"
            // both present at first, the former is checked under its new name, while the latter
            // would need "_default.orp~~" and is skipped, as its bytes were replaced.
            if (c.expectedOld.count(name + "~"))
            {
                EXPECT_EQ(ReadBytes(OldFolder() + name + "~"), bytes) << name;
            }
        }
    }
}

TEST_F(UserFoldersTest, CopyOfAPrivateFileStaysPrivate)
{
    namespace fs = std::filesystem;
    std::filesystem::create_directories(OldFolder());
    WriteBytes(OldFolder() + "lensdb.orl", "my lenses");
    // Set explicitly, so the starting mode does not depend on the process's umask.
    fs::permissions(OldFolder() + "lensdb.orl", fs::perms::owner_read | fs::perms::owner_write);
    MakeDataUnit().reset();
    EXPECT_EQ(ReadBytes(DataFolder() + "lensdb.orl"), "my lenses");
    EXPECT_EQ(fs::status(DataFolder() + "lensdb.orl").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(UserFoldersTest, FailedCopyLeavesTheOldFileInPlace)
{
    // Built before the old folder exists, so the start has nothing to move and the call below is
    // the first attempt.
    const auto unit = MakeDataUnit();
    std::filesystem::create_directories(OldFolder());
    // A folder bearing the target's name makes the copy fail.
    std::filesystem::create_directories(DataFolder() + "_default.orp");
    WriteBytes(OldFolder() + "_default.orp", "old project");
    EXPECT_THROW(unit->MigrateUserFile(wxString::FromUTF8(OldFolder()), wxString::FromUTF8(DataFolder()),
                                       "_default.orp"),
                 TvkException);
    EXPECT_EQ(ReadBytes(OldFolder() + "_default.orp"), "old project");
    // No '~' name may appear: renaming has to wait until the copy has succeeded.
    EXPECT_EQ(m_Folder.Names("config/Orvex Pro"), std::set<std::string>{"_default.orp"});
}

// Users who kept the previous version's folder by linking it, or one of its files, to
// somewhere else.
TEST_F(UserFoldersTest, LinkedOldFolderOrFile)
{
    std::filesystem::create_directories(DataFolder());
    WriteBytes(DataFolder() + "_default.orp", "# orVex project file\n# my project settings");
    // The link's name is spelt without the final '/' that OldFolder() has, because a new link
    // cannot be created under a name ending in one.
    std::filesystem::create_directory_symlink(DataFolder(), m_Folder.Native("config/Orvex Pro"));
    MakeDataUnit().reset();
    // The old folder is the data folder itself: nothing to move, nothing renamed.
    EXPECT_EQ(ReadBytes(DataFolder() + "_default.orp"), "# orVex project file\n# my project settings");
    EXPECT_FALSE(std::filesystem::exists(DataFolder() + "_default.orp~"));

    // Removes the link, not what it points to, and clears the ground for the second half, where
    // the folder is real and one file in it is a link.
    std::filesystem::remove_all(ConfigFolder());
    std::filesystem::create_directories(OldFolder());
    WriteBytes(m_Folder.Native("lenses"), "linked lenses");
    std::filesystem::create_symlink(m_Folder.Native("lenses"), OldFolder() + "lensdb.orl");
    MakeDataUnit().reset();
    EXPECT_EQ(ReadBytes(DataFolder() + "lensdb.orl"), "linked lenses");
    EXPECT_EQ(m_Folder.Names("config/Orvex Pro"), std::set<std::string>{"lensdb.orl~"});
    // The copy reads through the link, but the rename acts on the link itself, leaving its target
    // in place.
    EXPECT_TRUE(std::filesystem::is_symlink(OldFolder() + "lensdb.orl~"));
    EXPECT_EQ(ReadBytes(m_Folder.Native("lenses")), "linked lenses");
}

TEST_F(UserFoldersTest, FolderThatCannotBeCreatedStopsTheStart)
{
    std::filesystem::create_directories(DataFolder());
    // A plain file occupies the name of a default folder, so creating that folder must fail.
    WriteBytes(DataFolder() + "Batch Lists", "a file in the way");
    EXPECT_EQ(ThrownMessage([this] { MakeDataUnit(); }),
              wxString::Format(U("未能创建文件夹: %s"), wxString::FromUTF8(DataFolder() + "Batch Lists/")));
}

TEST_F(UserFoldersTest, SwapFolderOptionsThatExist)
{
    struct Case
    {
        const char* name;
        TbqConfigValues options;
        std::vector<std::string> folders; // relative to the test folder
        // Parallel to folders: entry i is the flag of folder i.
        std::vector<bool> preferred;
    };
    const std::string root = m_Folder.Native() + "/";
    const wxString a = wxString::FromUTF8(root + "a"), b = wxString::FromUTF8(root + "b");
    // Folders and flags are paired by slot number, and a slot without an existing folder is
    // dropped whole. In the slot order case "TempDir" gives b/ with false and "TempDir5" gives a/
    // with true, while "TempDirPreferred2" has no folder and adds nothing. The result follows the
    // slots, not the order in which the options are written.
    const Case cases[] = {
        {"none", {}, {}, {}},
        {"slot 3 with blanks around it", {{"TempDir3", "  " + a + " \t"}, {"TempDirPreferred3", true}}, {"a/"}, {true}},
        {"a missing folder drops its flag too",
         {{"TempDir", wxString::FromUTF8(root + "missing")}, {"TempDirPreferred", true}, {"TempDir2", b + "/"}},
         {"b/"},
         {false}},
        {"slot order, each with its own flag",
         {{"TempDir5", a}, {"TempDirPreferred5", true}, {"TempDir", b}, {"TempDirPreferred2", true}},
         {"b/", "a/"},
         {false, true}},
        {"blanks only", {{"TempDir4", "   "}, {"TempDirPreferred4", true}}, {}, {}},
        {"a file is no folder", {{"TempDir", wxString::FromUTF8(root + "file")}}, {}, {}},
    };
    std::filesystem::create_directories(root + "a");
    std::filesystem::create_directories(root + "b");
    WriteBytes(root + "file", "");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto unit = MakeDataUnitOver(c.options);
        std::vector<wxString> folders;
        std::vector<bool> preferred;
        unit->ReadTempFolderOptions(folders, preferred);
        std::vector<std::string> expected;
        for (const std::string& folder : c.folders)
            expected.push_back(root + folder);
        std::vector<std::string> found;
        for (const wxString& folder : folders)
            found.push_back(folder.utf8_string());
        EXPECT_EQ(found, expected);
        EXPECT_EQ(preferred, c.preferred);

        // The manager got the same list: a preferred folder comes before the others.
        std::vector<int> order;
        m_Manager->GetSwapFolderOrder(0, order);
        std::vector<std::string> used;
        for (const int index : order)
        {
            TbqThreadSafeString folder;
            m_Manager->GetSwapFolder(index, folder);
            // Negative indices in the order are left out of the comparison.
            if (index >= 0)
                used.push_back(folder.Get().utf8_string());
        }
        std::vector<std::string> preferredFirst;
        // Two passes keep slot order within each group: b/ (false), a/ (true) becomes a/, b/.
        for (const bool wanted : {true, false})
            for (size_t i = 0; i < expected.size(); ++i)
                if (c.preferred[i] == wanted)
                    preferredFirst.push_back(expected[i]);
        EXPECT_EQ(used, preferredFirst);
    }
}
}
