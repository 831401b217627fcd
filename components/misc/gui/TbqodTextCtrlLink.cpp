#include "TbqodTextCtrlLink.h"

#include "TbqValueLimits.h"

#include <wx/textctrl.h>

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
    {
        m_Modified = false;
        AddUndoStep(true);
    }
    m_Updating = false;
    return ok;
}

bool TbqodTextCtrlLink::FinishEntry()
{
    const bool stored = TransferFromControl(false);
    if (!stored)
    {
        if (m_ValueBeforeEntry)
        {
            m_Updating = true;
            if (PutBack(*m_ValueBeforeEntry))
                AddUndoStep(true);
            m_Updating = false;
        }
        // The box shows the value before the message: it loses the focus to the message box,
        // and leaving a modified box would report the same text a second time.
        UpdateControl();
        ShowLinkError(GetRefusal());
    }
    m_ValueBeforeEntry.reset();
    return stored;
}

bool TbqodTextCtrlLink::CommitTypedText()
{
    if (!m_Modified || FinishEntry())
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

void TbqodTextCtrlLink::OnKillFocus(wxFocusEvent& event)
{
    m_Focused = false;
    if (m_Modified)
        FinishEntry();
    UpdateControl();
    event.Skip();
}

void TbqodTextCtrlLink::OnSetFocus(wxFocusEvent& event)
{
    m_Focused = true;
    if (GetCompactNumbers())
    {
        UpdateControl();
        Text()->SelectAll();
    }
    event.Skip();
}

void TbqodTextCtrlLink::OnEnter(wxCommandEvent&)
{
    FinishEntry();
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
