// Modal dialogs in tests: real ones answered from inside their own loops, and message boxes
// answered and recorded without being shown.
#pragma once

#include <wx/string.h>
#include <wx/testing.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class wxDialog;
class wxTimer;

// While it lives, every modal dialog that starts runs the next queued action inside its loop
// (after the loop is up, so the action sees the dialog as the user would). A dialog still
// modal after the watchdog's bound fails the running test and is ended with wxID_ABORT, so a
// forgotten dialog cannot hold the test program up.
class ModalScript : public wxModalDialogHook
{
public:
    using Action = std::function<void(wxDialog& dialog)>;

    explicit ModalScript(std::deque<Action> actions = {}, int watchdogMilliseconds = 10000);
    ~ModalScript() override;

    void Add(Action action) { m_Actions.push_back(std::move(action)); }
    // How many dialogs went modal while the script lived.
    int Started() const { return m_Started; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    std::deque<Action> m_Actions;
    int m_WatchdogMilliseconds;
    int m_Started = 0;
    std::vector<std::unique_ptr<wxTimer>> m_Watchdogs;
};

// Shows the dialog modally, runs action inside its loop and returns its result.
int RunModal(wxDialog& dialog, ModalScript::Action action, int watchdogMilliseconds = 10000);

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
