// The open dialog of projects and templates: the request per kind (title, start folder,
// selection), the paths appended, the folder kept, and nothing kept after Cancel; the save
// dialog of projects and templates with its extension question, and the open command.
#include "ChooserPresenter.h"
#include "DataUnitCommandSupport.h"
#include "TbqConfig.h"
#include "TorxProject.h"
#include "TvkException.h"

#include <wx/filedlg.h>

#include <filesystem>
#include <set>
#include <string>

namespace
{
// The style expected for a single file; rows that allow several files add wxFD_MULTIPLE to it.
constexpr long kOpen = wxFD_OPEN | wxFD_FILE_MUST_EXIST;

// The unit is a member of the derived class, so it is destroyed before the base fixture and can
// still reach what the fixture holds while it closes.
class ProjectFileChoosersTest : public DataUnitFixture
{
protected:
    ProjectFileChoosersTest() : m_Unit(MakeDataUnit()) {}

    TbqConfig& Config() { return m_Unit->GetConfig(); }
    // Reads from the live configuration, so a folder the unit has just kept is seen without a
    // flush.
    wxString Value(const char* key) { return Config().GetValue(key).ToString(); }

    std::unique_ptr<TorxDataUnit> m_Unit;
};

TEST_F(ProjectFileChoosersTest, EachKindAsksFromItsFolderAndKeepsWhereItEnded)
{
    // One kind of dialog with the settings it starts from. The start folder is where the dialog
    // has to open, and key names the setting that must afterwards hold the folder where it ended.
    struct Case
    {
        const char* name;
        bool forTemplate;
        bool multiple;
        bool lastUsedTemplate;  // "OpenTemplateInitiallyGoesToLastUsedFolder"
        const char* templateFolder; // "LastUsedTemplateFolder"; the template folder is /t/
        const char* title;
        const char* start;
        const char* key;
    };
    // The "last used" switch matters for templates alone: the first row sets it and still starts
    // in /p/. With the switch on but no last template folder, the start is the project folder /p/,
    // not the template folder /t/.
    const Case cases[] = {
        {"one project", false, false, true, "/lt/", "打开方案", "/p/", "LastUsedProjectFolder"},
        {"several projects", false, true, false, "/lt/", "打开方案", "/p/", "LastUsedProjectFolder"},
        {"template from the template folder", true, false, false, "/lt/", "应用模板", "/t/", "LastUsedTemplateFolder"},
        {"template from the last folder", true, true, true, "/lt/", "应用模板", "/lt/", "LastUsedTemplateFolder"},
        {"template without a last folder", true, false, true, "", "应用模板", "/p/", "LastUsedTemplateFolder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set again for each row, because the dialogs of the row before have left /c/ or /d/ in
        // one of the folders. TemplateDir is given without a slash, while the dialog is expected
        // to get "/t/".
        Config().SetValue("TemplateDir", "/t");
        Config().SetValue("LastUsedProjectFolder", "/p/");
        Config().SetValue("LastUsedTemplateFolder", U(c.templateFolder));
        Config().SetValue("OpenTemplateInitiallyGoesToLastUsedFolder", c.lastUsedTemplate);
        TbqFileDialogRequest expected;
        expected.title = U(c.title);
        expected.filter = U("Orvex 方案 (*.orp)|*.orp|全部文件 (*.*)|*.*");
        expected.folder = U(c.start);
        expected.style = c.multiple ? kOpen | wxFD_MULTIPLE : kOpen;

        ChooserPresenter presenter;
        // Two paths are answered even where the request allows one file. The list version appends
        // whatever the dialog returns, and the rows differ in the requested style.
        presenter.Choose({"/c/a.orp", "/c/b.orp"}, "/c/");
        // The list starts with an entry so that appending can be told from replacing.
        std::vector<wxString> list{"/kept.orp"};
        m_Unit->ChooseProjectFiles(list, c.forTemplate, c.multiple);
        ASSERT_EQ(presenter.requests.size(), 1u);
        EXPECT_EQ(presenter.requests[0], expected);
        EXPECT_EQ(list, (std::vector<wxString>{"/kept.orp", "/c/a.orp", "/c/b.orp"}));
        EXPECT_EQ(Value(c.key), "/c/");
        // Projects and templates remember their folders separately: opening a template must leave
        // LastUsedProjectFolder at /p/, and opening a project must leave the template folder of
        // the row.
        const char* other = c.forTemplate ? "LastUsedProjectFolder" : "LastUsedTemplateFolder";
        EXPECT_EQ(Value(other), c.forTemplate ? U("/p/") : U(c.templateFolder)) << "the other folder stays";

        // The first dialog has moved the kept folder, so a project dialog would now start in /c/.
        // For that reason the second request is compared by style and title and not as a whole.
        presenter.Choose({"/d/one.orp"}, "/d/");
        wxString path = "/before.orp";
        m_Unit->ChooseProjectFile(path, c.forTemplate);
        EXPECT_EQ(path, "/d/one.orp");
        ASSERT_EQ(presenter.requests.size(), 2u);
        EXPECT_EQ(presenter.requests[1].style, kOpen) << "a single file";
        EXPECT_EQ(presenter.requests[1].title, expected.title);
    }
}

// The presenter is given no choice, which stands for a cancelled dialog. The unit reports that by
// throwing TvkAbort, and the caller's list and path must be left as they were.
TEST_F(ProjectFileChoosersTest, CancelThrowsAndKeepsNothing)
{
    Config().SetValue("LastUsedProjectFolder", "/p/");
    Config().SetValue("LastUsedTemplateFolder", "/lt/");
    for (const bool forTemplate : {false, true})
    {
        ChooserPresenter presenter;
        std::vector<wxString> list{"/kept.orp"};
        EXPECT_THROW(m_Unit->ChooseProjectFiles(list, forTemplate, true), TvkAbort);
        EXPECT_EQ(list, std::vector<wxString>{"/kept.orp"});
        wxString path = "/before.orp";
        EXPECT_THROW(m_Unit->ChooseProjectFile(path, forTemplate), TvkAbort);
        EXPECT_EQ(path, "/before.orp");
        // Two requests show that both calls got as far as the dialog, so the exceptions came from
        // the cancelled choice and not from something earlier.
        EXPECT_EQ(presenter.requests.size(), 2u);
    }
    EXPECT_EQ(Value("LastUsedProjectFolder"), "/p/");
    EXPECT_EQ(Value("LastUsedTemplateFolder"), "/lt/");
}
}

namespace
{
constexpr long kSave = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
const char kWrongExtension[] = "选择的文件名称有错误的扩展名。你要改变它为 .orp 吗?";

// Starts from a project saved as open.orp that has one unsaved change. That gives the tests a
// name, a modified flag and a history that a wrong save would visibly alter.
class ProjectSaveChoosersTest : public DataUnitFixture
{
protected:
    ProjectSaveChoosersTest() : m_Unit(MakeDataUnit())
    {
        m_Unit->GetConfig().SetValue("TemplateDir", m_Folder.Path("t"));
        // The tests expect this folder to be /p/ still after a template is saved, so the direct
        // save to open.orp just below must not replace it either.
        m_Unit->GetConfig().SetValue("LastUsedProjectFolder", "/p/");
        std::filesystem::create_directories(m_Folder.Native("t"));
        m_Unit->SaveProjectToFile(m_Folder.Path("open.orp"));
        // One change since the save, so that the history has two entries and the flag is set.
        m_Unit->GetProject().SetBool(&m_Unit->GetProject().simpleProject, !m_Unit->GetProject().simpleProject);
        // Adds the second history entry, after the one that stands for the saved state.
        m_Unit->GetUndoHandler().Add("x", 0, false);
    }

