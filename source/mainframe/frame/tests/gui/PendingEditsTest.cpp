// What is still typed when a command comes from the menu, the keyboard or a button: the focal
// length over the lens page's box and a yaw in the open cell editor of the image-parameters
// grid, neither left before the command. Saving, stitching and handing over work on the typed
// value; closing, new and open ask first; a refused text stops the command with its message.
#include "DataUnitCommandSupport.h"
#include "EventPump.h"
#include "MainFrameTestSupport.h"
#include "ModalDialogs.h"
#include "TbqBatchStitcherLink.h"
#include "TbqConfig.h"
#include "TbqFileDropTarget.h"
#include "TbqProgressWindow.h"
#include "TbqUndoHandler.h"
#include "TbqodControlLinkList.h"
#include "TbqodTextCtrlLink.h"
#include "TorxProject.h"

#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr int kFocalLengthTextId = 10088;
constexpr int kImageParamsGridId = 10119;
constexpr int kYawColumn = 3;
constexpr double kTypedFocalLength = 20.0;
constexpr double kTypedYaw = 12.5;
const char kSaveQuestion[] = "当前方案已被改变。保存改变到 rowA.orp 吗?";

std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The windowed presenter whose save dialog names one file.
class SaveAsPresenter : public AnsweringPresenter
{
public:
    bool PresentFileDialog(const TbqFileDialogRequest&, TbqFileDialogAnswer& answer) override
    {
        answer.paths = {path};
        answer.folder = path.BeforeLast('/');
        return true;
    }
    wxString path;
};

// Where the typed value is left: in the focused text box, or in the grid's open cell editor.
enum class Editor
{
    TextBox,
    GridCell
};

class PendingEditsTest : public MainFrameFixture
{
protected:
    // The frame over rowA saved in advanced mode, so that every page is there.
    void OpenAdvancedFrame()
    {
        OpenFrame();
        m_Unit->SetAdvancedMode(true);
        m_Unit->SaveProject();
        PumpPending();
    }

    std::string ProjectPath() const { return RowAFolder() + "/rowA.orp"; }

    // The project file as it was before any case, for the next case to start from: a case that
    // saved the typed value would leave nothing for the next one to type.
    void RestoreProjectFile(const std::string& bytes)
    {
        std::ofstream(ProjectPath(), std::ios::binary | std::ios::trunc) << bytes;
        ReopenProject(ProjectPath());
    }

    void ReopenProject(const std::string& path)
    {
        m_Unit->OpenProject(wxString::FromUTF8(path), false);
        PumpPending();
    }

    wxTextCtrl* FocalLengthText() { return dynamic_cast<wxTextCtrl*>(m_Frame->FindWindow(kFocalLengthTextId)); }
    wxGrid* Grid() { return dynamic_cast<wxGrid*>(m_Frame->FindWindow(kImageParamsGridId)); }

    // Types into the focal length's box as a user does, and stays in it.
    void TypeFocalLength(const char* typed)
    {
        wxTextCtrl* text = FocalLengthText();
        ASSERT_TRUE(text);
        ShowPageOf(text);
        ASSERT_TRUE(FocusOn(text));
        text->SelectAll();
        wxUIActionSimulator().Text(typed);
        // The box may show the same text already: the link's own flag says the keys arrived.
        auto* link = dynamic_cast<TbqodTextCtrlLink*>(FindControlLink(m_Frame->GetControlLinks(), text));
        ASSERT_TRUE(link);
        PumpUntil([text, typed, link] { return link->IsModified() && text->GetValue() == typed; },
                  "the typed focal length");
    }

    // Opens the yaw cell of the first image and types into its editor, which stays open.
    void TypeYaw(const wxString& typed = wxString::FromCDouble(kTypedYaw))
    {
        wxGrid* grid = Grid();
        ASSERT_TRUE(grid);
        ShowPageOf(grid);
        PumpUntil([grid] { return grid->IsShownOnScreen(); }, "the image parameters on screen");
        grid->SetGridCursor(0, kYawColumn);
        grid->EnableCellEditControl();
        ASSERT_TRUE(grid->IsCellEditControlEnabled());
        wxGridCellEditor* editor = grid->GetCellEditor(0, kYawColumn);
        auto* text = dynamic_cast<wxTextCtrl*>(editor->GetControl());
        editor->DecRef();
        ASSERT_TRUE(text);
        text->SetValue(typed);
    }

    void Type(Editor editor)
    {
        if (editor == Editor::TextBox)
            TypeFocalLength("20");
        else
            TypeYaw();
    }

