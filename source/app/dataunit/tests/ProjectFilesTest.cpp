// The data unit's project file commands: new, open, save, templates, the default project
// settings, the question about unsaved changes and the recent list.
#include "DataUnitRecorders.h"
#include "DataUnitTestSupport.h"
#include "TbqProgramInfo.h"
#include "TorxProject.h"
#include "TorxProjectFiles.h"
#include "TorxUserFolders.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
// Sets the name and size directly and reads no image, so the photo paths in these tests need not
// exist. Changing the project this way also makes its unit count as modified, which several tests
// rely on instead of calling SetModified.
void AddImage(TorxProject& project, const char* name)
{
    TorxImage* image = project.AppendImage();
    image->fileName.Set(name);
    image->width = 40;
    image->height = 30;
}

// Runs the test inside the folder, for relative paths.
class ScopedCurrentFolder
{
public:
    // The previous folder is stored before the change. The current folder belongs to the whole
    // process, so without going back in the destructor later tests would resolve relative names in
    // the wrong place.
    explicit ScopedCurrentFolder(const std::string& folder) : m_Previous(fs::current_path()) { fs::current_path(folder); }
    ~ScopedCurrentFolder() { fs::current_path(m_Previous); }

private:
    fs::path m_Previous;
};

// Keeps the order, so that lists of paths can be compared with plain std::string literals.
std::vector<std::string> Utf8(const std::vector<wxString>& texts)
{
    std::vector<std::string> result;
    for (const wxString& text : texts)
        result.push_back(text.utf8_string());
    return result;
}
} // namespace

class ProjectFilesTest : public DataUnitFixture
{
protected:
    ProjectFilesTest() : m_Unit(MakeDataUnit()) {}

    // A saved project with one image, then a fresh data unit state.
    std::string SaveProjectWithImage(const std::string& name)
    {
        // A second unit does the saving, so m_Unit gets neither the file name nor an entry in its
        // recent list; a later test expects that list to be empty after this call.
        TorxDataUnit other(false, Services());
        AddImage(other.GetProject(), "/photos/a.jpg");
        other.SaveProjectToFile(m_Folder.Path(name));
        return m_Folder.Native(name);
    }

    std::unique_ptr<TorxDataUnit> m_Unit;
};

TEST_F(ProjectFilesTest, SavingNotifiesTheNameOnlyWhenItChanges)
{
    // The expected calls tell the two notifications apart: "state 1" comes when the file name
    // changes and "state 0" when the modified flag is cleared. If both happen, the name is
    // reported first.
    struct Case
    {
        const char* name;
        bool modified;
        const char* file;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"same name, modified", true, "a.orp", {"state 0"}},
        {"same name, unchanged", false, "a.orp", {}},
        {"new name, modified", true, "b.orp", {"state 1", "state 0"}},
        {"new name, unchanged", false, "b.orp", {"state 1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto unit = MakeDataUnit();
        AddImage(unit->GetProject(), "/photos/a.jpg");
        unit->SaveProjectToFile(m_Folder.Path("a.orp"));
        unit->GetUndoHandler().Add("edit", 0, false);
        // Set after the history entry, so the row decides the flag whatever adding an entry does
        // to it.
        unit->SetModified(c.modified);
        // Listening begins after the preparation, so the first save to a.orp leaves no calls in
        // the list.
        CallbackRecorder recorder;
        recorder.Listen(unit->GetProjectStateCallbacks(), "state");

        unit->SaveProjectToFile(m_Folder.Path(c.file));

        EXPECT_EQ(recorder.calls, c.calls);
        EXPECT_EQ(unit->GetProjectFileName().utf8_string(), m_Folder.Native(c.file));
        EXPECT_EQ(unit->GetTitleText().utf8_string(), c.file);
        EXPECT_FALSE(unit->IsModified());
        // The "edit" step is gone: saving brings the history back to one entry, even when the
        // project was not marked as modified.
        EXPECT_EQ(unit->GetUndoHandler().GetEntryCount(), 1);
        EXPECT_EQ(unit->GetRecentFiles().front().utf8_string(), m_Folder.Native(c.file));
    }
}

TEST_F(ProjectFilesTest, OpenedProjectIsTheSavedStateUnderItsAbsoluteName)
{
    SaveProjectWithImage("p.orp");
    // Marked as modified so that opening has a flag to clear; otherwise the last "state 0" would
    // not be sent.
    m_Unit->SetModified(true);
    CallbackRecorder recorder;
    recorder.Listen(m_Unit->GetProjectStateCallbacks(), "state");
    // Both sources write to one recorder, which also fixes their order: the new name, then the
    // recent list, then the cleared flag.
    recorder.Listen(m_Unit->GetRecentFilesCallbacks(), "recent");
    const ScopedCurrentFolder inFolder(m_Folder.Native());

    m_Unit->OpenProject("p.orp", false);

    EXPECT_EQ(m_Unit->GetImageCount(), 1);
    EXPECT_EQ(m_Unit->GetProjectFileName().utf8_string(), m_Folder.Native("p.orp"));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"state 1", "recent 0", "state 0"}));
    EXPECT_EQ(m_Unit->GetUndoHandler().GetEntryCount(), 1);
    // The output path follows the opened project into its folder.
    EXPECT_EQ(fs::path(m_Unit->GetOutputFilePath().utf8_string()).parent_path(), fs::path(m_Folder.Native()));
}

