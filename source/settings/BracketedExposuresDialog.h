// The question what to do with bracketed exposures found in the project: the link mode
// (choice 10649) and the HDR method (radio buttons 10601 and 10602).
#pragma once

#include <wx/dialog.h>

class wxChoice;
class wxRadioButton;

enum
{
    kBracketedLinkModeId = 10649,
    kBracketedTrueHdrId = 10601,
    kBracketedFusionId = 10602,
};

class BracketedExposuresDialog : public wxDialog
{
public:
    // For creation by class name: no window, no controls.
    BracketedExposuresDialog() = default;
    // linkMode: 0 link, 1 no link, 2 no HDR; hdrMethod: 0 true HDR, 1 exposure fusion.
    BracketedExposuresDialog(wxWindow* parent, const wxString& text, int linkMode, int hdrMethod);

    int GetLinkMode() const;
    int GetHdrMethod() const;

private:
    wxChoice* m_LinkMode = nullptr;
    wxRadioButton* m_Fusion = nullptr;

    wxDECLARE_DYNAMIC_CLASS(BracketedExposuresDialog);
};
