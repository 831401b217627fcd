/*
 * Ticks a radio button when the int member equals the button's own value, and stores that value
 * when the user selects the button. Both directions check m_Updating, so a tick set by the link is
 * not taken for a user's choice.
 */
#include "TbqodRadioButtonLink.h"

#include <wx/radiobut.h>

TbqodRadioButtonLink::TbqodRadioButtonLink(wxRadioButton* control, TbqLockableObservable* object, int* member,
                                           int value)
    : TbqodControlLink(control, object, member), m_Value(value)
{
    control->Bind(wxEVT_RADIOBUTTON, &TbqodRadioButtonLink::OnSelect, this);
    WatchEnabledState();
    UpdateControl();
}

TbqodRadioButtonLink::~TbqodRadioButtonLink()
{
    GetControl()->Unbind(wxEVT_RADIOBUTTON, &TbqodRadioButtonLink::OnSelect, this);
}

void TbqodRadioButtonLink::UpdateControl()
{
    if (!m_Updating)
    {
        m_Updating = true;
        // Never unticks: the group does that when another button is ticked.
        if (GetIntValue() == m_Value)
            static_cast<wxRadioButton*>(GetControl())->SetValue(true);
        m_Updating = false;
    }
    SyncEnabledState();
}

void TbqodRadioButtonLink::OnSelect(wxCommandEvent& event)
{
    if (!m_Updating && static_cast<wxRadioButton*>(GetControl())->GetValue() && GetIntValue() != m_Value)
    {
        SetIntValue(m_Value, true);
        // The write may not have taken effect, so the member is read back and an undo step is
        // added only if it now holds the value.
        if (GetIntValue() == m_Value)
            AddUndoStep(false);
    }
    event.Skip();
}
