// The photometric settings dialog: how exposure and colour optimisation treats each photometric
// parameter and which images take part, edited on a copy and written back on OK.
#pragma once

#include "TbqodControlLinkList.h"

#include <wx/dialog.h>

#include <memory>

class TorxProject;
class TorxSingleCheckboxGridTable;
class TvkwxImprovedGrid;
class wxChoice;
class wxStaticText;

enum
{
    kPhotometricSettingsId = 10587,
    kPhotometricImagesLabelId = 10000,
    kPhotometricExposureNoteId = 10429,
    kPhotometricWbNoteId = 10430,
    kPhotometricImageGridId = 10431,
    kPhotometricVignettingId = 10588,
    kPhotometricExposureId = 10589,
    kPhotometricWbId = 10590,
    kPhotometricFlareId = 10591,
    kPhotometricCameraCurveId = 10592,
    kPhotometricDefaultsId = 10593,
};

class photometricsettingsdialog : public wxDialog
{
public:
    // For creation by class name; Create makes the window.
    photometricsettingsdialog();
    // Detaches the grid from the copy before the copy goes.
    ~photometricsettingsdialog() override;

    // The controls over a copy of project; the two flags choose the wording of the notes.
    bool Create(wxWindow* parent, TorxProject* project, bool exposureDataMissing, bool automaticWhiteBalance);

    // Writes the copy's five modes and image flags into the project under one hold of its write
    // lock; whether any value changed.
    bool WriteBack();

    TorxProject& GetCopy() { return *m_Copy; }
    bool HasChanged() const { return m_Changed; }

private:
    void CreateControls();
    void CreateGrid();
    void UpdateNotes();
    void OnDefaults(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    static void OnCopyChanged(void* dialog, const void* key);

    TorxProject* m_Project = nullptr;
    std::unique_ptr<TorxProject> m_Copy;
    TbqodControlLinkList m_Links;
    wxChoice* m_CameraCurveChoice = nullptr;
    TvkwxImprovedGrid* m_Grid = nullptr;
    TorxSingleCheckboxGridTable* m_Table = nullptr;
    bool m_Changed = false;

    wxDECLARE_DYNAMIC_CLASS(photometricsettingsdialog);
};

// Runs the dialog modally over project: true when OK was pressed and a mode or an image's
// participation flag of the project changed.
bool ShowPhotometricSettingsDialog(wxWindow* parent, TorxProject* project, bool exposureDataMissing,
                                   bool automaticWhiteBalance);
