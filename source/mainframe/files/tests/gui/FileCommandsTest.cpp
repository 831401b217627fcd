// The main window's file commands over a rowA copy: the command line's files, the recent and
// template items, the new-project and default-settings commands, the folder buttons of the
// project settings page and the open-folder submenu against a stand-in file manager.
#include "FakeFileManager.h"
#include "MainFrameTestSupport.h"
#include "ModalDialogs.h"
#include "TbqConfig.h"
#include "TbqLockableObservable.h"
#include "TbqPaths.h"
#include "ThrownMessage.h"
#include "TorxCommandLineFiles.h"
#include "TorxImage.h"
#include "TorxProjectFiles.h"
#include "TorxUserFolders.h"
#include "TvkException.h"
#include "TvkExtNotebook.h"

#include <wx/dirdlg.h>
#include <wx/menu.h>
#include <wx/testing.h>
#include <wx/toolbar.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The windowed presenter with its folder choosers answered from a script (Cancel once it is
// used up) and recorded; installed over the fixture's for its lifetime.
class FolderAnswers : public AnsweringPresenter
{
public:
    bool PresentFolderDialog(const TbqFolderDialogRequest& request, wxString& folder) override
    {
        requests.push_back(request);
        if (answers.empty())
            return false;
        folder = answers.front();
        answers.erase(answers.begin());
        return true;
    }

    std::vector<wxString> answers;
    std::vector<TbqFolderDialogRequest> requests;
};

// Notes how the toolkit's folder chooser was made and cancels it: a test cannot give the
// chooser the user's own OK.
class NoteFolderDialog : public wxExpectModalBase<wxDirDialog, NoteFolderDialog>
{
public:
    NoteFolderDialog(wxString& prompt, long& style) : m_Prompt(&prompt), m_Style(&style) {}

protected:
    int OnInvoked(wxDirDialog* dialog) const override
    {
        *m_Prompt = dialog->GetMessage();
        *m_Style = dialog->GetWindowStyle();
        return wxID_CANCEL;
    }

private:
    wxString* m_Prompt;
    long* m_Style;
};

class FileCommandsTest : public MainFrameFixture
{
protected:
    // The command as a menu or tool would send it; whether a handler took it.
    bool Command(int id, wxEventType type = wxEVT_MENU)
    {
        wxCommandEvent event(type, id);
        event.SetEventObject(m_Frame.get());
        return m_Frame->ProcessWindowEvent(event);
    }

    wxString InRowA(const std::string& name) const { return wxString::FromUTF8(RowAFolder() + "/" + name); }
    TorxProjectDefaults& Defaults() { return Project().defaults; }
    int UndoEntries() { return m_Unit->GetUndoHandler().GetEntryCount(); }
    wxString UndoText() { return wxString::FromUTF8(LastUndoLabel(m_Unit->GetUndoHandler())); }

    wxMenu& Submenu(int id) { return *m_Frame->GetMenuBar()->FindItem(id)->GetSubMenu(); }
    TvkExtNotebook& Notebook() { return *dynamic_cast<TvkExtNotebook*>(m_Frame->FindWindow(kMainNotebookId)); }
};

