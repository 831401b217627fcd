/*
 * Hooks modal dialogs as they start, queues the next scripted action for the dialog's own event
 * loop and arms a timer that ends the dialog if progress stops. Enter, RunStep and
 * MessageBoxAnswered all report through Happened, which records the latest event and restarts the
 * script's timers. Living scripts stand in one shared list, so that recorded message boxes can
 * reach them and queued calls can tell whether their script still exists.
 */
#include "ModalDialogs.h"

#include "TbqMessageDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <gtest/gtest.h>

#include <algorithm>

// Ends its dialog, failing the running test, once nothing has happened for its time.
class ModalWatchdog : public wxTimer
{
public:
    ModalWatchdog(wxDialog* dialog, const std::string& lastHappened) : m_Dialog(dialog), m_LastHappened(lastHappened) {}

    void Notify() override
    {
        // A tick can find the dialog already out of its modal loop, and then there is nothing to
        // end or report.
        if (!m_Dialog->IsModal())
            return;
        ADD_FAILURE() << "a modal dialog (" << m_Dialog->GetTitle().utf8_str().data()
                      << ") was never ended: nothing happened for " << GetInterval() << " ms after " << m_LastHappened;
        m_Dialog->EndModal(wxID_ABORT);
    }

    wxDialog* Dialog() const { return m_Dialog; }

private:
    wxDialog* m_Dialog;
    // Refers to the script's own string, so the failure names the latest event and not the one at
    // creation; the script must outlive its watchdogs.
    const std::string& m_LastHappened;
};

namespace
{
std::vector<ModalScript*>& LivingScripts()
{
    static std::vector<ModalScript*> scripts;
    return scripts;
}

bool Lives(const ModalScript* script)
{
    return std::ranges::find(LivingScripts(), script) != LivingScripts().end();
}
}

ModalScript::ModalScript(std::deque<Action> actions, int watchdogMilliseconds)
    : m_Actions(std::move(actions)), m_WatchdogMilliseconds(watchdogMilliseconds)
{
    Register();
    LivingScripts().push_back(this);
}

ModalScript::~ModalScript()
{
    std::erase(LivingScripts(), this);
    Unregister();
}

void ModalScript::MessageBoxAnswered(const wxString& message)
{
    for (ModalScript* script : LivingScripts())
    {
        std::string what = "a message box (\"" + message.utf8_string() + "\") was answered";
        if (!script->m_Running.empty())
            what += " in its step " + std::to_string(script->m_Running.back());
        script->Happened(std::move(what));
    }
}

int ModalScript::Enter(wxDialog* dialog)
{
    ++m_Started;
    // Added before Happened is called below, since that call is what first starts its timer.
    m_Watchdogs.push_back(std::make_unique<ModalWatchdog>(dialog, m_LastHappened));
    if (m_Actions.empty())
    {
        // The dialog still opens, and without another hand to end it, it stays until its watchdog
        // fires.
        Happened("a dialog opened with no step left");
        return wxID_NONE;
    }
    const int step = ++m_Steps;
    Happened("a dialog opened for its step " + std::to_string(step));
    // The script may be gone when a dialog that another hand ended early lets the call through.
    wxTheApp->CallAfter([this, step, dialog, action = std::move(m_Actions.front())] {
        if (Lives(this))
            RunStep(step, *dialog, action);
    });
    // The action was moved into the queued call above, so only its empty slot goes here, and a
    // nested dialog finds the next action in front.
    m_Actions.pop_front();
    return wxID_NONE;
}

void ModalScript::Exit(wxDialog* dialog)
{
    std::erase_if(m_Watchdogs,
                  [dialog](const std::unique_ptr<ModalWatchdog>& watchdog) { return watchdog->Dialog() == dialog; });
}

void ModalScript::RunStep(int step, wxDialog& dialog, const Action& action)
{
    const std::string number = std::to_string(step);
    // If step 1 opens a dialog that runs step 2, this holds 1, 2, and a message box answered then
    // is put down to step 2.
    m_Running.push_back(step);
    Happened("its step " + number + " began");
    action(dialog);
    m_Running.pop_back();
    Happened("its step " + number + " returned");
}

void ModalScript::Happened(std::string what)
{
    m_LastHappened = std::move(what);
    // Outer dialogs get fresh time too, so progress in a nested dialog keeps them from timing out.
    for (const std::unique_ptr<ModalWatchdog>& watchdog : m_Watchdogs)
        watchdog->StartOnce(m_WatchdogMilliseconds);
}

int RunModal(wxDialog& dialog, ModalScript::Action action, int watchdogMilliseconds)
{
    ModalScript script({std::move(action)}, watchdogMilliseconds);
    return dialog.ShowModal();
}

void ClickButton(wxDialog& dialog, int id)
{
    auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(id));
    ASSERT_NE(button, nullptr) << "no button " << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    // Handled synchronously: the button's handlers have run when this returns.
    button->GetEventHandler()->ProcessEvent(click);
}

int RecordMessageBox::Invoke(wxDialog* dialog) const
{
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
    {
        m_Into->push_back({box->GetMessage(), box->GetTitle(), box->GetMessageDialogStyle(), box->GetOKLabel()});
        ModalScript::MessageBoxAnswered(box->GetMessage());
        return m_Answer;
    }
    // The program's own box: its OK button counts as the toolkit's OK style.
    if (auto* box = dynamic_cast<TbqMessageDialog*>(dialog))
    {
        wxWindow* ok = box->FindWindow(wxID_OK);
        m_Into->push_back({box->GetMessage(), box->GetTitle(), box->GetIconStyle() | (ok ? wxOK : 0),
                           ok ? ok->GetLabel() : wxString()});
        ModalScript::MessageBoxAnswered(box->GetMessage());
        return m_Answer;
    }
    // Any other dialog is not matched by this expectation, and nothing is recorded.
    return wxID_NONE;
}