TEST_F(ProjectFilesTest, RelativeNamesAreResolvedAsTheSystemResolvesThem)
{
    // A folder named "~" and a ".." behind a link: the file saved and opened is the one the
    // system finds under the name. The home folder lies in the test's folder, so that a
    // name taken for a home folder cannot write outside it.
    fs::create_directories(m_Folder.Native("home"));
    fs::create_directories(m_Folder.Native("~/deep"));
    fs::create_directory(m_Folder.Native("real"));
    // The link points to ~/deep, so the system takes real/link/.. to be the folder "~" and finds
    // ~/q.orp. Shortening the text of the name first would give real/q.orp, a different file.
    fs::create_directory_symlink(m_Folder.Native("~/deep"), m_Folder.Native("real/link"));
    m_Environment.Set("HOME", m_Folder.Native("home").c_str());
    const ScopedCurrentFolder inFolder(m_Folder.Native());
    struct Case
    {
        const char* name;
        const char* found;
    };
    for (const Case& c : {Case{"~/p.orp", "~/p.orp"}, Case{"real/link/../q.orp", "~/q.orp"}})
    {
        SCOPED_TRACE(c.name);
        const auto unit = MakeDataUnit();
        AddImage(unit->GetProject(), "/photos/a.jpg");
        unit->SaveProjectToFile(c.name);
        EXPECT_EQ(unit->GetProjectFileName().utf8_string(), m_Folder.Native(c.found));
        // An entry in the home folder would mean that "~" had been expanded instead of being taken
        // as an ordinary folder name.
        EXPECT_EQ(m_Folder.Names("home"), std::set<std::string>{});
        // A fresh unit opens the same spelling, so saving and opening are shown to resolve the
        // name alike.
        const auto other = MakeDataUnit();
        other->OpenProject(c.name, false);
        EXPECT_EQ(other->GetImageCount(), 1);
        EXPECT_EQ(other->GetProjectFileName().utf8_string(), m_Folder.Native(c.found));
    }
}

