// Where the focus went when a control lost it, as far as an entry in the control cares: to
// another control of its window, to a button that ends its dialog, or away from the window.
#pragma once

class wxWindow;

enum class TbqFocusDestination
{
    sameWindow,
    acceptingButton,
    cancellingButton,
    // Nowhere, a message box, another window of the program or of another one.
    awayFromWindow
};

// focus: the window that has the focus now, or null when none of the program's has it.
TbqFocusDestination WhereFocusWent(wxWindow* control, wxWindow* focus);