    std::unique_ptr<TorxDataUnit> m_Unit;
};

// The template dialog proposes template.orp in the template folder; a chosen name of another
// extension is changed on Yes, kept on No, and Cancel writes nothing. The open project stays
// as it was in every case.
TEST_F(ProjectSaveChoosersTest, ATemplateIsWrittenUnderTheAnsweredNameAndChangesNothingElse)
{
    struct Case
    {
        const char* chosen;
        std::vector<int> answers;  // to the extension question
        const char* written;       // nullptr: nothing
        bool asked;
    };
    // A wrong extension is replaced, t.txt becoming t.orp, and a missing one is appended, noext
    // becoming noext.orp. Case does not matter for the check: T.ORP is accepted without a question
    // and keeps its spelling.
    const Case cases[] = {
        {"t.txt", {wxID_YES}, "t.orp", true},
        {"t.txt", {wxID_NO}, "t.txt", true},
        {"t.txt", {wxID_CANCEL}, nullptr, true},
        {"T.ORP", {}, "T.ORP", false},
        {"noext", {wxID_YES}, "noext.orp", true},
    };
    TbqFileDialogRequest expected;
    expected.title = U("保存模板");
    expected.filter = U("Orvex 方案 (*.orp)|*.orp|全部文件 (*.*)|*.*");
    expected.folder = m_Folder.Path("t") + "/";
    expected.fileName = "template.orp";
    expected.style = kSave;
    // Taken after the fixture's own save, so that a template added to the recent list would show
    // as a difference.
    const std::vector<wxString> recent = m_Unit->GetRecentFiles();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        // The folder is emptied for each row, because Names is compared with the complete expected
        // set; t.orp from the first row would otherwise fail the second.
        std::filesystem::remove_all(m_Folder.Native("out"));
        std::filesystem::create_directories(m_Folder.Native("out"));
        ChooserPresenter presenter;
        for (int answer : c.answers)
            presenter.replies.push_back({answer});
        presenter.Choose({m_Folder.Path(std::string("out/") + c.chosen)}, m_Folder.Path("out"));
        if (c.written)
            m_Unit->SaveAsTemplate();
        else
            EXPECT_THROW(m_Unit->SaveAsTemplate(), TvkAbort);
        // One request in every row: answering No or Cancel to the extension question does not
        // bring the file dialog back.
        ASSERT_EQ(presenter.requests.size(), 1u);
        EXPECT_EQ(presenter.requests[0], expected);
        ASSERT_EQ(presenter.questions.size(), c.asked ? 1u : 0u);
        if (c.asked)
        {
            EXPECT_EQ(presenter.questions[0].message, U(kWrongExtension));
        }
        const std::set<std::string> files = m_Folder.Names("out");
        EXPECT_EQ(files, c.written ? std::set<std::string>{c.written} : std::set<std::string>{});
        EXPECT_EQ(m_Unit->GetProjectFileName(), m_Folder.Path("open.orp"));
        // Writing a template is not saving the project. Were the flag cleared here, the unsaved
        // change could be lost later without a question.
        EXPECT_TRUE(m_Unit->IsModified());
        EXPECT_EQ(m_Unit->GetRecentFiles(), recent);
        EXPECT_EQ(m_Unit->GetUndoHandler().GetEntryCount(), 2);
        EXPECT_EQ(UndoLabel(m_Unit->GetUndoHandler()), "x");
        EXPECT_EQ(m_Unit->GetConfig().GetValue("LastUsedProjectFolder").ToString(), "/p/");
    }
}

// Save as proposes the open file, asks about the extension the same way and keeps the folder.
TEST_F(ProjectSaveChoosersTest, SaveAsProposesTheOpenFileAndAsksAboutTheExtension)
{
    ChooserPresenter presenter;
    presenter.replies.push_back({wxID_YES});
    // The answer has the wrong extension, so new.txt turns into new.orp after Yes, and the unit
    // must take the changed name as its own.
    presenter.Choose({m_Folder.Path("new.txt")}, m_Folder.Path(""));
    m_Unit->SaveProjectAs();
    ASSERT_EQ(presenter.requests.size(), 1u);
    EXPECT_EQ(presenter.requests[0].title, U("保存方案"));
    // The joined path is checked, which requires the proposed folder to end in a slash.
    EXPECT_EQ(presenter.requests[0].folder + presenter.requests[0].fileName, m_Folder.Path("open.orp"));
    EXPECT_EQ(presenter.requests[0].style, kSave);
    ASSERT_EQ(presenter.questions.size(), 1u);
    EXPECT_EQ(presenter.questions[0].message, U(kWrongExtension));
    EXPECT_EQ(m_Unit->GetProjectFileName(), m_Folder.Path("new.orp"));
    EXPECT_TRUE(std::filesystem::exists(m_Folder.Native("new.orp")));
    // Unlike saving a template, this clears the modified flag and moves LastUsedProjectFolder to
    // the folder of the new file.
    EXPECT_FALSE(m_Unit->IsModified());
    EXPECT_EQ(m_Unit->GetConfig().GetValue("LastUsedProjectFolder").ToString(), m_Folder.Path(""));
}

// Cancel at the save question shows no dialog; a cancelled dialog after "不保存" keeps the
// modified project.
TEST_F(ProjectSaveChoosersTest, ACancelledOpenKeepsTheProject)
{
    const std::string before = ProjectText(m_Unit->GetProject());
    // Both answers end in TvkAbort, but at different points: wxID_CANCEL stops before the file
    // dialog, while wxID_NO goes on to the dialog, which has no choice prepared and so counts as
    // cancelled.
    for (const std::vector<int>& answers : {std::vector<int>{wxID_CANCEL}, std::vector<int>{wxID_NO}})
    {
        ChooserPresenter presenter;
        presenter.replies.push_back({answers[0]});
        EXPECT_THROW(m_Unit->OpenProjectDialog(), TvkAbort);
        EXPECT_EQ(presenter.questions.size(), 1u);
        EXPECT_EQ(presenter.requests.size(), answers[0] == wxID_NO ? 1u : 0u);
        EXPECT_EQ(ProjectText(m_Unit->GetProject()), before);
        EXPECT_EQ(m_Unit->GetProjectFileName(), m_Folder.Path("open.orp"));
        // Declining to save does not discard the change yet. The project stays modified until
        // another one has really been opened.
        EXPECT_TRUE(m_Unit->IsModified());
        EXPECT_EQ(m_Unit->GetUndoHandler().GetEntryCount(), 2);
    }
}

TEST_F(ProjectSaveChoosersTest, TheChosenProjectOpens)
{
    // With the flag cleared there is nothing to ask about, so the presenter needs no reply for the
    // save question.
    m_Unit->SetModified(false);
    ChooserPresenter presenter;
    presenter.Choose({m_Folder.Path("open.orp")}, m_Folder.Path(""));
    // Puts a new project in place of open.orp, so the name checked below has to come from the
    // dialog's choice.
    m_Unit->NewProject(false, false);
    m_Unit->OpenProjectDialog();
    EXPECT_EQ(m_Unit->GetProjectFileName(), m_Folder.Path("open.orp"));
    EXPECT_TRUE(presenter.questions.empty());
}
}
