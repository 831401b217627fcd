/*
 * Builds the links between a window's controls and an object's fields from a table, and offers
 * searches and bulk operations over the resulting list. For each row the control is looked up by
 * id, its runtime class and the row's kind pick the link type, and the limits and undo handler are
 * set before the link joins the list. The list holds plain owning pointers, so a link stays alive
 * until DeleteControlLinks runs.
 */
#include "TbqodControlLinkList.h"

#include "TbqWindowUtilities.h"
#include "TbqodCheckBoxLink.h"
#include "TbqodChoiceLink.h"
#include "TbqodSliderLink.h"
#include "TbqodTextCtrlLink.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

namespace
{
TbqodControlLink* CreateLink(wxWindow* control, const TbqodControlTableEntry& row, TbqLockableObservable* object)
{
    const int kind = row.fieldKind;
    // The field is an untyped pointer, so fieldKind must name its real type. A kind that does not
    // suit the control gives null instead of a wrong cast.
    if (auto* choice = dynamic_cast<wxChoice*>(control))
        return kind == bqodInt ? new TbqodChoiceLink(choice, object, static_cast<int*>(row.field)) : nullptr;
    if (auto* text = dynamic_cast<wxTextCtrl*>(control))
    {
        switch (kind)
        {
        case bqodInt:
            return new TbqodTextCtrlLink(text, object, static_cast<int*>(row.field));
        case bqodDouble:
            return new TbqodTextCtrlLink(text, object, static_cast<double*>(row.field));
        case bqodString:
            return new TbqodTextCtrlLink(text, object, static_cast<wxString*>(row.field));
        default:
            return nullptr;
        }
    }
    if (auto* box = dynamic_cast<wxCheckBox*>(control))
        return kind == bqodBool ? new TbqodCheckBoxLink(box, object, static_cast<bool*>(row.field)) : nullptr;
    if (auto* slider = dynamic_cast<wxSlider*>(control))
    {
        if (kind == bqodInt)
            return new TbqodSliderLink(slider, object, static_cast<int*>(row.field));
        // A double starts at scale 1, one position per unit, until PairSliderWithText sets a finer
        // step.
        if (kind == bqodDouble)
            return new TbqodSliderLink(slider, object, static_cast<double*>(row.field), 1.0);
    }
    return nullptr;
}
}

void AddControlLink(TbqodControlLinkList& list, TbqodControlLink* link)
{
    list.push_back(link);
}

TbqodControlLink* FindControlLink(const TbqodControlLinkList& list, const wxWindow* control)
{
    for (TbqodControlLink* link : list)
        if (link->GetControl() == control)
            return link;
    return nullptr;
}

TbqodControlLink* FindControlLinkById(const TbqodControlLinkList& list, int id)
{
    for (TbqodControlLink* link : list)
        if (link->GetControl()->GetId() == id)
            return link;
    return nullptr;
}

void SetCompactNumbers(TbqodControlLinkList& list, bool compact)
{
    for (TbqodControlLink* link : list)
    {
        // Updating a text link overwrites its box and forgets an entry in progress, so links that
        // already have the flag are left alone.
        if (link->GetCompactNumbers() == compact)
            continue;
        link->SetCompactNumbers(compact);
        link->UpdateControl();
    }
}

void CreateControlLinks(TbqodControlLinkList& list, const TbqodControlTableEntry* table, int count, wxWindow* parent,
                        TbqLockableObservable* object, TbqUndoHandler* undoHandler)
{
    for (int i = 0; i < count; ++i)
    {
        const TbqodControlTableEntry& row = table[i];
        wxWindow* control = FindChildWindowById(row.controlId, parent);
        TbqodControlLink* link = control ? CreateLink(control, row, object) : nullptr;
        // Rows without a control or a fitting link are skipped, so the list can be shorter than
        // the table and its indexes need not match the rows.
        if (!link)
            continue;
        if (row.hasMinimum)
            link->SetMinimum(row.minimum, row.minimumInclusive);
        if (row.hasMaximum)
            link->SetMaximum(row.maximum, row.maximumInclusive);
        if (undoHandler)
            link->SetUndoHandler(undoHandler);
        list.push_back(link);
    }
}

void PairSliderWithText(const TbqodControlLinkList& list, int sliderId, int textId, double step)
{
    // Both ids must already have links in the list, the first one a slider link.
    auto* sliderLink = static_cast<TbqodSliderLink*>(FindControlLinkById(list, sliderId));
    sliderLink->SetScale(step);
    const auto* slider = static_cast<const wxSlider*>(sliderLink->GetControl());
    TbqodControlLink* textLink = FindControlLinkById(list, textId);
    // The slider's whole-number range becomes the box's range in field units: 0 to 200 with a step
    // of 0.05 accepts 0 to 10, both ends included.
    textLink->SetMinimum(slider->GetMin() * step, true);
    textLink->SetMaximum(slider->GetMax() * step, true);
}

void DeleteControlLinks(TbqodControlLinkList& list)
{
    for (TbqodControlLink* link : list)
        delete link;
    // Swapping with an empty list leaves no dangling pointers behind, so a second call deletes
    // nothing.
    TbqodControlLinkList().swap(list);
}
