// What the dialogs' window tests share: a data unit in a private configuration, a presenter
// that answers questions and file choosers from queues and records them, typing into linked
// text boxes, the help pages asked for, and the dialogs a test makes over a top frame.
#pragma once

#include "AnsweringPresenter.h"
#include "DataUnitTestSupport.h"
#include "EventPump.h"
#include "GuiTestMain.h"
#include "ModalDialogs.h"
#include "ScopedTopFrame.h"
#include "TorxHelpPageRequest.h"
#include "TorxWarnings.h"

#include <wx/textctrl.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

// File choosers answered with the queued paths (Cancel once the queue is empty) and recorded.
class ChoosingPresenter : public AnsweringPresenter
{
public:
    bool PresentFileDialog(const TbqFileDialogRequest& request, TbqFileDialogAnswer& answer) override
    {
        requests.push_back(request);
        if (choices.empty())
            return false;
        answer.paths = choices.front();
        choices.pop_front();
        return true;
    }

    std::deque<std::vector<wxString>> choices;
    std::vector<TbqFileDialogRequest> requests;
};

// Types the text into a linked text box and presses Enter; the message boxes that shows,
// recorded and answered OK.
inline std::vector<RecordedMessage> EnterText(wxWindow* control, const wxString& typed)
{
    auto* box = static_cast<wxTextCtrl*>(control);
    std::vector<RecordedMessage> shown;
    box->SetValue(typed);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, box->GetId());
    enter.SetEventObject(box);
    enter.SetString(typed);
    wxTEST_DIALOG(box->GetEventHandler()->ProcessEvent(enter), RecordMessageBox(shown, wxID_OK, true));
    return shown;
}

class DialogFixture : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_Unit = MakeDataUnit();
        m_PreviousHelp = SetHelpPageFunction(&DialogFixture::RecordHelp);
        m_PreviousWarning = SetWarningFunction(&AskWarningOkCancel);
        s_HelpPages.clear();
    }

    void TearDown() override
    {
        SetHelpPageFunction(m_PreviousHelp);
        SetWarningFunction(m_PreviousWarning);
    }

    static void RecordHelp(const wxString& page) { s_HelpPages.push_back(page.utf8_string()); }

    static inline std::vector<std::string> s_HelpPages;
    std::unique_ptr<TorxDataUnit> m_Unit;
    ChoosingPresenter m_Presenter;
    TorxHelpPageFunction m_PreviousHelp = nullptr;
    TorxWarningFunction m_PreviousWarning = nullptr;
};

// Dialogs the test makes over a top frame of its own, destroyed after it.
class MadeDialogsFixture : public DialogFixture
{
protected:
    void TearDown() override
    {
        for (wxDialog* dialog : m_Dialogs)
            dialog->Destroy();
        PumpPending();
        m_Top.reset();
        DialogFixture::TearDown();
    }

    std::optional<ScopedTopFrame> m_Top;
    std::vector<wxDialog*> m_Dialogs;
};

// One dialog shown over a top frame for each test, made by the test's Make.
template <class Dialog>
class ShownDialogFixture : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (IsSkipped())
            return;
        m_Top.emplace();
        m_Dialog = Make(m_Top->Get());
        m_Dialog->Show();
        PumpPending();
    }

    void TearDown() override
    {
        if (m_Dialog)
            m_Dialog->Destroy();
        PumpPending();
        m_Top.reset();
        DialogFixture::TearDown();
    }

    // For the tests that show the dialog themselves.
    void DestroyDialog()
    {
        m_Dialog->Destroy();
        m_Dialog = nullptr;
        PumpPending();
    }

    virtual Dialog* Make(wxWindow* parent) = 0;
    wxWindow* Control(int id) const { return m_Dialog->FindWindow(id); }

    std::optional<ScopedTopFrame> m_Top;
    Dialog* m_Dialog = nullptr;
};

inline std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}