// Options that reach the window are refused with one warning, and nothing of the command line
// opens; an existing project opens by its absolute name or by one relative to the current
// folder, as a shell hands it, and a name of nothing is told as given.
TEST_F(FileCommandsTest, TheCommandLineOpensExistingFilesByAbsoluteOrRelativeNames)
{
    struct Case
    {
        const char* name;
        std::vector<wxString> arguments;
        std::string warning;  // empty: none, and the project opens when arguments are given
    };
    const wxString project = InRowA("rowA.orp");
    const wxString missing = InRowA("missing.orp");
    const wxString rowAFolderName = wxString::FromUTF8(std::filesystem::path(RowAFolder()).filename().string());
    // A linked folder's ".." is the parent of the folder it leads to, as for the shell: here a
    // folder without the project.
    std::filesystem::create_directories(m_Folder.Native("elsewhere/deep"));
    std::filesystem::create_directory_symlink(m_Folder.Native("elsewhere/deep"), RowAFolder() + "/hop");
    const std::string unknown = "未被识别的命令行选项: ";
    const std::string notFound = "文件通过命令行参数，但这个文件未被发现: ";
    const Case cases[] = {
        {"none", {}, ""},
        {"project alone", {project}, ""},
        {"relative name in the current folder", {"rowA.orp"}, ""},
        {"relative name with ./", {"./rowA.orp"}, ""},
        {"relative name through ..", {"../" + rowAFolderName + "/rowA.orp"}, ""},
        {"project then -x", {project, "-x"}, unknown + "-x"},
        {"switch word with a slash, any case", {"/X"}, unknown + "/X"},
        {"batch with a slash before the project", {"/bAtCh", project}, unknown + "/bAtCh"},
        {"missing file after the project", {project, missing}, notFound + missing.utf8_string()},
        {"relative name of nothing, told as given", {"rowA.orp", "./missing.orp"}, notFound + "./missing.orp"},
        {"through a linked folder's ..", {"hop/../rowA.orp"}, notFound + "hop/../rowA.orp"},
        {"percent sign stays as given", {"-%s%d"}, unknown + "-%s%d"},
    };
    const std::filesystem::path folderBefore = std::filesystem::current_path();
    std::filesystem::current_path(RowAFolder());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Unit->NewProject(false, false);
        m_Presenter.messages.clear();
        OpenCommandLineFiles(*m_Unit, c.arguments);
        const bool opens = c.warning.empty() && !c.arguments.empty();
        EXPECT_EQ(m_Unit->GetProjectFileName(), opens ? project : wxString());
        if (c.warning.empty())
        {
            EXPECT_TRUE(m_Presenter.messages.empty());
            continue;
        }
        if (m_Presenter.messages.size() != 1u)
        {
            // Going on keeps the current folder for the last line, which puts it back.
            ADD_FAILURE() << m_Presenter.messages.size() << " messages";
            continue;
        }
        EXPECT_EQ(m_Presenter.messages[0].text.utf8_string(), c.warning);
        EXPECT_EQ(m_Presenter.messages[0].iconStyle, wxICON_WARNING);
        EXPECT_EQ(Project().images.size(), 0u);
    }
    std::filesystem::current_path(folderBefore);
}

// An image whose path no project file can hold is refused by name, with the others named
// beside it: the project stays as it was and savable.
TEST_F(FileCommandsTest, TheCommandLineRefusesAnImagePathWithAQuoteAndAddsNone)
{
    const wxString quoted = InRowA("IMG_\"100\".jpg");
    std::filesystem::copy_file(RowAFolder() + "/IMG_100.jpg", quoted.utf8_string());
    m_Unit->NewProject(false, false);
    m_Presenter.messages.clear();
    EXPECT_EQ(MessageOf([&] { OpenCommandLineFiles(*m_Unit, {InRowA("IMG_101.jpg"), quoted}); }),
              "无效值: " + quoted.utf8_string());
    EXPECT_EQ(Project().images.size(), 0u);
    const wxString saved = InRowA("saved.orp");
    EXPECT_EQ(MessageOf([&] { m_Unit->SaveProjectToFile(saved); }), "");
}

// Files handed to the running program wait for one deferred update, which empties the queue.
TEST_F(FileCommandsTest, QueuedFilesOpenByTheNextUpdate)
{
    m_Unit->NewProject(false, false);
    OpenFrame();
    m_Frame->QueueFilesToOpen({InRowA("rowA.orp")});
    EXPECT_TRUE(m_Unit->GetProjectFileName().empty());
    PumpPending();
    EXPECT_EQ(m_Unit->GetProjectFileName(), InRowA("rowA.orp"));
    EXPECT_TRUE(m_Frame->GetQueuedFiles().empty());
}

// Recent items: twelve saved projects give ten items, a '&' shows as itself, and an item opens
// its project; ids past the list are passed on.
TEST_F(FileCommandsTest, RecentItemsOpenTheirProjects)
{
    std::vector<wxString> saved;
    for (int i = 0; i < 12; ++i)
    {
        saved.push_back(InRowA(i == 11 ? "R&D 11.orp" : "p" + std::to_string(i) + ".orp"));
        m_Unit->SaveProjectToFile(saved.back());
    }
    OpenFrame();
    wxMenu& recent = Submenu(10688);
    ASSERT_EQ(recent.GetMenuItemCount(), 10u);
    for (int i = 0; i < 10; ++i)
    {
        const wxMenuItem* item = recent.FindItemByPosition(static_cast<size_t>(i));
        EXPECT_EQ(item->GetId(), 9900 + i);
        EXPECT_EQ(item->GetItemLabelText(), saved[static_cast<size_t>(11 - i)]);
    }
    EXPECT_TRUE(Command(9903));
    EXPECT_EQ(m_Unit->GetProjectFileName(), saved[8]);
    // The opened project went to the top of the list, and the menu followed.
    EXPECT_EQ(recent.FindItemByPosition(0)->GetItemLabelText(), saved[8]);
    EXPECT_FALSE(Command(9900 + static_cast<int>(m_Unit->GetRecentFiles().size())));
    EXPECT_EQ(m_Unit->GetProjectFileName(), saved[8]);
    // The save question comes first; Cancel keeps the modified project.
    m_Unit->SetModified(true);
    m_Presenter.answers = {wxID_CANCEL};
    EXPECT_THROW(Command(9901), TvkAbort);
    EXPECT_EQ(m_Unit->GetProjectFileName(), saved[8]);
    EXPECT_TRUE(m_Unit->IsModified());
}