TEST_F(ProjectFilesTest, FailedOpenChangesNothing)
{
    const std::string kept = SaveProjectWithImage("kept.orp");
    m_Unit->OpenProject(wxString::FromUTF8(kept), false);
    // The second, unsaved image sets the state to be kept: two images, a modified flag, and
    // kept.orp as name and sole recent entry.
    AddImage(m_Unit->GetProject(), "/photos/b.jpg");
    WriteBytes(m_Folder.Native("notes.orp"), "just some notes\n");
    struct Case
    {
        const char* file;
        wxString message;
    };
    // One file exists but is no project, the other does not exist. They fail at different stages
    // and have their own messages, yet both must leave the unit as it was.
    const Case cases[] = {
        {"notes.orp", U("这不是 Orvex 方案文件。")},
        {"missing.orp", U("未能打开文件 ") + m_Folder.Path("missing.orp") + U(" 对于读取")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        CallbackRecorder recorder;
        recorder.Listen(m_Unit->GetProjectStateCallbacks(), "state");
        recorder.Listen(m_Unit->GetRecentFilesCallbacks(), "recent");
        EXPECT_EQ(ThrownMessage([&] { m_Unit->OpenProject(m_Folder.Path(c.file), false); }), c.message);
        EXPECT_EQ(m_Unit->GetImageCount(), 2);
        EXPECT_EQ(m_Unit->GetProjectFileName().utf8_string(), kept);
        EXPECT_TRUE(m_Unit->IsModified());
        EXPECT_EQ(Utf8(m_Unit->GetRecentFiles()), std::vector<std::string>{kept});
        // Listeners must not hear of a failed open, since nothing they could show has changed.
        EXPECT_TRUE(recorder.calls.empty());
    }
}

TEST_F(ProjectFilesTest, SaveIntoAReadOnlyFolderKeepsTheOldFileAndTheRecentList)
{
    fs::create_directory(m_Folder.Native("locked"));
    // Saved while the folder can still be written, to have an old file whose bytes can be compared
    // at the end.
    const std::string target = SaveProjectWithImage("locked/p.orp");
    const std::string oldBytes = ReadBytes(target);
    m_Unit->AddToRecentList(m_Folder.Path("other.orp"));
    AddImage(m_Unit->GetProject(), "/photos/b.jpg");
    m_Unit->GetUndoHandler().Add("edit", 0, false);
    ASSERT_EQ(m_Unit->GetUndoHandler().GetEntryCount(), 2);
    // The outer folder has to be open to other users, or the unprivileged user could not reach
    // "locked" and the save would fail for the wrong reason.
    ASSERT_EQ(chmod(m_Folder.Native().c_str(), 0755), 0);
    // Without write permission on the folder no file can be created, renamed or removed in it, so
    // a save that goes through a temporary file fails as well.
    ASSERT_EQ(chmod(m_Folder.Native("locked").c_str(), 0555), 0);

    // Root is not held back by permission bits, so the save has to run as another user. The result
    // comes back as a number: 0 when the save failed and nothing changed, 1 when it unexpectedly
    // succeeded, 3 when it failed but altered some state.
    const int code = ResultAsUnprivilegedUser([&] {
        try
        {
            m_Unit->SaveProjectToFile(wxString::FromUTF8(target));
            return 1;
        }
        catch (const TvkException&)
        {
        }
        // The recent list is checked both in memory and in the configuration, as a failed save
        // could leave its name in either. The history must keep its two entries and its position
        // at the end.
        const bool unchanged = Utf8(m_Unit->GetRecentFiles()) == std::vector<std::string>{m_Folder.Native("other.orp")} &&
                               m_Unit->GetConfig().GetValue("MRUList0").ToString() == m_Folder.Path("other.orp") &&
                               m_Unit->GetProjectFileName().empty() && m_Unit->IsModified() &&
                               m_Unit->GetUndoHandler().GetEntryCount() == 2 &&
                               m_Unit->GetUndoHandler().GetPosition() == 2;
        return unchanged ? 0 : 3;
    });
    // Makes the folder writable again, so that its contents can be removed after the test.
    chmod(m_Folder.Native("locked").c_str(), 0755);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadBytes(target), oldBytes);
    // The old file has to be the sole entry: a failed save may not leave a partly written file
    // beside it.
    EXPECT_EQ(m_Folder.Names("locked"), std::set<std::string>{"p.orp"});
}

