// The preferences dialog: one control per option of the main window and of the registered
// defaults, each labelled with its key, stored only when the dialog is accepted with every
// entry valid.
#pragma once

#include "TbqFormPos.h"

#include <wx/dialog.h>

#include <memory>
#include <vector>

class TbqConfigLinkSet;
class TorxDataUnit;
class wxCheckBox;

enum
{
    kOptionsFrameId = 10198,
    kOptionsResetWarningsId = wxID_HIGHEST + 1,
    // The option controls follow in the order of GetOptionsFrameKeys.
    kOptionsFirstControlId,
};

// The keys the dialog offers, in its order: the registered defaults, then the main window's
// options that have none.
std::vector<wxString> GetOptionsFrameKeys();

class OptionsFrame : public wxDialog
{
public:
    // For creation by class name: no window, no controls.
    OptionsFrame();
    OptionsFrame(wxWindow* parent, TorxDataUnit* dataUnit);
    ~OptionsFrame() override;

    // Stores every control's value, then, when asked, turns all warnings on again.
    void ApplySettings();

private:
    void CreateControls();
    void OnOk(wxCommandEvent& event);

    TorxDataUnit* m_DataUnit = nullptr;
    std::unique_ptr<TbqConfigLinkSet> m_Links;
    wxCheckBox* m_ResetWarnings = nullptr;
    TbqFormPos m_FormPos;

    wxDECLARE_DYNAMIC_CLASS(OptionsFrame);
};

// Runs the dialog modally; a cancelled dialog writes nothing.
void ShowOptionsFrame(TorxDataUnit* dataUnit, wxWindow* parent);