    // The value of the edited field in the project as it now is.
    double ProjectValue(Editor editor)
    {
        if (editor == Editor::TextBox)
            return FindControlLinkById(m_Frame->GetControlLinks(), kFocalLengthTextId)->GetDoubleValue();
        double yaw = 0;
        Grid()->GetTable()->GetValue(0, kYawColumn).ToCDouble(&yaw);
        return yaw;
    }

    static double Typed(Editor editor) { return editor == Editor::TextBox ? kTypedFocalLength : kTypedYaw; }

    // The value of the edited field in the project file.
    double SavedValue(Editor editor, const std::string& path)
    {
        ReopenProject(path);
        return ProjectValue(editor);
    }
};

// How a command shows that it worked on the typed value: the value it saved or stitched, or
// the question it asked before dropping it.
struct CommandCase
{
    const char* name;
    std::function<std::string()> run;
    // The value the command worked on; unset for the commands that must ask.
    std::function<double(Editor)> workedOn;
};

} // namespace

TEST_F(PendingEditsTest, CommandsTakeWhatIsStillTypedOrAskBeforeDroppingIt)
{
    OpenAdvancedFrame();
    SaveAsPresenter presenter;
    presenter.path = wxString::FromUTF8(RowAFolder() + "/saved-as.orp");
    {
        TbqUpdateLocker lock(&Project());
        Project().SetIntUnlocked(&Project().outputWidth, 600);
        Project().SetIntUnlocked(&Project().outputHeight, 300);
    }
    // The hand-over keeps the project open.
    Project().SetBool(&Project().defaults.batchAlign, false);
    m_Unit->SaveProject();
    m_Unit->GetConfig().SetValue("NumThreads", 1);
    m_Unit->GetConfig().SetValue("WarnSendBatchStitcherCloseProject", false);
    const std::string untyped = FileBytes(ProjectPath());
    Editor editor = Editor::TextBox;
    // The project the stitcher was given, read when its progress window opens; then cancelled.
    double stitched = 0;
    const auto stitchFrom = [&](int id) {
        return [&, id] {
            ModalScript script({[&](wxDialog& window) {
                                   stitched = ProjectValue(editor);
                                   ClickButton(window, kProgressCancelId);
                               }},
                               60000);
            return SendCommand(wxEVT_BUTTON, id);
        };
    };
    std::string sent;
    SetBatchStitcherSender([&](const wxString& file, TvkMultiLevelProgress*) {
        sent = file.AfterFirst('"').BeforeLast('"').utf8_string();
        return 0;
    });
    const auto menu = [this](int id) { return [this, id] { return SendCommand(wxEVT_MENU, id); }; };
    const auto saved = [this](std::function<std::string()> path) {
        return [this, path](Editor e) { return SavedValue(e, path()); };
    };
    const CommandCase commands[] = {
        {"close",
         [this] {
             const bool closed = m_Frame->Close(false);
             PumpPending();
             return std::string(closed ? "closed" : "cancelled");
         },
         {}},
        {"exit (Ctrl+Q)", menu(wxID_EXIT), {}},
        {"new", menu(5002), {}},
        {"open", menu(5000), {}},
        {"save (Ctrl+S)", menu(5003), saved([this] { return ProjectPath(); })},
        {"save as", menu(5004), saved([&] { return presenter.path.utf8_string(); })},
        {"create panorama", stitchFrom(10177), [&](Editor) { return stitched; }},
        {"preview", stitchFrom(10145), [&](Editor) { return stitched; }},
        {"save and send to the batch stitcher", menu(10444), saved([&] { return sent; })},
    };
    for (Editor e : {Editor::TextBox, Editor::GridCell})
    {
        editor = e;
        for (const CommandCase& c : commands)
        {
            SCOPED_TRACE(std::string(c.name) + (e == Editor::TextBox ? ", focal length box" : ", yaw cell"));
            RestoreProjectFile(untyped);
            ASSERT_FALSE(m_Unit->IsModified());
            ASSERT_GT(std::abs(ProjectValue(e) - Typed(e)), 1e-3) << "the project holds the typed value already";
            stitched = 0;
            sent.clear();
            presenter.messages.clear();
            Type(e);
            const std::string outcome = c.run();
            ASSERT_TRUE(m_Frame) << "the frame closed and dropped the typed value";
            PumpPending();
            if (c.workedOn)
            {
                for (const PresentedMessage& message : presenter.messages)
                    ADD_FAILURE() << message.text.utf8_string();
                EXPECT_NEAR(c.workedOn(e), Typed(e), 1e-9) << outcome;
            }
            else
            {
                // The question is cancelled: the frame and the typed value stay.
                ASSERT_EQ(presenter.messages.size(), 1u);
                EXPECT_EQ(presenter.messages[0].text.utf8_string(), kSaveQuestion);
                EXPECT_NEAR(ProjectValue(e), Typed(e), 1e-9);
            }
        }
    }
    SetBatchStitcherSender({});
}

