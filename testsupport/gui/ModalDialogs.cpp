#include "ModalDialogs.h"

#include "TbqMessageDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <gtest/gtest.h>

namespace
{
class Watchdog : public wxTimer
{
public:
    explicit Watchdog(wxDialog* dialog) : m_Dialog(dialog) {}

    void Notify() override
    {
        if (!m_Dialog->IsModal())
            return;
        ADD_FAILURE() << "a modal dialog (" << m_Dialog->GetTitle().utf8_str().data() << ") was never ended";
        m_Dialog->EndModal(wxID_ABORT);
    }

    wxDialog* Dialog() const { return m_Dialog; }

private:
    wxDialog* m_Dialog;
};
}

ModalScript::ModalScript(std::deque<Action> actions, int watchdogMilliseconds)
    : m_Actions(std::move(actions)), m_WatchdogMilliseconds(watchdogMilliseconds)
{
    Register();
}

ModalScript::~ModalScript()
{
    Unregister();
}

int ModalScript::Enter(wxDialog* dialog)
{
    ++m_Started;
    auto watchdog = std::make_unique<Watchdog>(dialog);
    watchdog->StartOnce(m_WatchdogMilliseconds);
    m_Watchdogs.push_back(std::move(watchdog));
    if (!m_Actions.empty())
    {
        Action action = std::move(m_Actions.front());
        m_Actions.pop_front();
        wxTheApp->CallAfter([dialog, action] { action(*dialog); });
    }
    return wxID_NONE;
}

void ModalScript::Exit(wxDialog* dialog)
{
    std::erase_if(m_Watchdogs, [dialog](const std::unique_ptr<wxTimer>& timer) {
        return static_cast<Watchdog*>(timer.get())->Dialog() == dialog;
    });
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
    button->GetEventHandler()->ProcessEvent(click);
}

int RecordMessageBox::Invoke(wxDialog* dialog) const
{
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
    {
        m_Into->push_back({box->GetMessage(), box->GetTitle(), box->GetMessageDialogStyle(), box->GetOKLabel()});
        return m_Answer;
    }
    // The program's own box: its OK button counts as the toolkit's OK style.
    if (auto* box = dynamic_cast<TbqMessageDialog*>(dialog))
    {
        wxWindow* ok = box->FindWindow(wxID_OK);
        m_Into->push_back({box->GetMessage(), box->GetTitle(), box->GetIconStyle() | (ok ? wxOK : 0),
                           ok ? ok->GetLabel() : wxString()});
        return m_Answer;
    }
    return wxID_NONE;
}
