/*
 * Shows an int value as a check mark and stores each click back through the base link as 1 or 0.
 * Both constructors end in Connect, which binds the click and shows the value for the first time.
 * UpdateControl carries data to the control and OnClick carries it to the field, with m_Updating
 * keeping the two from running into each other.
 */
#include "TbqodCheckBoxLink.h"

#include <wx/checkbox.h>

TbqodCheckBoxLink::TbqodCheckBoxLink(wxCheckBox* control, TbqLockableObservable* object, bool* member)
    : TbqodControlLink(control, object, member)
{
    Connect();
}

TbqodCheckBoxLink::TbqodCheckBoxLink(wxCheckBox* control, TbqLockableObservable* object, TbqodIntGetter getter,
                                     TbqodIntSetter setter, void* userData, int userValue)
    : TbqodControlLink(control, object, getter, setter, userData, userValue)
{
    Connect();
}

TbqodCheckBoxLink::~TbqodCheckBoxLink()
{
    GetControl()->Unbind(wxEVT_CHECKBOX, &TbqodCheckBoxLink::OnClick, this);
}

void TbqodCheckBoxLink::Connect()
{
    // Taken before the first UpdateControl, so that its SyncEnabledState finds no change and
    // queues no event.
    SetEnabledField(GetControl()->IsEnabled());
    GetControl()->Bind(wxEVT_CHECKBOX, &TbqodCheckBoxLink::OnClick, this);
    WatchEnabledState();
    UpdateControl();
}

void TbqodCheckBoxLink::UpdateControl()
{
    if (!m_Updating)
    {
        m_Updating = true;
        int value = GetIntValue();
        // A disabled box appears unchecked while the field keeps its value.
        if (!IsEnabledField() && !ShowsWhenDisabled())
            value = 0;
        static_cast<wxCheckBox*>(GetControl())->SetValue(value != 0);
        m_Updating = false;
    }
    SyncEnabledState();
}

void TbqodCheckBoxLink::OnClick(wxCommandEvent& event)
{
    if (!m_Updating && IsEnabledField())
    {
        SetIntValue(event.IsChecked() ? 1 : 0, false);
        AddUndoStep(false);
    }
    event.Skip();
}