TEST_F(ProjectFilesTest, RecentListKeepsTenDistinctFilesMostRecentFirst)
{
    CallbackRecorder recorder;
    recorder.Listen(m_Unit->GetRecentFilesCallbacks(), "recent");
    // Adds eleven files, p0 to p10, one more than the list holds. The oldest, p0, drops out, which
    // leaves p10 at the front and p1 at the back.
    for (int i = 0; i <= 10; ++i)
        m_Unit->AddToRecentList(m_Folder.Path("p" + std::to_string(i) + ".orp"));
    ASSERT_EQ(m_Unit->GetRecentFiles().size(), 10u);
    EXPECT_EQ(m_Unit->GetRecentFiles().front(), m_Folder.Path("p10.orp"));
    EXPECT_EQ(m_Unit->GetRecentFiles().back(), m_Folder.Path("p1.orp"));
    EXPECT_EQ(recorder.calls.size(), 11u);

    // Another name of p5, lexically or through a link, takes its place at the front in the
    // caller's form; the head added again changes nothing.
    fs::create_directory(m_Folder.Native("sub"));
    WriteBytes(m_Folder.Native("p3.orp"), "");
    fs::create_symlink(m_Folder.Native("p3.orp"), m_Folder.Native("link.orp"));
    const wxString dotted = m_Folder.Path("sub/../p5.orp");
    // The dotted name stands for p5, which this test does not create, and the link leads to p3,
    // which exists. Both must be recognised as files already listed, so the size stays at ten.
    for (const wxString& path : {dotted, m_Folder.Path("link.orp")})
    {
        recorder.calls.clear();
        m_Unit->AddToRecentList(path);
        EXPECT_EQ(recorder.calls, std::vector<std::string>{"recent 0"});
        m_Unit->AddToRecentList(path);
        // The second add of the same path sends nothing, because the recorder still holds the one
        // call from the first.
        EXPECT_EQ(recorder.calls, std::vector<std::string>{"recent 0"});
        ASSERT_EQ(m_Unit->GetRecentFiles().size(), 10u);
        EXPECT_EQ(m_Unit->GetRecentFiles().front(), path);
    }
    EXPECT_EQ(m_Unit->GetRecentFiles()[1], dotted);
    EXPECT_EQ(m_Unit->GetConfig().GetValue(U("MRUList尺寸")).AsInt(), 10);
    EXPECT_EQ(m_Unit->GetConfig().GetValue("MRUList0").ToString(), m_Folder.Path("link.orp"));
    EXPECT_EQ(m_Unit->GetConfig().GetValue("MRUList1").ToString(), dotted);
    // Case counts: another spelling is another file.
    m_Unit->AddToRecentList(m_Folder.Path("P10.orp"));
    // P10.orp is now in front, followed by the link and the dotted name, so p10.orp has moved from
    // index 2 to 3. Ignoring case would have removed it from there.
    EXPECT_EQ(m_Unit->GetRecentFiles()[3], m_Folder.Path("p10.orp"));
}

// The limit of ten counts stored slots, not usable names. Of slots 0 to 9, the empty ones 1, 4 and
// 7 are skipped and seven names remain; f11 and later do not move up to fill the gaps.
TEST_F(ProjectFilesTest, RecentListsLoadAtMostTenEntriesOfTheModesKey)
{
    struct Case
    {
        bool batchMode;
        const char* key;
    };
    for (const Case& c : {Case{false, "MRUList"}, Case{true, "BatchStitcherMRUList"}})
    {
        SCOPED_TRACE(c.key);
        const std::string key = c.key;
        TbqConfigValues values{{U((key + "尺寸").c_str()), TbqVariant(25)}};
        for (int i = 0; i < 25; ++i)
            values[wxString::FromUTF8(key + std::to_string(i))] = TbqVariant(wxString::FromUTF8(i % 3 == 1 ? "" : "f" + std::to_string(i)));
        // Puts an entry under the key of the other mode. It would show up in the list if the unit
        // read the wrong key.
        values[wxString::FromUTF8(key == "MRUList" ? "BatchStitcherMRUList0" : "MRUList0")] = TbqVariant("other");
        // Removes what the row before has stored, so that its keys cannot mix with this row's.
        std::filesystem::remove_all(ConfigFolder());
        WriteStore(values);
        TorxDataUnit unit(c.batchMode, Services());
        EXPECT_EQ(Utf8(unit.GetRecentFiles()), (std::vector<std::string>{"f0", "f2", "f3", "f5", "f6", "f8", "f9"}));
    }
}

TEST_F(ProjectFilesTest, DefaultSettingsOfAnOlderFileVersionAreIgnored)
{
    struct Case
    {
        const char* version;
        int outputWidth;
    };
    // Version 10 is the oldest whose default settings are used. At 9 the file is passed over and a
    // new project has its built-in width of 2000 instead of the saved 1234.
    const Case cases[] = {{"9", 2000}, {"10", 1234}, {"31", 1234}};
    m_Unit->GetProject().SetInt(&m_Unit->GetProject().outputWidth, 1234);
    AddImage(m_Unit->GetProject(), "/photos/a.jpg");
    m_Unit->MakeDefaultProjectSettings();
    const std::string defaults = GetDefaultProjectPath().utf8_string();
    const std::string text = ReadBytes(defaults);
    ASSERT_NE(text.find("#-fileversion 31\r\n"), std::string::npos);
    // The defaults hold settings without images, although the project they were made from had one.
    // Otherwise new projects would start with that image.
    EXPECT_EQ(text.find("/photos/a.jpg"), std::string::npos);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        std::string edited = text;
        // Replaces the 16 characters of "#-fileversion 31" in a fresh copy of the text, so each
        // row starts from the file as it was written and not from the previous edit.
        edited.replace(edited.find("#-fileversion 31"), 16, std::string("#-fileversion ") + c.version);
        WriteBytes(defaults, edited);
        m_Unit->NewProject(true, false);
        EXPECT_EQ(m_Unit->GetProject().outputWidth, c.outputWidth);
        EXPECT_EQ(m_Unit->GetImageCount(), 0);
        // A template is applied whatever its version, as one undo step.
        m_Unit->GetProject().SetInt(&m_Unit->GetProject().outputWidth, 2000);
        m_Unit->ApplyTemplateFile(GetDefaultProjectPath());
        EXPECT_EQ(m_Unit->GetProject().outputWidth, 1234);
        EXPECT_EQ(m_Unit->GetUndoHandler().GetEntryCount(), 2);
    }
}

