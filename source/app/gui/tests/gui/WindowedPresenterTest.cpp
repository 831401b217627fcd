// The windowed presenter through the real dialogs: choosers answered by wxTEST_DIALOG, the
// message boxes of every wrapper with their buttons, icons and answers, the question with its
// do-not-ask-again box, and disabling windows.
#include "EventPump.h"
#include "FileTestSupport.h"
#include "GuiTestMain.h"
#include "ModalDialogs.h"
#include "ScopedTopFrame.h"
#include "Screenshot.h"
#include "TbqMessageDialog.h"
#include "TorxWindowedPresenter.h"
#include "TvkException.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/testing.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Drives the global dialog functions with a real windowed presenter installed and checks both what
// the dialogs show and what the callers get back. SetUp installs the presenter and keeps the one
// it replaces; TearDown puts that back only if the frame was made, since a skipped test has
// installed nothing. File and folder choosers are answered by wxTEST_DIALOG expectations, message
// boxes by a ModalScript that inspects the shown dialog and presses a button. The presenter is
// declared before the frame and so outlives it.
class WindowedPresenterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_Top.emplace();
        m_Frame = m_Top->Get();
        m_Previous = SetMessagePresenter(&m_Presenter);
    }

    void TearDown() override
    {
        if (m_Top)
            SetMessagePresenter(m_Previous);
    }

    TorxWindowedPresenter m_Presenter;
    std::optional<ScopedTopFrame> m_Top;
    wxFrame* m_Frame = nullptr;
    TemporaryFolder m_Folder;

private:
    TbqMessagePresenter* m_Previous = nullptr;
};

// Answers a file chooser with a path after noting how it was opened.
class AnswerFileDialog : public wxExpectModalBase<wxFileDialog, AnswerFileDialog>
{
public:
    // OnInvoked is const, so what it notes goes out through pointers to the caller's variables,
    // which must outlive the dialog call.
    AnswerFileDialog(wxString path, wxString& name, long& style, int answer = wxID_OK)
        : m_Path(std::move(path)), m_Name(&name), m_Style(&style), m_Answer(answer)
    {
    }

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        *m_Name = dialog->GetName();
        *m_Style = dialog->GetWindowStyle();
        dialog->SetPath(m_Path);
        // The toolkit's chooser selects the file once it has read the folder, which a busy
        // machine can take longer for than any fixed number of passes.
        if (m_Answer == wxID_OK)
            PumpUntil([dialog] { return HasSelection(*dialog); }, "the chooser's selection");
        // wxWidgets hands this id back from ShowModal without running the dialog's own modal loop,
        // so it stands for the button the user would have pressed.
        return m_Answer;
    }

    static bool HasSelection(const wxFileDialog& dialog)
    {
        // With wxFD_MULTIPLE the selection has to be fetched as a list; GetPath is meant for
        // choosers of a single file.
        if (!dialog.HasFlag(wxFD_MULTIPLE))
            return !dialog.GetPath().empty();
        wxArrayString paths;
        dialog.GetPaths(paths);
        return !paths.empty();
    }

private:
    wxString m_Path;
    wxString* m_Name;
    long* m_Style;
    int m_Answer;
};

// The counterpart for folder choosers: it notes the prompt in place of the style and does not wait
// for a selection.
class AnswerFolderDialog : public wxExpectModalBase<wxDirDialog, AnswerFolderDialog>
{
public:
    AnswerFolderDialog(wxString folder, wxString& name, wxString& prompt, int answer = wxID_OK)
        : m_Folder(std::move(folder)), m_Name(&name), m_Prompt(&prompt), m_Answer(answer)
    {
    }

protected:
    int OnInvoked(wxDirDialog* dialog) const override
    {
        *m_Name = dialog->GetName();
        *m_Prompt = dialog->GetMessage();
        dialog->SetPath(m_Folder);
        return m_Answer;
    }

private:
    wxString m_Folder;
    wxString* m_Name;
    wxString* m_Prompt;
    int m_Answer;
};

