// The tone-mapping dialog: the tone mapper's settings with a live preview, for a project's
// HDR panorama or for an image file saved tone-mapped as TIFF.
#pragma once

#include "TbqFormPos.h"
#include "TbqodControlLinkList.h"
#include "TorxPreviewWorker.h"
#include "TorxToneMapWorkingSettings.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <memory>

class TorxDataUnit;
class TorxProject;
class TvkBitmapScrollBox;
class TvkMemBitmap;
class TvkMultiLevelProgress;
class TvkToneMapper;
class wxBoxSizer;
class wxButton;
class wxChoice;
class wxFlexGridSizer;
class wxGauge;
class wxRadioButton;

// Posted by ShowToneMappingDialog before the modal loop: the first preview is made inside it.
wxDECLARE_EVENT(orxEVT_TONEMAPDIALOG_STARTUP, wxCommandEvent);

enum
{
    kToneMappingDialogId = 10482,
    kToneMapViewId = 10488,
    kToneMapLoadSourceId = 10498,
    kToneMapFitId = 10497,
    kToneMapGenerateId = 10546,
    kToneMapNotebookId = 10001,
    kToneMapBasicPageId = 10553,
    kToneMapAdvancedPageId = 10554,
    kToneMapCompressionSliderId = 10486,
    kToneMapCompressionTextId = 10492,
    kToneMapBrightnessSliderId = 10487,
    kToneMapBrightnessTextId = 10494,
    kToneMapRadiusSliderId = 10491,
    kToneMapRadiusTextId = 10496,
    kToneMapDynamicRadiusId = 10538,
    kToneMapSaturationSliderId = 10483,
    kToneMapSaturationTextId = 10495,
    kToneMapContrastSliderId = 10505,
    kToneMapContrastTextId = 10506,
    kToneMapOutputLabelId = 10501,
    kToneMap8BitsId = 10499,
    kToneMap16BitsId = 10500,
    kToneMapFullCircleId = 10507,
    kToneMapProjectionId = 10524,
    kToneMapWhiteSliderId = 10503,
    kToneMapWhiteTextId = 10504,
    kToneMapRedSliderId = 10547,
    kToneMapRedTextId = 10550,
    kToneMapGreenSliderId = 10548,
    kToneMapGreenTextId = 10551,
    kToneMapBlueSliderId = 10549,
    kToneMapBlueTextId = 10552,
    kToneMapGaugeId = 10490,
    kToneMapSaveSettingsId = 10545,
    kToneMapLoadSettingsId = 10544,
    kToneMapDefaultsId = 10508,
    kToneMapStatusBarId = 10489,
    kToneMapTimerId = 6100,
};

class ToneMappingDialog : public wxDialog
{
public:
    ToneMappingDialog();
    ~ToneMappingDialog() override;

    // project null: image mode, the stand-alone tool on a loaded file.
    bool Create(wxWindow* parent, TorxDataUnit* dataUnit, TorxProject* project, wxWindowID id, const wxString& title,
                const wxPoint& position, const wxSize& size, long style);

    // The commands behind the buttons and the start-up event; each may throw TvkException, or
    // TvkAbort when the user cancels, and updates the controls in every case.
    void Startup();
    void RefreshPreview();
    void LoadSource();
    void SaveSettings();
    void LoadSettings();
    void ApplyDefaults();
    // Image mode: the full-size source tone-mapped into a chosen TIFF file; the dialog stays.
    void SaveToneMappedImage();

    void UpdateControls();
    // The settings changed: normalise the weights, then abort or start a preview run.
    void OnSettingsChanged(const void* key);

