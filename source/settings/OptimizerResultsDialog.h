// The optimiser results dialog: the measured value of the optimised project and its rating,
// accepted with OK or rejected with Cancel. The rating is the HTML text named "rating".
#pragma once

#include <wx/dialog.h>

class TorxProject;

class OptimizerResultsDialog : public wxDialog
{
public:
    // For creation by class name: no window, no controls.
    OptimizerResultsDialog() = default;
    OptimizerResultsDialog(wxWindow* parent, TorxProject& project, bool usePanoTools);

private:
    wxDECLARE_DYNAMIC_CLASS(OptimizerResultsDialog);
};
