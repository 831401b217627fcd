/*
 * Carries one option value between its key in the store and a dialog control: the link's kind
 * decides the type stored, the control's class how it is read and shown. UpdateControl goes from
 * store to control. TransferFromControl goes back through the Get methods, which for numbers parse
 * the entry, check the limits and fall back to the last accepted value when it is refused. Leaving
 * a control validates and shows the value again without storing it; storing happens when the set
 * transfers all its links.
 */
#include "TbqConfigControlLink.h"

#include "TbqConfig.h"
#include "TbqConfigLinkSet.h"
#include "TbqNumberText.h"
#include "TbqVariant.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
// A number kind is never derived here. A text box that holds a number must be given bqclInteger or
// bqclNumber by the caller, or its content is stored as plain text without any check.
int KindOfControl(const wxWindow* control)
{
    if (dynamic_cast<const wxChoice*>(control) || dynamic_cast<const wxSlider*>(control))
        return bqclInteger;
    if (dynamic_cast<const wxCheckBox*>(control))
        return bqclCheckBox;
    if (dynamic_cast<const wxTextCtrl*>(control))
        return bqclText;
    return bqclByControl;
}

void ShowText(wxWindow* control, const wxString& text)
{
    if (auto* box = dynamic_cast<wxTextCtrl*>(control))
    {
        // ChangeValue, unlike SetValue, sends no text event, so filling the box does not look like
        // typing to the dialog's handlers.
        if (box->GetValue() != text)
            box->ChangeValue(text);
    }
    else if (auto* label = dynamic_cast<wxStaticText*>(control))
    {
        if (label->GetLabel() != text)
            label->SetLabel(text);
    }
}
}

TbqConfigControlLink::TbqConfigControlLink(wxWindow* control, const wxString& key, TbqConfigLinkSet* set, int kind)
    : m_Control(control), m_Key(key), m_Set(set), m_Kind(kind == bqclByControl ? KindOfControl(control) : kind)
{
    control->Bind(wxEVT_KILL_FOCUS, &TbqConfigControlLink::OnKillFocus, this);
    // Runs before the caller can set limits, so the stored value is shown unchecked. It also
    // becomes the previous value that a refused entry falls back to.
    UpdateControl();
}

TbqConfigControlLink::~TbqConfigControlLink()
{
    // The control must still exist here, so links have to be destroyed before the controls they
    // point to.
    m_Control->Unbind(wxEVT_KILL_FOCUS, &TbqConfigControlLink::OnKillFocus, this);
}

bool TbqConfigControlLink::IsStaticText() const
{
    return dynamic_cast<const wxStaticText*>(m_Control) != nullptr;
}

void TbqConfigControlLink::UpdateControl()
{
    const TbqVariant value = m_Set->GetConfig().GetValue(m_Key);
    switch (m_Kind)
    {
    case bqclInteger:
        SetIntValue(value.AsInt());
        break;
    case bqclNumber:
        SetDoubleValue(value.AsDouble());
        break;
    case bqclCheckBox:
        SetIntValue(value.AsBool() ? 1 : 0);
        break;
    case bqclText:
        SetTextValue(value.ToString());
        break;
    // A kind left at bqclByControl ends here: the control is not filled, and TransferFromControl
    // skips it in the same way.
    default:
        break;
    }
}

void TbqConfigControlLink::TransferFromControl(bool showMessage, bool store, bool showAgain)
{
    // A label only displays. ReadInt knows no such class and would read 0, which could then
    // overwrite the stored option.
    if (IsStaticText())
        return;
    TbqConfig& config = m_Set->GetConfig();
    switch (m_Kind)
    {
    case bqclInteger:
    {
        // After a refusal this is the last accepted value, and that is what gets stored: with 5
        // accepted before and 50 refused, 5 is written.
        const int value = GetIntValue(showMessage);
        if (store)
            config.SetValue(m_Key, TbqVariant(value));
        // Replaces a refused entry in the control with the value that counts.
        if (showAgain)
            SetIntValue(value);
        break;
    }
    case bqclNumber:
    {
        const double value = GetDoubleValue(showMessage);
        if (store)
            config.SetValue(m_Key, TbqVariant(value));
        if (showAgain)
            SetDoubleValue(value);
        break;
    }
    case bqclCheckBox:
    {
        const bool value = GetIntValue(showMessage) != 0;
        if (store)
            config.SetValue(m_Key, TbqVariant(value));
        if (showAgain)
            SetIntValue(value ? 1 : 0);
        break;
    }
    case bqclText:
    {
        const wxString value = GetTextValue(showMessage);
        if (store)
            config.SetValue(m_Key, TbqVariant(value));
        if (showAgain)
            SetTextValue(value);
        break;
    }
    default:
        break;
    }
}

void TbqConfigControlLink::SetIntValue(int value)
{
    // Kept even when a choice has no item of this index, because ReadInt returns it as long as
    // nothing is selected.
    m_IntValue = value;
    if (auto* choice = dynamic_cast<wxChoice*>(m_Control))
    {
        if (choice->GetSelection() != value)
            choice->SetSelection(value);
    }
    else if (auto* slider = dynamic_cast<wxSlider*>(m_Control))
    {
        if (slider->GetValue() != value)
            slider->SetValue(value);
    }
    else if (auto* box = dynamic_cast<wxCheckBox*>(m_Control))
    {
        if (box->GetValue() != (value != 0))
            box->SetValue(value != 0);
    }
    else
        ShowText(m_Control, IntToString(value));
}