    TorxToneMapWorkingSettings& GetSettings() { return m_Settings; }
    TbqFormPos& GetFormPos() { return m_FormPos; }
    TorxPreviewWorker& GetWorker() { return m_Worker; }
    TvkToneMapper& GetToneMapper() { return *m_ToneMapper; }
    // Empty until a source is prepared; the full-size source is null until an image is loaded.
    TvkMemBitmap& GetPreviewSource() { return *m_PreviewSource; }
    TvkMemBitmap* GetFullSource() { return m_FullSource.get(); }
    // The preview shown last; null before the first.
    TvkMemBitmap* GetPreviewResult() { return m_PreviewResult.get(); }
    bool IsProjectMode() const { return m_Project != nullptr; }

private:
    void CreateControls();
    void AddSliderRow(wxWindow* page, wxFlexGridSizer* grid, const char* label, int sliderId, int textId, int minimum,
                      int maximum);
    void CreateLinks();
    void StartPreviewThread();
    void ShowPreview(const TvkMemBitmap& result);
    void ComputePreview(TvkMultiLevelProgress* progress);
    // Records the client size the preview was fitted to.
    void RecordClientSize();
    // The job runs in the progress window; the controls are updated also when it throws.
    void RunJob(void (*job)(void* dialog, TvkMultiLevelProgress* progress, int value), int value);
    static void PrepareSourceJob(void* dialog, TvkMultiLevelProgress* progress, int load);
    static void GenerateHdrPreviewJob(void* dialog, TvkMultiLevelProgress* progress, int);
    static void SaveImageJob(void* dialog, TvkMultiLevelProgress* progress, int);
    void PrepareSource(TvkMultiLevelProgress* progress, bool load);
    void GenerateHdrPreview(TvkMultiLevelProgress* progress);
    void SaveImage(TvkMultiLevelProgress* progress);
    void SetPreviewSource(TvkMemBitmap& source);
    static void SettingsChanged(void* dialog, const void* key);
    // Copies a whole record into the working one (the projection too when asked): its weights
    // are taken as they stand, not normalised against each other field by field.
    void AssignWholeSettings(const TorxToneMapSettings& settings, bool withProjection);

    void OnTimer(wxTimerEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLoadSource(wxCommandEvent& event);
    void OnRefreshPreview(wxCommandEvent& event);
    void OnSaveSettings(wxCommandEvent& event);
    void OnLoadSettings(wxCommandEvent& event);
    void OnDefaults(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnStartup(wxCommandEvent& event);

    TvkBitmapScrollBox* m_View = nullptr;
    wxBoxSizer* m_ButtonRow = nullptr;
    wxButton* m_LoadSourceButton = nullptr;
    wxButton* m_FitButton = nullptr;
    wxButton* m_GenerateButton = nullptr;
    wxFlexGridSizer* m_FirstGrid = nullptr;
    wxFlexGridSizer* m_SecondGrid = nullptr;
    wxRadioButton* m_8Bits = nullptr;
    wxRadioButton* m_16Bits = nullptr;
    wxChoice* m_ProjectionChoice = nullptr;
    wxBoxSizer* m_BottomRow = nullptr;
    wxGauge* m_Gauge = nullptr;
    wxButton* m_CancelButton = nullptr;
    wxButton* m_OkButton = nullptr;
    TbqFormPos m_FormPos;
    TorxToneMapWorkingSettings m_Settings;
    TbqodControlLinkList m_Links;
    TorxDataUnit* m_DataUnit = nullptr;
    TorxProject* m_Project = nullptr;
    std::unique_ptr<TvkToneMapper> m_ToneMapper;
    std::unique_ptr<TvkMemBitmap> m_FullSource;
    std::unique_ptr<TvkMemBitmap> m_PreviewSource;
    std::unique_ptr<TvkMemBitmap> m_PreviewResult;
    // Declared after what its runs read, so that it stops first.
    TorxPreviewWorker m_Worker{"ToneMappingDialogTonemapThread"};
    wxSize m_ClientSize{0, 0};
    wxString m_SourceFile;
    wxString m_OutputFile;
    double m_SourceGamma = 1.0;
    wxTimer m_Timer;
    bool m_Normalizing = false;

    wxDECLARE_DYNAMIC_CLASS(ToneMappingDialog);
    wxDECLARE_EVENT_TABLE();
};

// project null opens the stand-alone tool. OK in project mode copies the settings into the
// project's tone-mapping settings; whether that changed the project.
bool ShowToneMappingDialog(wxWindow* parent, TorxDataUnit* dataUnit, TorxProject* project);