// Template items act on the first 50 templates of the last rebuild only; every other id is
// passed on.
TEST_F(FileCommandsTest, TemplateItemsApplyTheFirstFiftyTemplates)
{
    struct Case
    {
        int templates;
        int id;
        bool applies;
    };
    const Case cases[] = {
        {3, 9800, true}, {3, 9802, true}, {3, 9803, false}, {60, 9849, true}, {60, 9859, false}, {60, 9810, true},
    };
    m_Unit->GetConfig().SetValue("TemplateDir", m_Folder.Path("templates"));
    OpenFrame();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        std::filesystem::remove_all(m_Folder.Native("templates"));
        std::filesystem::create_directories(m_Folder.Native("templates"));
        for (int i = 0; i < c.templates; ++i)
        {
            TorxProject settings(false);
            settings.outputWidth = 100 + i;
            WriteProjectToFile(m_Folder.Path(wxString::Format("templates/t%02d.orp", i).utf8_string()), settings);
        }
        m_Unit->BuildTemplateMenu(&Submenu(10314), 9800, 10689);
        const int entries = UndoEntries();
        Project().SetInt(&Project().outputWidth, 1);
        EXPECT_EQ(Command(c.id), c.applies);
        EXPECT_EQ(Project().outputWidth, c.applies ? 100 + c.id - 9800 : 1);
        EXPECT_EQ(UndoEntries(), entries + (c.applies ? 1 : 0));
        if (c.applies)
        {
            EXPECT_EQ(UndoText(), wxString::FromUTF8("应用模板"));
        }
    }
}

// New selects the assistant page; the default settings command enables the reset command, whose
// reset disables it again; Cancel of the question writes nothing.
TEST_F(FileCommandsTest, NewProjectAndDefaultSettingsCommands)
{
    OpenFrame();
    ASSERT_TRUE(Notebook().SelectPage(10006));
    EXPECT_TRUE(Command(5002));
    EXPECT_EQ(Notebook().GetSelectedPageId(), 10005);
    EXPECT_TRUE(m_Unit->GetProjectFileName().empty());

    wxMenuItem* reset = m_Frame->GetMenuBar()->FindItem(10364);
    ASSERT_FALSE(DefaultProjectSettingsExist());
    m_Presenter.answers = {wxID_CANCEL};
    EXPECT_THROW(Command(10021), TvkAbort);
    EXPECT_FALSE(DefaultProjectSettingsExist());
    ASSERT_FALSE(m_Presenter.messages.empty());
    EXPECT_EQ(m_Presenter.messages.back().text, wxString::FromUTF8("你是否要对新的方案使用当前默认配置?"));
    m_Presenter.answers = {wxID_OK};
    EXPECT_TRUE(Command(10021));
    EXPECT_TRUE(DefaultProjectSettingsExist());
    EXPECT_TRUE(reset->IsEnabled());
    m_Presenter.answers = {wxID_OK};
    EXPECT_TRUE(Command(10364));
    EXPECT_FALSE(DefaultProjectSettingsExist());
    EXPECT_FALSE(reset->IsEnabled());
}

