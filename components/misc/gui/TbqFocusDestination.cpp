/*
 * Sorts a focus change by tests in a fixed order: the top-level windows are compared first, then
 * the focus must be a button in a dialog, and only then does the button's id decide.
 */
#include "TbqFocusDestination.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

TbqFocusDestination WhereFocusWent(wxWindow* control, wxWindow* focus)
{
    const wxWindow* window = wxGetTopLevelParent(control);
    if (!focus || wxGetTopLevelParent(focus) != window)
        return TbqFocusDestination::awayFromWindow;
    const auto* button = dynamic_cast<const wxButton*>(focus);
    const auto* dialog = dynamic_cast<const wxDialog*>(window);
    if (!button || !dialog)
        return TbqFocusDestination::sameWindow;
    const int id = button->GetId();
    // The stock id counts even where the dialog names another one.
    if (id == wxID_OK || id == dialog->GetAffirmativeId())
        return TbqFocusDestination::acceptingButton;
    if (id == wxID_CANCEL || id == dialog->GetEscapeId())
        return TbqFocusDestination::cancellingButton;
    return TbqFocusDestination::sameWindow;
}