TEST_F(ProjectFilesTest, UnreadableDefaultSettingsAreIgnoredLikeAnOlderVersion)
{
    // The file lies hidden in the data folder: were it read as a project to open, a damaged
    // one would stop every start, the console stitch included, and every new project.
    const std::string defaults = GetDefaultProjectPath().utf8_string();
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"not a project file", "my project settings"},
        {"empty", ""},
        {"a folder", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The file made with the defaults may be missing, a plain file or a folder at this point,
        // and remove_all copes with all three.
        fs::remove_all(defaults);
        if (std::string(c.name) == "a folder")
            fs::create_directory(defaults);
        else
            WriteBytes(defaults, c.bytes);
        std::unique_ptr<TorxDataUnit> unit;
        // Making the unit already reads the default settings, so an exception for a damaged file
        // would show here, before any command is given.
        ASSERT_NO_THROW(unit = MakeDataUnit());
        EXPECT_EQ(unit->GetProject().outputWidth, TorxProject(false).outputWidth);
        EXPECT_FALSE(unit->IsModified());
        // The added image makes the unit differ from a new project, so the checks below prove that
        // NewProject ran to its end.
        AddImage(unit->GetProject(), "/photos/a.jpg");
        unit->NewProject(true, false);
        EXPECT_EQ(unit->GetImageCount(), 0);
        EXPECT_FALSE(unit->IsModified());
    }
    fs::remove_all(defaults);
}

TEST_F(ProjectFilesTest, ResettingTheDefaultSettingsAsksFirst)
{
    m_Unit->MakeDefaultProjectSettings();
    ASSERT_TRUE(DefaultProjectSettingsExist());
    {
        // The inner block ends the cancelling presenter before the next one is made, so the two do
        // not overlap.
        ScriptedPresenter cancel({wxID_CANCEL});
        EXPECT_THROW(m_Unit->ResetDefaultProjectSettings(true), TvkAbort);
        EXPECT_TRUE(DefaultProjectSettingsExist());
        ASSERT_EQ(cancel.messages.size(), 1u);
        EXPECT_EQ(cancel.messages[0], U("对于新建的方案它将删除你已保存的默认设置。\n当你开始新建方案，Orvex 将使用它特有的默认参数。"));
    }
    ScriptedPresenter ok({wxID_OK});
    m_Unit->ResetDefaultProjectSettings(true);
    EXPECT_FALSE(DefaultProjectSettingsExist());
    // With nothing left to delete, the second reset asks no question, and the message count stays
    // at one.
    m_Unit->ResetDefaultProjectSettings(true);
    EXPECT_EQ(ok.messages.size(), 1u);
}

