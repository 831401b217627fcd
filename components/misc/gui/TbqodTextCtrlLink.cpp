#include "TbqodTextCtrlLink.h"

#include "TbqFocusDestination.h"
#include "TbqValueLimits.h"

#include <wx/textctrl.h>
#include <wx/toplevel.h>

TbqodTextCtrlLink::TbqodTextCtrlLink(wxTextCtrl* control, TbqLockableObservable* object, int* member)
    : TbqodControlLink(control, object, member)
{
    Connect();
}

TbqodTextCtrlLink::TbqodTextCtrlLink(wxTextCtrl* control, TbqLockableObservable* object, double* member)
    : TbqodControlLink(control, object, member)
{
    Connect();
}

TbqodTextCtrlLink::TbqodTextCtrlLink(wxTextCtrl* control, TbqLockableObservable* object, wxString* member)
    : TbqodControlLink(control, object, member)
{
    Connect();
}

TbqodTextCtrlLink::TbqodTextCtrlLink(wxTextCtrl* control, TbqLockableObservable* object, TbqodStringGetter getter,
                                     TbqodStringSetter setter, void* userData, int userValue)
    : TbqodControlLink(control, object, getter, setter, userData, userValue)
{
    Connect();
}

TbqodTextCtrlLink::TbqodTextCtrlLink(wxTextCtrl* control, TbqLockableObservable* object, TbqodIntGetter getter,
                                     TbqodIntSetter setter, void* userData, int userValue)
    : TbqodControlLink(control, object, getter, setter, userData, userValue)
{
    Connect();
}

TbqodTextCtrlLink::TbqodTextCtrlLink(wxTextCtrl* control, TbqLockableObservable* object, TbqodDoubleGetter getter,
                                     TbqodDoubleSetter setter, void* userData, int userValue)
    : TbqodControlLink(control, object, getter, setter, userData, userValue)
{
    Connect();
}

TbqodTextCtrlLink::~TbqodTextCtrlLink()
{
    wxTextCtrl* text = Text();
    text->Unbind(wxEVT_TEXT, &TbqodTextCtrlLink::OnTextChanged, this);
    text->Unbind(wxEVT_KILL_FOCUS, &TbqodTextCtrlLink::OnKillFocus, this);
    text->Unbind(wxEVT_SET_FOCUS, &TbqodTextCtrlLink::OnSetFocus, this);
    text->Unbind(wxEVT_TEXT_ENTER, &TbqodTextCtrlLink::OnEnter, this);
    text->Unbind(wxEVT_CHAR, &TbqodTextCtrlLink::OnChar, this);
    HearButtonsOfWindow(false);
}

wxTextCtrl* TbqodTextCtrlLink::Text() const
{
    return static_cast<wxTextCtrl*>(GetControl());
}

void TbqodTextCtrlLink::Connect()
{
    wxTextCtrl* text = Text();
    // GTK reports Enter only for boxes with this style, and wx asserts on binding it otherwise.
    if (!text->IsMultiLine())
        text->SetWindowStyleFlag(text->GetWindowStyleFlag() | wxTE_PROCESS_ENTER);
    text->Bind(wxEVT_TEXT, &TbqodTextCtrlLink::OnTextChanged, this);
    text->Bind(wxEVT_KILL_FOCUS, &TbqodTextCtrlLink::OnKillFocus, this);
    text->Bind(wxEVT_SET_FOCUS, &TbqodTextCtrlLink::OnSetFocus, this);
    text->Bind(wxEVT_TEXT_ENTER, &TbqodTextCtrlLink::OnEnter, this);
    text->Bind(wxEVT_CHAR, &TbqodTextCtrlLink::OnChar, this);
    WatchEnabledState();
    UpdateControl();
}

void TbqodTextCtrlLink::UpdateControl()
{
    if (!m_Updating)
    {
        m_Updating = true;
        const wxString value =
            IsEnabledField() || ShowsWhenDisabled() ? FormatValue(!m_Focused) : wxString();
        wxTextCtrl* text = Text();
        if (value != text->GetValue())
        {
            // ChangeValue: SetValue would send a text event as if the user had typed.
            text->ChangeValue(value);
            text->Update();
        }
        m_Modified = false;
        // What the box shows now is where the next entry starts from.
        m_ValueBeforeEntry.reset();
        m_Updating = false;
    }
    SyncEnabledState();
}

bool TbqodTextCtrlLink::TransferFromControl(bool showMessage)
{
    if (!IsEnabledField() || m_Updating)
        return true;
    m_Updating = true;
    const bool ok = TransferText(Text()->GetValue(), showMessage);
    if (ok)
        m_Modified = false;
    m_Updating = false;
    return ok;
}

bool TbqodTextCtrlLink::FinishEntry(bool tellRefusal)
{
    const bool stored = !m_Modified || TransferFromControl(false);
    if (m_ValueBeforeEntry)
    {
        // Typing stored each valid start of the entry without a step: the history gets the
        // entry once, and nothing when the value the entry found is back.
        m_Updating = true;
        const bool changed = stored ? !Holds(*m_ValueBeforeEntry) : PutBack(*m_ValueBeforeEntry);
        m_Updating = false;
        if (stored && changed)
            AddUndoStep(true);
    }
    m_ValueBeforeEntry.reset();
    if (!stored)
    {
        // The box shows the value before the message: it loses the focus to the message box,
        // and leaving a modified box would report the same text a second time.
        UpdateControl();
        if (tellRefusal)
            ShowLinkError(GetRefusal());
    }
    return stored;
}