// Each folder button starts from the project's folder resolved against the default project
// file of a project never saved, and a choice makes the folder custom with one step "编辑".
TEST_F(FileCommandsTest, FolderButtonsMakeTheChosenFolderCustom)
{
    struct Case
    {
        int button;
        wxString TorxProjectDefaults::*folder;
        std::int32_t TorxProjectDefaults::*mode;
        int customMode;
        const char* prompt;
    };
    const Case cases[] = {
        {10215, &TorxProjectDefaults::panoramaFolderCustom, &TorxProjectDefaults::panoramaFolderMode, 2,
         "拼接全景图的默认文件夹:"},
        {10534, &TorxProjectDefaults::projectFolderCustom, &TorxProjectDefaults::projectFolderMode, 1,
         "贮存方案文件的默认文件夹:"},
    };
    OpenFrame();
    m_Unit->NewProject(false, false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        Defaults().*(c.folder) = "rel/sub";
        Defaults().*(c.mode) = 0;
        const wxString start = ExtractFilePath(Project().GetDefaultProjectFileName()) + "rel/sub";
        const int entries = UndoEntries();
        FolderAnswers answers;
        // Cancel changes nothing.
        EXPECT_THROW(Command(c.button, wxEVT_BUTTON), TvkAbort);
        answers.answers = {m_Folder.Path("chosen")};
        EXPECT_TRUE(Command(c.button, wxEVT_BUTTON));
        ASSERT_EQ(answers.requests.size(), 2u);
        for (const TbqFolderDialogRequest& request : answers.requests)
        {
            EXPECT_EQ(request.folder, start);
            EXPECT_EQ(request.prompt, wxString::FromUTF8(c.prompt));
            EXPECT_EQ(request.parent, m_Frame.get());
            EXPECT_TRUE(request.mustExist);
        }
        EXPECT_EQ(Defaults().*(c.folder), m_Folder.Path("chosen"));
        EXPECT_EQ(Defaults().*(c.mode), c.customMode);
        EXPECT_EQ(UndoEntries(), entries + 1);
        EXPECT_EQ(UndoText(), wxString::FromUTF8("编辑"));
    }
    // On screen the chooser asks for an existing folder with the prompt; its Cancel changes nothing.
    wxString prompt;
    long style = 0;
    const int entries = UndoEntries();
    wxTEST_DIALOG(EXPECT_THROW(Command(10534, wxEVT_BUTTON), TvkAbort), NoteFolderDialog(prompt, style));
    EXPECT_EQ(prompt, wxString::FromUTF8("贮存方案文件的默认文件夹:"));
    EXPECT_EQ(style & wxDD_DIR_MUST_EXIST, wxDD_DIR_MUST_EXIST);
    EXPECT_EQ(UndoEntries(), entries);
}

// The open-folder submenu: the file manager shows the project file selected and opens the other
// folders; an empty project's source folder calls nothing; a missing folder is reported.
TEST_F(FileCommandsTest, OpenFolderCommandsReachTheFileManager)
{
    if (const std::string reason = FakeFileManager::MissingReason(); !reason.empty())
        GTEST_SKIP() << reason;
    std::filesystem::create_directories(m_Folder.Native("t 模板"));
    std::filesystem::create_directories(m_Folder.Native("lists"));
    m_Unit->GetConfig().SetValue("TemplateDir", m_Folder.Path("t 模板"));
    m_Unit->GetConfig().SetValue("BatchListDir", m_Folder.Path("lists"));
    // The last image lies elsewhere: the first one's folder is the source folder.
    std::filesystem::create_directories(m_Folder.Native("elsewhere"));
    const wxString last = Project().images.back()->fileName.Get();
    const std::string moved = m_Folder.Native("elsewhere/") + ExtractFileName(last).utf8_string();
    std::filesystem::copy_file(last.utf8_string(), moved);
    Project().images.back()->fileName.Set(wxString::FromUTF8(moved));
    OpenFrame();
    FakeFileManager manager(m_Folder.Native("calls"));
    ASSERT_TRUE(manager.Running());
    const std::string rowA = RowAFolder() + "/";
    const std::string output = ExtractFilePath(Project().GetAbsoluteOutputFileName(m_Unit->GetProjectFileName())).utf8_string();
    struct Case
    {
        int id;
        const char* method;
        std::string path;
    };
    const Case cases[] = {
        {10716, "ShowFolders", rowA},
        {10717, "ShowFolders", output},
        {10720, "ShowItems", rowA + "rowA.orp"},
        {10718, "ShowFolders", m_Folder.Native("t 模板/")},
        {10719, "ShowFolders", m_Folder.Native("lists/")},
    };
    std::vector<FakeFileManager::Call> calls;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(Command(c.id));
        ASSERT_EQ(manager.Calls().size(), calls.size() + 1);
        const FakeFileManager::Call call = manager.Calls().back();
        EXPECT_EQ(call.method, c.method);
        EXPECT_EQ(call.path, c.path);
        calls = manager.Calls();
    }
    m_Unit->NewProject(false, false);
    EXPECT_TRUE(Command(10716));
    m_Unit->GetConfig().SetValue("TemplateDir", m_Folder.Path("gone"));
    EXPECT_EQ(MessageOf([&] { Command(10718); }), "Folder does not exist:\n" + m_Folder.Native("gone/"));
    EXPECT_EQ(manager.Calls(), calls);
}
}