TEST_F(ProjectFilesTest, AskSaveChangesFollowsTheAnswer)
{
    struct Case
    {
        const char* name;
        bool named;
        int answer;
        bool aborts;
        bool modifiedAfter;
    };
    // Answering No goes on without saving and leaves the flag set, so a caller cannot take the
    // flag as a sign of whether to continue; an abort is reported by the exception. Choosing to
    // save a project that has no name ends in TvkAbort here and leaves it modified.
    const Case cases[] = {
        {"save", true, wxID_SAVE, false, false},
        {"do not save", true, wxID_NO, false, true},
        {"cancel", true, wxID_CANCEL, true, true},
        {"save without a name", false, wxID_SAVE, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto unit = MakeDataUnit();
        AddImage(unit->GetProject(), "/photos/a.jpg");
        if (c.named)
            unit->SaveProjectToFile(m_Folder.Path("ask.orp"));
        // Added after the save, so that the named project too has an unsaved change to ask about.
        AddImage(unit->GetProject(), "/photos/b.jpg");
        ScriptedPresenter presenter({c.answer});
        if (c.aborts)
            EXPECT_THROW(unit->AskSaveChanges(), TvkAbort);
        else
            unit->AskSaveChanges();
        EXPECT_EQ(unit->IsModified(), c.modifiedAfter);
        ASSERT_EQ(presenter.messages.size(), 1u);
        EXPECT_EQ(presenter.messages[0],
                  wxString::Format(U("当前方案已被改变。保存改变到 %s 吗?"), c.named ? "ask.orp" : U("未命名")));
        EXPECT_EQ(presenter.icons[0], wxICON_QUESTION);
        // The comparison covers the order of the buttons as well as their labels and the result
        // each one gives.
        EXPECT_EQ(presenter.buttons, (std::vector<TbqMessageButton>{
                                         {wxID_SAVE, U("保存(&S)")}, {wxID_NO, U("不保存(&D)")}, {wxID_CANCEL, U("取消(&C)")}}));
    }
    // Nothing to save: no question.
    ScriptedPresenter presenter;
    m_Unit->AskSaveChanges();
    EXPECT_TRUE(presenter.messages.empty());
}

TEST_F(ProjectFilesTest, CancelledQuestionStopsNewAndOpenBeforeAnything)
{
    const std::string other = SaveProjectWithImage("other.orp");
    AddImage(m_Unit->GetProject(), "/photos/a.jpg");
    // One cancel for each of the two commands. Both ask before they change anything, so the image,
    // and the empty recent list, survive.
    ScriptedPresenter presenter({wxID_CANCEL, wxID_CANCEL});
    EXPECT_THROW(m_Unit->NewProject(true, true), TvkAbort);
    EXPECT_THROW(m_Unit->OpenProject(wxString::FromUTF8(other), true), TvkAbort);
    EXPECT_EQ(m_Unit->GetImageCount(), 1);
    EXPECT_TRUE(m_Unit->GetRecentFiles().empty());
    EXPECT_EQ(presenter.messages.size(), 2u);
}

TEST_F(ProjectFilesTest, TemplateFilesAreTheSortedProjectFilesOfTheFolder)
{
    const std::string folder = m_Unit->GetTemplateFolder().utf8_string();
    for (const char* name : {"b.orp", "a.orp", "c.txt", "B.orp"})
        WriteBytes(folder + name, "");
    m_Unit->ListTemplateFiles();
    // Names are sorted by character code, which puts the capital B.orp ahead of a.orp, and c.txt
    // is left out for its extension. b.orp and B.orp count as two templates.
    EXPECT_EQ(Utf8(m_Unit->GetTemplateFiles()),
              (std::vector<std::string>{folder + "B.orp", folder + "a.orp", folder + "b.orp"}));
}

TEST(ProjectFileNames, ImageFilesByExtension)
{
    // The text after the last dot of the file name decides, without regard to case. So x.jpg.txt
    // is no image, "jpg" has no extension at all, and the dot in the folder name of /a.jpg/x does
    // not count.
    const std::pair<const char*, bool> cases[] = {
        {"/a/b.jpg", true}, {"b.JPEG", true}, {"x.tif", true},  {"x.Nef", true},  {"x.exr", true},
        {"x.hdr", true},    {"x.orp", false}, {"x.jpg.txt", false}, {"jpg", false}, {"/a.jpg/x", false},
    };
    for (const auto& [path, image] : cases)
        EXPECT_EQ(IsImageFileName(path), image) << path;
}

TEST(ProjectFileNames, NewInstanceGetsEachPathAsOneArgument)
{
    // The program path is shared by the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const wxString program = GetProgramPath();
    SetProgramPath("/opt/my programs/orvex");
    EXPECT_EQ(GetNewInstanceArguments(""), std::vector<wxString>{"/opt/my programs/orvex"});
    // Spaces, quotes and the semicolon stay as they are, because the path travels as one list
    // element and is not joined into a command line. An empty path adds no element, so the new
    // instance starts without a project.
    EXPECT_EQ(GetNewInstanceArguments("/p/a \"b\"; rm.orp"),
              (std::vector<wxString>{"/opt/my programs/orvex", "/p/a \"b\"; rm.orp"}));
    SetProgramPath(program);
}