// Runs once for a single and once for a multiple selection; either way the one chosen file must
// come back as a list of one path. The file is really written, because the chooser selects it from
// the folder it has read.
TEST_F(WindowedPresenterTest, FileChooserHandsBackPathFolderAndFilter)
{
    const std::string image = m_Folder.Native("shot.tif");
    WriteBytes(image, "II*");
    for (const long style : {long{wxFD_OPEN | wxFD_FILE_MUST_EXIST}, long{wxFD_OPEN | wxFD_MULTIPLE}})
    {
        SCOPED_TRACE(style);
        TbqFileDialogRequest request;
        request.title = "Open";
        request.filter = "TIFF|*.tif|JPEG|*.jpg";
        request.folder = m_Folder.Path("");
        request.style = style;
        wxString name;
        long shownStyle = 0;
        TbqFileDialogAnswer answer;
        wxTEST_DIALOG(EXPECT_TRUE(PresentFileDialog(request, answer)),
                      AnswerFileDialog(wxString::FromUTF8(image), name, shownStyle));
        // The name wxWidgets gives a file dialog by default.
        EXPECT_EQ(name, "filedlg");
        EXPECT_EQ(shownStyle & wxFD_MULTIPLE, style & wxFD_MULTIPLE);
        EXPECT_EQ(answer.paths, std::vector<wxString>{wxString::FromUTF8(image)});
        EXPECT_EQ(answer.folder.utf8_string(), m_Folder.Native(""));
        // Filters count from 0, so this is the TIFF entry, the first of the two in the request.
        EXPECT_EQ(answer.filterIndex, 0);
    }
}

// The toolkit's folder chooser takes its answer only from the user's own OK, which a test
// cannot give it: the chooser is checked for its name and prompt, and an OK without a chosen
// folder counts as Cancel.
TEST_F(WindowedPresenterTest, FolderChooserCarriesNameAndPrompt)
{
    wxString name;
    wxString prompt;
    wxString folder;
    TbqFolderDialogRequest request;
    request.prompt = wxString::FromUTF8("选择文件夹");
    request.folder = m_Folder.Path("");
    wxTEST_DIALOG(EXPECT_FALSE(PresentFolderDialog(request, folder)), AnswerFolderDialog(m_Folder.Path(""), name, prompt));
    EXPECT_EQ(name, "wxDirCtrl");
    EXPECT_EQ(prompt, request.prompt);
    EXPECT_TRUE(folder.empty());
}

// Both choosers are given a path and then cancelled: the path must not reach the caller, whose
// outputs stay empty.
TEST_F(WindowedPresenterTest, CancelledChoosersAnswerFalse)
{
    wxString name;
    long style = 0;
    TbqFileDialogAnswer answer;
    wxTEST_DIALOG(EXPECT_FALSE(PresentFileDialog(TbqFileDialogRequest{}, answer)),
                  AnswerFileDialog("/tmp/x", name, style, wxID_CANCEL));
    EXPECT_TRUE(answer.paths.empty());
    wxString folder;
    // The same variable takes both the name and the prompt, as neither is checked here.
    wxTEST_DIALOG(EXPECT_FALSE(PresentFolderDialog(TbqFolderDialogRequest{}, folder)),
                  AnswerFolderDialog("/tmp", name, name, wxID_CANCEL));
    EXPECT_TRUE(folder.empty());
}

// Notes which art each dialog asks for.
class RecordingArtProvider : public wxArtProvider
{
public:
    explicit RecordingArtProvider(std::vector<wxString>& ids) : m_Ids(ids) {}

protected:
    wxBitmap CreateBitmap(const wxArtID& id, const wxArtClient&, const wxSize&) override
    {
        // Each request adds an entry, so a dialog asking for two icons would fail the comparison
        // with a list of one. The bitmap returned is a valid one, which ends the search; an
        // invalid one would send wxWidgets on to the next provider.
        m_Ids.push_back(id);
        return wxBitmap(8, 8);
    }

private:
    std::vector<wxString>& m_Ids;
};

// Puts the possible outcomes of a wrapper into one value that a table can hold: no answer, a yes
// or no, or the TvkAbort it threw.
enum class Returns
{
    Nothing,
    True,
    False,
    Abort,
};

// What a wrapper with an answer answered.
Returns Answer(bool result)
{
    return result ? Returns::True : Returns::False;
}

// Not a button: the box is closed by its window's close box.
constexpr int kCloseBox = wxID_NONE;

// One row of the table: which wrapper to call, what its box must show, which button to press and
// what must come back. press is one of the button ids or kCloseBox.
struct WrapperCase
{
    const char* name;
    // Calls the wrapper and tells what it gave back: its answer, or Nothing for one without.
    std::function<Returns()> call;
    wxString art;
    std::vector<std::pair<int, const char*>> buttons; // id and label
    int press;
    Returns returns;
};