// Every other command that reads or changes the project takes the typed value first too: it is
// stored as a step of its own, which the command's own step follows, and nothing is left typed
// for a later close of the box or the cell to write over the command's result. Undo takes the
// typed value back, and redo has nothing left to bring once the typed value is stored.
TEST_F(PendingEditsTest, CommandsThatReadOrChangeTheProjectStoreWhatIsTypedFirst)
{
    OpenAdvancedFrame();
    m_Unit->GetConfig().SetValue("NumThreads", 1);
    // A template of the project's own settings, whose lens replaces the typed focal length.
    const std::string templates = RowAFolder() + "/templates";
    std::filesystem::create_directories(templates);
    m_Unit->GetConfig().SetValue("TemplateDir", wxString::FromUTF8(templates));
    std::filesystem::copy_file(ProjectPath(), templates + "/rowA.orp");
    m_Unit->BuildTemplateMenu(m_Frame->GetMenuBar()->FindItem(10314)->GetSubMenu(), 9800, 10689);
    // The optimiser needs the shots' control points.
    {
        CommandPresenter presenter;
        ASSERT_EQ(SendCommand(wxEVT_MENU, 10032), "");
    }
    ASSERT_FALSE(Project().controlPoints.empty());
    m_Unit->SaveProject();
    const std::string untyped = FileBytes(ProjectPath());
    // Where the typed value is looked for once the command ran.
    enum class Look
    {
        // In the step before the command's own.
        UndoOnce,
        // In the step the command took back.
        RedoOnce,
        // In the project as it is.
        Now
    };
    struct Case
    {
        const char* name;
        int id;
        Look look;
        // A step taken and undone before typing, for redo to bring.
        bool redoable = false;
    };
    const Case commands[] = {
        {"apply template", 9800, Look::UndoOnce},
        {"undo (Ctrl+Z)", 10397, Look::RedoOnce},
        {"redo (Ctrl+Shift+Z)", 10398, Look::Now, true},
        {"optimise (F5)", 10034, Look::UndoOnce},
        {"initialise and optimise", 10723, Look::UndoOnce},
        {"align images", 10724, Look::UndoOnce},
        {"generate control points (Ctrl+Alt+G)", 10032, Look::UndoOnce},
    };
    TbqUndoHandler& undo = m_Unit->GetUndoHandler();
    for (Editor e : {Editor::TextBox, Editor::GridCell})
    {
        for (const Case& c : commands)
        {
            SCOPED_TRACE(std::string(c.name) + (e == Editor::TextBox ? ", focal length box" : ", yaw cell"));
            RestoreProjectFile(untyped);
            ASSERT_GT(std::abs(ProjectValue(e) - Typed(e)), 1e-3) << "the project holds the typed value already";
            if (c.redoable)
            {
                Project().SetInt(&Project().outputWidth, Project().outputWidth + 1);
                undo.Add(wxString::FromUTF8("宽度"), 0, false);
                undo.Undo();
            }
            CommandPresenter presenter;
            Type(e);
            const std::string outcome = SendCommand(wxEVT_MENU, c.id);
            EXPECT_EQ(outcome, "");
            for (const std::string& question : presenter.asked)
                ADD_FAILURE() << question;
            auto* link = dynamic_cast<TbqodTextCtrlLink*>(FindControlLink(m_Frame->GetControlLinks(), FocalLengthText()));
            EXPECT_FALSE(link->IsModified()) << "the typed text is still waiting in its box";
            EXPECT_FALSE(Grid()->IsCellEditControlEnabled()) << "the typed value is still waiting in its cell";
            if (c.look == Look::UndoOnce)
                undo.Undo();
            else if (c.look == Look::RedoOnce)
                undo.Redo();
            PumpPending();
            EXPECT_NEAR(ProjectValue(e), Typed(e), 1e-9);
        }
    }
}

