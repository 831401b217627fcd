// Modal dialogs in tests: real ones answered from inside their own loops, and message boxes
// answered and recorded without being shown.
#pragma once

#include "EventPump.h"

#include <wx/string.h>
#include <wx/testing.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxDialog;
class ModalWatchdog;

// While it lives, every modal dialog that starts runs the next queued action, its next step,
// inside its loop (after the loop is up, so the action sees the dialog as the user would). A
// watchdog guards each dialog against a hang, not against slowness: a dialog still modal after
// nothing happened for the watchdog's time (a dialog of the script opening, a step beginning or
// returning, a message box answered by RecordMessageBox) fails the running test, naming what
// happened last, and is ended with wxID_ABORT, so a forgotten dialog cannot hold the test
// program up.
class ModalScript : public wxModalDialogHook
{
public:
    using Action = std::function<void(wxDialog& dialog)>;

    explicit ModalScript(std::deque<Action> actions = {}, int watchdogMilliseconds = kHangMilliseconds);
    ~ModalScript() override;

    void Add(Action action) { m_Actions.push_back(std::move(action)); }
    // How many dialogs went modal while the script lived.
    int Started() const { return m_Started; }

    // A message box was answered: the watchdogs of every living script start their time again.
    static void MessageBoxAnswered(const wxString& message);

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    void RunStep(int step, wxDialog& dialog, const Action& action);
    // Something happened: the watchdogs start their time again, what names it in their failure.
    void Happened(std::string what);

    std::deque<Action> m_Actions;
    int m_WatchdogMilliseconds;
    int m_Started = 0;
    int m_Steps = 0;
    // The steps running, innermost last: a step may open a dialog that takes the next.
    std::vector<int> m_Running;
    std::string m_LastHappened;
    std::vector<std::unique_ptr<ModalWatchdog>> m_Watchdogs;
};

// Shows the dialog modally, runs action inside its loop and returns its result.
int RunModal(wxDialog& dialog, ModalScript::Action action, int watchdogMilliseconds = kHangMilliseconds);

// Clicks the button of that id as the user would: its click event, from the button itself.
void ClickButton(wxDialog& dialog, int id);

// What a message box would have shown.
struct RecordedMessage
{
    wxString message;
    wxString caption;
    long style;
    // The label of its OK button.
    wxString okLabel;
};

// An expectation for wxTEST_DIALOG: a wxMessageDialog (wxMessageBox included) or the program's
// TbqMessageDialog, recorded and answered with answer. An optional one may also not come.
class RecordMessageBox : public wxModalExpectation
{
public:
    explicit RecordMessageBox(std::vector<RecordedMessage>& into, int answer = wxID_OK, bool optional = false)
        : m_Into(&into), m_Answer(answer)
    {
        m_isOptional = optional;
    }
    int Invoke(wxDialog* dialog) const override;

protected:
    wxString GetDefaultDescription() const override { return "a message box"; }

private:
    std::vector<RecordedMessage>* m_Into;
    int m_Answer;
};
