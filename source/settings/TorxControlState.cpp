// A child control's enabled and check state.
#include "TorxControlState.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/tglbtn.h>
#include <wx/window.h>

// Looks up one control below the window and changes its enabled state and its check state
// independently, so a caller can set either and leave the other as it is.
void SetControlState(wxWindow* window, int id, bool setEnabled, bool enabled, bool setCheck, bool checkState)
{
    wxWindow* control = window ? window->FindWindow(id) : nullptr;
    if (!control)
        return;
    if (setEnabled)
        control->Enable(enabled);
    if (!setCheck)
        return;
    // The three classes have no common base offering SetValue, so each is tried in turn.
    if (auto* box = dynamic_cast<wxCheckBox*>(control))
        box->SetValue(checkState);
    else if (auto* radio = dynamic_cast<wxRadioButton*>(control))
        radio->SetValue(checkState);
    else if (auto* toggle = dynamic_cast<wxToggleButton*>(control))
        toggle->SetValue(checkState);
}