// Each case runs its wrapper with a fresh art provider and a script for one dialog. The script
// collects parent and buttons while the box is open, since the dialog may be gone once the wrapper
// returns; the comparisons follow afterwards.
TEST_F(WindowedPresenterTest, EveryWrapperShowsItsButtonsIconAndAnswer)
{
    const wxString text = "text";
    const auto okCancel = std::vector<std::pair<int, const char*>>{{wxID_OK, "确定"}, {wxID_CANCEL, "取消"}};
    const auto ok = std::vector<std::pair<int, const char*>>{{wxID_OK, "确定"}};
    const auto yesNo = std::vector<std::pair<int, const char*>>{{wxID_YES, "是(&Y)"}, {wxID_NO, "否(&N)"}};
    const auto yesNoCancel =
        std::vector<std::pair<int, const char*>>{{wxID_YES, "是(&Y)"}, {wxID_NO, "否(&N)"}, {wxID_CANCEL, "取消"}};
    // The comma runs the wrapper, which has no answer to pass on, and then yields Nothing.
    const auto warning = [&] { return ShowWarningMessage(text), Returns::Nothing; };
    const auto error = [&] { return ShowErrorMessage(text), Returns::Nothing; };
    const WrapperCase cases[] = {
        {"AskOkCancel ok", [&] { return Answer(AskOkCancel(text)); }, wxART_QUESTION, okCancel, wxID_OK,
         Returns::True},
        {"AskOkCancel cancel", [&] { return Answer(AskOkCancel(text)); }, wxART_QUESTION, okCancel, wxID_CANCEL,
         Returns::False},
        {"ShowWarningMessage", warning, wxART_WARNING, ok, wxID_OK, Returns::Nothing},
        {"ShowInfoMessage", [&] { return ShowInfoMessage(text), Returns::Nothing; }, wxART_INFORMATION, ok, wxID_OK,
         Returns::Nothing},
        {"ShowInfoMessageEx", [&] { return ShowInfoMessageEx("<b>text</b>"), Returns::Nothing; }, wxART_INFORMATION,
         ok, wxID_OK, Returns::Nothing},
        {"ShowErrorMessage", error, wxART_ERROR, ok, wxID_OK, Returns::Nothing},
        {"ShowErrorMessageEx", [&] { return ShowErrorMessageEx("<b>text</b>"), Returns::Nothing; }, wxART_ERROR, ok,
         wxID_OK, Returns::Nothing},
        // A box without an answer tells nothing however it was closed.
        {"ShowWarningMessage closed", warning, wxART_WARNING, ok, kCloseBox, Returns::Nothing},
        {"ShowErrorMessage closed", error, wxART_ERROR, ok, kCloseBox, Returns::Nothing},
        {"AskOkCancelOrAbort cancel", [&] { return AskOkCancelOrAbort(text), Returns::Nothing; }, wxART_QUESTION,
         okCancel, wxID_CANCEL, Returns::Abort},
        {"AskWarningOkCancel", [&] { return Answer(AskWarningOkCancel(text)); }, wxART_WARNING, okCancel, wxID_OK,
         Returns::True},
        {"AskYesNoOrAbort no", [&] { return Answer(AskYesNoOrAbort(text)); }, wxART_WARNING, yesNoCancel, wxID_NO,
         Returns::False},
        {"AskYesNoOrAbort cancel", [&] { return Answer(AskYesNoOrAbort(text)); }, wxART_WARNING, yesNoCancel,
         wxID_CANCEL, Returns::Abort},
        {"AskYesNo yes", [&] { return Answer(AskYesNo(text, false)); }, wxART_QUESTION, yesNo, wxID_YES,
         Returns::True},
        {"AskYesNo with cancel", [&] { return Answer(AskYesNo(text, true)); }, wxART_QUESTION, yesNoCancel,
         wxID_CANCEL, Returns::Abort},
    };
    for (const WrapperCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<wxString> art;
        // wxArtProvider owns the provider from Push on. It writes into art, so it has to be
        // deleted before this round's vector goes.
        auto* provider = new RecordingArtProvider(art);
        wxArtProvider::Push(provider);
        std::vector<std::pair<int, std::string>> shownButtons;
        wxWindow* parent = nullptr;
        ModalScript script({[&](wxDialog& shown) {
            parent = shown.GetParent();
            EXPECT_NE(dynamic_cast<TbqMessageDialog*>(&shown), nullptr);
            // Buttons are looked up in the order of the table, and one that is absent leaves
            // shownButtons shorter than expected, which fails the comparison below.
            for (const auto& [id, label] : c.buttons)
                if (wxWindow* button = shown.FindWindow(id))
                    shownButtons.emplace_back(id, button->GetLabel().utf8_string());
            if (c.press == kCloseBox)
                shown.Close();
            else
                ClickButton(shown, c.press);
        }});
        // Stands if the wrapper throws TvkAbort, as the assignment below is then never reached.
        // Cancelling AskOkCancelOrAbort ends this way, while cancelling AskOkCancel returns false
        // and overwrites it.
        Returns returned = Returns::Abort;
        try
        {
            returned = c.call();
        }
        catch (const TvkAbort&)
        {
        }
        // Takes the provider out of the chain and frees it. Since TvkAbort is caught above, cases
        // that abort come through here too, and the next round records into its own list.
        wxArtProvider::Delete(provider);
        EXPECT_EQ(returned, c.returns);
        EXPECT_EQ(script.Started(), 1);
        EXPECT_EQ(parent, m_Frame);
        EXPECT_EQ(art, std::vector<wxString>{c.art});
        std::vector<std::pair<int, std::string>> expected;
        for (const auto& [id, label] : c.buttons)
            expected.emplace_back(id, label);
        EXPECT_EQ(shownButtons, expected);
    }
}