// A text the box or the cell refuses stops the command with its message; nothing is written,
// the frame stays open and the focus stays in the box, or on the cell, whose editor shows the
// stored value again.
TEST_F(PendingEditsTest, ARefusedTextStopsTheCommandWhereItWasTyped)
{
    OpenAdvancedFrame();
    const std::string before = FileBytes(ProjectPath());
    const double storedYaw = ProjectValue(Editor::GridCell);
    struct Typing
    {
        Editor editor;
        const char* typed;
        const char* message;
    };
    const Typing typings[] = {
        {Editor::TextBox, "20x", "20x 是无效的数字"},
        {Editor::GridCell, "abc", "abc 是无效的数字"},
        {Editor::GridCell, "inf", "inf 是无效的数字"},
    };
    struct Case
    {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"save", [&] { SendCommand(wxEVT_MENU, 5003); }},
        {"close", [&] { EXPECT_FALSE(m_Frame->Close(false)); }},
    };
    for (const Typing& t : typings)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + t.typed);
            if (t.editor == Editor::TextBox)
                TypeFocalLength(t.typed);
            else
                TypeYaw(t.typed);
            std::vector<RecordedMessage> shown;
            wxTEST_DIALOG(c.run(), RecordMessageBox(shown));
            ASSERT_TRUE(m_Frame);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].message.utf8_string(), t.message);
            EXPECT_EQ(FileBytes(ProjectPath()), before);
            EXPECT_TRUE(m_Presenter.messages.empty()) << "no save question after a refused text";
            wxWindow* focus = wxWindow::FindFocus();
            if (t.editor == Editor::TextBox)
            {
                EXPECT_EQ(focus, FocalLengthText());
                continue;
            }
            EXPECT_FALSE(Grid()->IsCellEditControlEnabled());
            EXPECT_EQ(ProjectValue(Editor::GridCell), storedYaw);
            EXPECT_EQ(Grid()->GetGridCursorRow(), 0);
            EXPECT_EQ(Grid()->GetGridCursorCol(), kYawColumn);
            EXPECT_TRUE(focus == Grid() || Grid()->IsDescendant(focus)) << "the focus left the grid";
        }
    }
}

// Files a second start hands over while the box holds a text it refuses: the refusal is told,
// and the files open once it is answered instead of being dropped.
TEST_F(PendingEditsTest, FilesHandedOverWaitForARefusedTextAndThenOpen)
{
    OpenAdvancedFrame();
    const wxString other = wxString::FromUTF8(RowAFolder() + "/other.orp");
    m_Unit->SaveProjectToFile(other);
    ReopenProject(ProjectPath());
    m_Presenter.messages.clear();
    TypeFocalLength("20x");
    std::vector<RecordedMessage> shown;
    wxTEST_DIALOG(
        {
            m_Frame->QueueFilesToOpen({other});
            PumpPending();
        },
        RecordMessageBox(shown));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message.utf8_string(), "20x 是无效的数字");
    EXPECT_EQ(m_Unit->GetProjectFileName(), other);
    EXPECT_TRUE(m_Frame->GetQueuedFiles().empty());
    EXPECT_TRUE(m_Presenter.messages.empty()) << "nothing was left to save";
}

// A project file dropped on the window or handed over by a second start replaces the project
// as Open does: the typed value is taken first, so that the save question comes.
TEST_F(PendingEditsTest, AProjectDroppedOrHandedOverAsksBeforeDroppingWhatIsTyped)
{
    OpenAdvancedFrame();
    const wxString other = wxString::FromUTF8(RowAFolder() + "/other.orp");
    m_Unit->SaveProjectToFile(other);
    ReopenProject(ProjectPath());
    struct Case
    {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"dropped",
         [&] { static_cast<TbqFileDropTarget*>(m_Frame->GetDropTarget())->OnDropFiles(10, 10, wxArrayString(1, &other)); }},
        {"handed over", [&] { m_Frame->QueueFilesToOpen({other}); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReopenProject(ProjectPath());
        m_Presenter.messages.clear();
        TypeFocalLength("20");
        // The cancelled question aborts the opening, as the program's event loop expects.
        EXPECT_THROW(
            {
                c.open();
                PumpPending();
            },
            TvkAbort);
        ASSERT_TRUE(m_Frame);
        // The question is cancelled: the project and the typed value stay.
        ASSERT_EQ(m_Presenter.messages.size(), 1u);
        EXPECT_EQ(m_Presenter.messages[0].text.utf8_string(), kSaveQuestion);
        EXPECT_EQ(m_Unit->GetProjectFileName().utf8_string(), ProjectPath());
        EXPECT_NEAR(ProjectValue(Editor::TextBox), kTypedFocalLength, 1e-9);
    }
}
