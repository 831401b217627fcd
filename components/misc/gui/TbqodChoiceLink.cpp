/*
 * Translates between the value of an int field and the selected item of a choice. UpdateControl
 * looks the value up in m_IndexOfValue, and OnSelect goes the other way through m_Values;
 * SetChoiceValues fills both together and shows the field again.
 */
#include "TbqodChoiceLink.h"

#include <wx/choice.h>

TbqodChoiceLink::TbqodChoiceLink(wxChoice* control, TbqLockableObservable* object, int* member)
    : TbqodControlLink(control, object, member)
{
    SetEnabledField(control->IsEnabled());
    control->Bind(wxEVT_CHOICE, &TbqodChoiceLink::OnSelect, this);
    WatchEnabledState();
    UpdateControl();
}

TbqodChoiceLink::~TbqodChoiceLink()
{
    GetControl()->Unbind(wxEVT_CHOICE, &TbqodChoiceLink::OnSelect, this);
}

void TbqodChoiceLink::SetChoiceValues(const std::vector<int>& values)
{
    m_Values = values;
    m_IndexOfValue.clear();
    // emplace does not overwrite: for the values 5, 7, 5 the value 5 stays with item 0, though
    // choosing item 2 also stores 5.
    for (std::size_t i = 0; i < values.size(); ++i)
        m_IndexOfValue.emplace(values[i], static_cast<int>(i));
    UpdateControl();
}

int TbqodChoiceLink::ValueOfIndex(int index) const
{
    if (index >= 0 && index < static_cast<int>(m_Values.size()))
        return m_Values[index];
    // Without a value for the item the index itself is stored, including -1 when nothing is
    // selected.
    return index;
}

void TbqodChoiceLink::UpdateControl()
{
    if (!m_Updating)
    {
        m_Updating = true;
        auto* choice = static_cast<wxChoice*>(GetControl());
        int index = -1;
        if (IsEnabledField() || ShowsWhenDisabled())
        {
            const int value = GetIntValue();
            const auto found = m_IndexOfValue.find(value);
            // A value that is not listed is tried as an index. With values 10 and 20 in a choice
            // of two items, 20 selects item 1, and 7 is out of range and clears the selection.
            index = found != m_IndexOfValue.end() ? found->second : value;
            if (index < 0 || index >= static_cast<int>(choice->GetCount()))
                index = -1;
        }
        if (index != choice->GetSelection())
            choice->SetSelection(index);
        m_Updating = false;
    }
    SyncEnabledState();
}

void TbqodChoiceLink::OnSelect(wxCommandEvent& event)
{
    if (!m_Updating && IsEnabledField())
    {
        SetIntValue(ValueOfIndex(static_cast<wxChoice*>(GetControl())->GetSelection()), false);
        AddUndoStep(false);
    }
    event.Skip();
}