void TbqConfigControlLink::SetDoubleValue(double value)
{
    m_DoubleValue = value;
    if (dynamic_cast<wxTextCtrl*>(m_Control))
    {
        // Text and exact number are set as a pair, so that ReadDouble can recognise an untouched
        // box by its text. Only a text box shows a number; with other controls just m_DoubleValue
        // changes.
        m_ShownNumberText = FormatGeneral(value, 9);
        m_ShownNumber = value;
        ShowText(m_Control, m_ShownNumberText);
    }
}

void TbqConfigControlLink::SetTextValue(const wxString& text)
{
    m_TextValue = text;
    if (dynamic_cast<wxTextCtrl*>(m_Control))
        ShowText(m_Control, text);
}

bool TbqConfigControlLink::Accept(bool ok, const wxString& error, bool showMessage)
{
    if (!ok && showMessage)
        ShowLinkError(error);
    return ok;
}

bool TbqConfigControlLink::ReadInt(int& value, wxString& error) const
{
    value = 0;
    bool ok = true;
    if (auto* choice = dynamic_cast<wxChoice*>(m_Control))
    {
        // A stored value that names no item leaves the choice without a selection, which is
        // no value of its own: the stored one is kept.
        if (choice->GetSelection() == wxNOT_FOUND)
        {
            // This kept value is returned without a limit check, so an untouched choice raises no
            // message.
            value = m_IntValue;
            return true;
        }
        value = choice->GetSelection();
    }
    else if (auto* slider = dynamic_cast<wxSlider*>(m_Control))
        value = slider->GetValue();
    else if (auto* box = dynamic_cast<wxCheckBox*>(m_Control))
        value = box->GetValue() ? 1 : 0;
    else if (auto* text = dynamic_cast<wxTextCtrl*>(m_Control))
        ok = ParseLinkInt(text->GetValue(), value, error);
    // A failed parse skips the limit check, so the parser's message is the one reported.
    return ok && m_Limits.Check(value, error);
}

bool TbqConfigControlLink::ReadDouble(double& value, wxString& error) const
{
    value = 0;
    bool ok = true;
    if (auto* text = dynamic_cast<wxTextCtrl*>(m_Control))
    {
        // Before any number has been shown the remembered text is empty. Without the second test
        // an empty box would match it and read as 0 instead of going to the parser.
        if (text->GetValue() == m_ShownNumberText && !m_ShownNumberText.empty())
            value = m_ShownNumber;
        else
            ok = ParseLinkDouble(text->GetValue(), value, error);
    }
    else if (dynamic_cast<wxChoice*>(m_Control) || dynamic_cast<wxSlider*>(m_Control))
    {
        int whole = 0;
        // ReadInt already applies the limits to the whole number; the check at the end repeats
        // them on the same value as a double.
        ok = ReadInt(whole, error);
        value = whole;
    }
    return ok && m_Limits.Check(value, error);
}

bool TbqConfigControlLink::IsValid(wxString& error) const
{
    if (IsStaticText())
        return true;
    switch (m_Kind)
    {
    case bqclInteger:
    case bqclCheckBox:
    {
        int value = 0;
        return ReadInt(value, error);
    }
    case bqclNumber:
    {
        double value = 0;
        return ReadDouble(value, error);
    }
    // Text has no limits to break, and a link without a kind is never transferred.
    default:
        return true;
    }
}

int TbqConfigControlLink::GetIntValue(bool showMessage)
{
    int value = 0;
    wxString error;
    // Only an accepted reading replaces the member, so the caller gets a usable value even after a
    // refusal.
    if (Accept(ReadInt(value, error), error, showMessage))
        m_IntValue = value;
    return m_IntValue;
}

double TbqConfigControlLink::GetDoubleValue(bool showMessage)
{
    double value = 0;
    wxString error;
    if (Accept(ReadDouble(value, error), error, showMessage))
        m_DoubleValue = value;
    return m_DoubleValue;
}

// Text from a text box is taken as it is. Other controls give their integer reading as text, so
// the third item of a choice becomes "2".
wxString TbqConfigControlLink::GetTextValue(bool showMessage)
{
    if (auto* text = dynamic_cast<wxTextCtrl*>(m_Control))
        m_TextValue = text->GetValue();
    else
        m_TextValue = IntToString(GetIntValue(showMessage));
    return m_TextValue;
}

void TbqConfigControlLink::OnKillFocus(wxFocusEvent& event)
{
    // Where the focus went is known only once it is there: a click on a button takes the
    // focus before the click itself arrives.
    CallAfter(&TbqConfigControlLink::CheckLeftControl);
    // Lets the control's own focus handling run as well, which native controls rely on.
    event.Skip();
}

// Called from this handler's pending events, which are dropped if the link is destroyed first.
void TbqConfigControlLink::CheckLeftControl()
{
    if (MovedToAnotherControl(wxWindow::FindFocus()))
        TransferFromControl(true, false, true);
}

bool TbqConfigControlLink::MovedToAnotherControl(wxWindow* focus) const
{
    // Back in the control, in another window (a message box among them) or nowhere: the user
    // has not left the entry for another one of this window.
    wxWindow* window = wxGetTopLevelParent(m_Control);
    if (!focus || focus == m_Control || wxGetTopLevelParent(focus) != window)
        return false;
    // The buttons that end a dialog decide themselves: OK checks every entry, Cancel none.
    const auto* button = dynamic_cast<const wxButton*>(focus);
    const auto* dialog = dynamic_cast<const wxDialog*>(window);
    // Outside a dialog, or when the focus went to something other than a button, reaching another
    // control of the window counts as leaving.
    if (!button || !dialog)
        return true;
    const int id = button->GetId();
    // A dialog can name other buttons as its affirmative and escape ones, so the two standard ids
    // alone would not cover every dialog.
    return id != wxID_OK && id != wxID_CANCEL && id != dialog->GetAffirmativeId() && id != dialog->GetEscapeId();
}