bool TbqodTextCtrlLink::TellRefusalOnLeavingFor(wxWindow* focus, const wxString& refusal)
{
    // Cancel and the window's close (Alt+F4 among the ways) end the dialog without its entries:
    // a refused one goes without a word, as a message box would keep the dialog from ending.
    wxWindow* window = wxGetTopLevelParent(Text());
    if (!window->IsShown() || window->IsBeingDeleted() ||
        WhereFocusWent(Text(), focus) == TbqFocusDestination::cancellingButton)
        return false;
    ShowLinkError(refusal);
    return true;
}

bool TbqodTextCtrlLink::CommitTypedText()
{
    if (!m_ValueBeforeEntry || FinishEntry(true))
        return true;
    FocusForMending(Text());
    return false;
}

void TbqodTextCtrlLink::OnTextChanged(wxCommandEvent& event)
{
    if (!m_ValueBeforeEntry)
        m_ValueBeforeEntry = HoldValue();
    m_Modified = true;
    if (m_TransferWhileTyping)
        TransferFromControl(false);
    event.Skip();
}

void TbqodTextCtrlLink::HearButtonsOfWindow(bool hear)
{
    if (m_HeardWindow)
        m_HeardWindow->Unbind(wxEVT_BUTTON, &TbqodTextCtrlLink::OnButtonOfWindow, this);
    m_HeardWindow = hear ? wxGetTopLevelParent(Text()) : nullptr;
    // Bound when the focus arrives or leaves with a refusal, after the window's own handlers,
    // and so heard before them.
    if (m_HeardWindow)
        m_HeardWindow->Bind(wxEVT_BUTTON, &TbqodTextCtrlLink::OnButtonOfWindow, this);
}

void TbqodTextCtrlLink::OnButtonOfWindow(wxCommandEvent& event)
{
    // A button worked from the keyboard (Alt with its underlined letter, or the default one)
    // runs its command with the focus left in the box: the entry ends first, as the focus
    // moving to a clicked button ends it. Ending the dialog without its entries, the button
    // takes a refused one away without a word. A refusal still waiting for the focus to settle
    // is settled first: with the focus back in the box, its entry goes on and ends here.
    if (SettleRefusal())
        return;
    auto* button = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (WhereFocusWent(Text(), button) == TbqFocusDestination::cancellingButton)
    {
        if (m_ValueBeforeEntry)
            FinishEntry(false);
        event.Skip();
    }
    else if (CommitTypedText())
        event.Skip();
}

void TbqodTextCtrlLink::OnKillFocus(wxFocusEvent& event)
{
    m_Focused = false;
    HearButtonsOfWindow(false);
    if (m_ValueBeforeEntry)
    {
        const TbqodHeldValue before = *m_ValueBeforeEntry;
        const wxString typed = Text()->GetValue();
        // The entry ends at once, taken or refused. What follows a refusal waits where the
        // window that takes the focus is not known yet: a click moves the focus first.
        if (!FinishEntry(false))
        {
            if (wxWindow* focus = event.GetWindow())
                TellRefusalOnLeavingFor(focus, GetRefusal());
            else
                AwaitFocus({before, typed, GetRefusal()});
        }
    }
    UpdateControl();
    event.Skip();
}

void TbqodTextCtrlLink::AwaitFocus(const UnsettledRefusal& refusal)
{
    m_Unsettled = refusal;
    // The press of a quick click (a tap, a busy machine) moves the focus, and its button's
    // command can come before the focus has settled: the refusal is settled before the command,
    // which does not run once the user has been told to mend the entry.
    HearButtonsOfWindow(true);
    CallAfter([this] { SettleRefusal(); });
}

void TbqodTextCtrlLink::DropUnsettledRefusal()
{
    m_Unsettled.reset();
    if (!m_Focused)
        HearButtonsOfWindow(false);
}

bool TbqodTextCtrlLink::SettleRefusal()
{
    if (!m_Unsettled)
        return false;
    const UnsettledRefusal unsettled = *m_Unsettled;
    DropUnsettledRefusal();
    wxWindow* focus = wxWindow::FindFocus();
    if (focus != Text())
        return TellRefusalOnLeavingFor(focus, unsettled.refusal);
    // The window lost the focus and got it back (another program for a moment, or the pointer
    // grabbed by a click where no window manager gives the focus): the user never left the
    // entry, which goes on as typed unless a new one has begun.
    if (m_ValueBeforeEntry)
        return false;
    Text()->ChangeValue(unsettled.typed);
    Text()->SetInsertionPointEnd();
    m_ValueBeforeEntry = unsettled.before;
    m_Modified = true;
    return false;
}

void TbqodTextCtrlLink::OnSetFocus(wxFocusEvent& event)
{
    m_Focused = true;
    HearButtonsOfWindow(true);
    if (GetCompactNumbers())
    {
        UpdateControl();
        Text()->SelectAll();
    }
    event.Skip();
}

void TbqodTextCtrlLink::OnEnter(wxCommandEvent&)
{
    FinishEntry(true);
    UpdateControl();
    Text()->SelectAll();
}

void TbqodTextCtrlLink::OnChar(wxKeyEvent& event)
{
    if (event.GetKeyCode() == 1 && event.ControlDown() && !event.ShiftDown() && !event.AltDown())
        Text()->SelectAll();
    else
        event.Skip();
}