TEST_F(WindowedPresenterTest, QuestionWithTheDoNotAskAgainBox)
{
    // The true marks Cancel as the button that is disabled while the box is ticked; OK keeps the
    // default and stays usable.
    const std::vector<TbqMessageButton> buttons{{wxID_OK, wxString::FromUTF8("确定")},
                                                {wxID_CANCEL, wxString::FromUTF8("取消(&C)"), true}};
    bool checked = false;
    ModalScript script({[](wxDialog& shown) {
        auto* box = dynamic_cast<wxCheckBox*>(shown.FindWindow(kMessageDialogCheckBoxId));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetLabel().utf8_string(), "不再显示");
        box->SetValue(true);
        // SetValue changes the box without sending an event, so the event of a user's click is
        // sent by hand; the dialog learns of the tick from it.
        wxCommandEvent tick(wxEVT_CHECKBOX, kMessageDialogCheckBoxId);
        tick.SetEventObject(box);
        tick.SetInt(1);
        box->GetEventHandler()->ProcessEvent(tick);
        EXPECT_FALSE(shown.FindWindow(wxID_CANCEL)->IsEnabled());
        if (HaveScreenshotTools())
            Screenshot(&shown, "question_with_do_not_ask_again_box");
        ClickButton(shown, wxID_OK);
    }});
    EXPECT_EQ(ShowMessageWithCheckBox(wxString::FromUTF8("输出文件已存在。\n\n是否无论如何都要处理?"), wxICON_QUESTION,
                                      buttons, wxString::FromUTF8("不再显示"), checked),
              wxID_OK);
    EXPECT_TRUE(checked);
    // Comes last on purpose: without the tools the picture is missing and the test is reported as
    // skipped, but the checks above have already run and their failures still count.
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
}

// Disabling keeps every top-level window from input until the matching enable.
TEST_F(WindowedPresenterTest, DisablingAndEnablingRestoresWhatWasEnabled)
{
    // Two more top-level windows, one enabled and one disabled beforehand, show that the presenter
    // acts on all of them but later restores only those it disabled itself.
    auto* other = new wxFrame(nullptr, wxID_ANY, "Other");
    other->Show();
    auto* disabled = new wxFrame(nullptr, wxID_ANY, "Disabled");
    disabled->Show();
    disabled->Disable();
    EXPECT_TRUE(EnablePresentedWindow(m_Frame, false));
    EXPECT_FALSE(m_Frame->IsEnabled());
    EXPECT_FALSE(other->IsEnabled());
    // The result is the state before the call: true for the first disabling, false for this one
    // and false for the enabling below. Disablings are not counted, so a single enable undoes
    // both.
    EXPECT_FALSE(EnablePresentedWindow(m_Frame, false)) << "already disabled";
    EXPECT_FALSE(EnablePresentedWindow(m_Frame, true));
    EXPECT_TRUE(m_Frame->IsEnabled());
    EXPECT_TRUE(other->IsEnabled());
    EXPECT_FALSE(disabled->IsEnabled());
    EXPECT_EQ(GetPresentedJobProgress(), nullptr);
    // Frames without a parent are nobody else's to free. Destroy is used instead of delete because
    // wxWidgets puts off the deletion until pending events are handled.
    other->Destroy();
    disabled->Destroy();
}
}
