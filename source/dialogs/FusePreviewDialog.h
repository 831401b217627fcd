// The exposure-fusion preview dialog: the project rendered once into its exposure planes,
// fused again in the background after every change of the fusion settings.
#pragma once

#include "TbqFormPos.h"
#include "TbqodControlLinkList.h"
#include "TorxFuseWorkingSettings.h"
#include "TorxPreviewWorker.h"
#include "TvkExposureFuser.h"
#include "TvkMemBitmap.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <vector>

class TorxDataUnit;
class TvkBitmapScrollBox;
class TvkMultiLevelProgress;
class wxButton;
class wxGauge;
class wxSizer;
class wxStatusBar;

// Posted by ShowFusePreviewDialog before the modal loop: the dialog makes its first preview.
wxDECLARE_EVENT(orxEVT_FUSEDIALOG_STARTUP, wxCommandEvent);

enum
{
    kFusePreviewId = 10604,
    // The view, the gauge and the status bar share it; they are found by pointer.
    kFuseViewId = 5105,
    kFuseGenerateId = 10605,
    kFuseDefaultsId = 10606,
    kFuseBrightnessSliderId = 10607,
    kFuseBrightnessTextId = 10608,
    kFuseWidthSliderId = 10612,
    kFuseWidthTextId = 10613,
    kFuseLiftSliderId = 10614,
    kFuseLiftTextId = 10615,
    kFuseReduceSliderId = 10616,
    kFuseReduceTextId = 10617,
    kFuseTimerId = 6100,
};

class fusepreviewdialog : public wxDialog
{
public:
    // For creation by class name; Create makes the window.
    fusepreviewdialog();
    // Stops a running fusion before the engine and the planes go.
    ~fusepreviewdialog() override;

    // The controls, the settings taken from the data unit's project, and the collecting timer.
    bool Create(wxWindow* parent, TorxDataUnit* dataUnit, wxWindowID id, const wxString& title,
                const wxPoint& position, const wxSize& size, long style);

    // The planes rendered at the view's size, then a first fusion; in the progress window.
    void GeneratePreviewJob(TvkMultiLevelProgress* progress);
    // The engine's parameters from the settings and the project, for planes of that size.
    void ApplyFusionParams(int planeWidth, int planeHeight);
    // Fuses on the GUI thread and shows the result; an empty view without planes.
    void ComputeFusion(TvkMultiLevelProgress* progress);
    // A background fusion with the current settings, unless one runs, a job runs or there are
    // no planes.
    void StartFusionThread();
    void UpdateControls();
    void SaveFormPos() { m_FormPos.Save(); }

    TorxFuseWorkingSettings& GetSettings() { return m_Settings; }
    TvkExposureFuser& GetFuser() { return m_Fuser; }
    std::vector<TvkMemBitmap>& GetPlanes() { return m_Planes; }
    TorxPreviewWorker& GetWorker() { return m_Worker; }
    TvkBitmapScrollBox* GetView() const { return m_View; }
    wxGauge* GetGauge() const { return m_Gauge; }
    wxStatusBar* GetStatusBar() const { return m_StatusBar; }

private:
    void CreateControls();
    void CreateLinks();
    // The generation job in the progress window, then the controls.
    void RunGeneration();
    void OnTimer(wxTimerEvent& event);
    void OnStartup(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnGeneratePreview(wxCommandEvent& event);
    void OnDefaults(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    static void OnSettingsChanged(void* dialog, const void* key);
    static void GenerationJob(void* dialog, TvkMultiLevelProgress* progress, int);

    TvkBitmapScrollBox* m_View = nullptr;
    wxButton* m_GenerateButton = nullptr;
    wxSizer* m_BottomSizer = nullptr;
    wxGauge* m_Gauge = nullptr;
    wxStatusBar* m_StatusBar = nullptr;
    TbqFormPos m_FormPos;
    TorxFuseWorkingSettings m_Settings;
    TbqodControlLinkList m_Links;
    TorxDataUnit* m_DataUnit = nullptr;
    // The dialog's client size after the last generation of the planes.
    wxSize m_GeneratedClientSize{0, 0};
    wxTimer m_Timer;
    // One per exposure level, all of one size; the engine reads them in place.
    std::vector<TvkMemBitmap> m_Planes;
    TvkExposureFuser m_Fuser;
    // Declared last, so that it goes first: its run reads the engine and the planes.
    TorxPreviewWorker m_Worker{"FusePreview"};

    wxDECLARE_DYNAMIC_CLASS(fusepreviewdialog);
};

// Runs the dialog modally on the data unit's project; OK stores the settings in the project.
// Whether that changed the project.
bool ShowFusePreviewDialog(wxWindow* parent, TorxDataUnit* dataUnit);
