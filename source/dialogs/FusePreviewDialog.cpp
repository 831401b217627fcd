// The exposure-fusion preview dialog: its controls, the generation of the planes in the progress
// window, and the background fusions that follow every change of a setting.
#include "FusePreviewDialog.h"

#include "TbqConfig.h"
#include "TbqStitcherSettings.h"
#include "TorxDataUnit.h"
#include "TorxFusionProjection.h"
#include "TorxHelpPageRequest.h"
#include "TorxLensFormulas.h"
#include "TorxPreviewSize.h"
#include "TorxProgressJobs.h"
#include "TorxProject.h"
#include "TorxTranslateUtf8.h"
#include "TvkBitmapScrollBox.h"
#include "TvkMultiLevelProgress.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

// Previews the exposure fusion of a project and lets the user tune it on a working copy of the
// settings, which reaches the project only on OK. RunGeneration renders the exposure planes in a
// progress window and fuses them once; after that a changed setting only fuses the kept planes
// again through m_Worker. OnTimer polls the worker, puts finished results in the view and starts
// the next run when asked. The planes and m_Fuser are shared with the background run, so a
// generation waits for that run to end before it replaces them.
wxDEFINE_EVENT(orxEVT_FUSEDIALOG_STARTUP, wxCommandEvent);
wxIMPLEMENT_DYNAMIC_CLASS(fusepreviewdialog, wxDialog);

namespace
{
// One row feeds both halves of the setup: CreateControls builds the label, slider and text box
// from it, and CreateLinks pairs the two controls by their ids. Slider positions are whole numbers
// from 0, so a maximum of 40 with a step of 0.1 covers 0 to 4.0, and 100 with 0.01 covers 0 to
// 1.0.
struct SliderRow
{
    const char* label;
    int sliderId;
    int textId;
    int sliderMax;
    // The value per slider position.
    double step;
};

// The progress text stays while it lives, whatever the stages below report.
class HeldText
{
public:
    explicit HeldText(TvkMultiLevelProgress* progress) : m_Progress(progress) { m_Progress->LockText(); }
    // Unlocking in the destructor also covers a stage that throws. Copying is deleted because a
    // second holder would unlock the same lock twice.
    ~HeldText() { m_Progress->UnlockText(); }
    HeldText(const HeldText&) = delete;
    HeldText& operator=(const HeldText&) = delete;

private:
    TvkMultiLevelProgress* m_Progress;
};

// In the order of the settings page.
const SliderRow kSliderRows[] = {
    {"目标亮度:", kFuseBrightnessSliderId, kFuseBrightnessTextId, 100, 0.01},
    {"提升阴影:", kFuseLiftSliderId, kFuseLiftTextId, 40, 0.1},
    {"减少高光:", kFuseReduceSliderId, kFuseReduceTextId, 40, 0.1},
    {"∑:", kFuseWidthSliderId, kFuseWidthTextId, 100, 0.01},
};
}

fusepreviewdialog::fusepreviewdialog() : m_Timer(this, kFuseTimerId) {}

fusepreviewdialog::~fusepreviewdialog()
{
    // The order matters: without the timer no tick can start another fusion, and only then is the
    // worker stopped. The listener and the links go while m_Settings and the controls they refer
    // to still exist.
    m_Timer.Stop();
    m_Worker.Stop();
    m_Settings.RemoveListener(nullptr, &fusepreviewdialog::OnSettingsChanged, this);
    DeleteControlLinks(m_Links);
}

bool fusepreviewdialog::Create(wxWindow* parent, TorxDataUnit* dataUnit, wxWindowID id, const wxString& title,
                               const wxPoint& position, const wxSize& size, long style)
{
    m_DataUnit = dataUnit;
    if (!wxDialog::Create(parent, id, title, position, size, style, "dialog"))
        return false;
    CreateControls();
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    // Read once here, so a later change of the configured thread count does not reach an open
    // dialog.
    m_Fuser.m_ThreadCount = m_DataUnit->GetConfig().GetValue("NumThreads").AsInt();
    Fit();
    m_FormPos.Attach(this, &m_DataUnit->GetConfig(), "FusePreview", true, true);
    // Comes after Centre and Fit, which would otherwise override the position and size it sets.
    m_FormPos.Restore();
    CreateLinks();
    m_View->SetLoupeEnabled(false);
    m_View->SetMargin(0);
    m_View->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    TorxProject& project = m_DataUnit->GetProject();
    TorxFuseSettings projectSettings;
    {
        // The lock covers just the copy, so Assign and whatever it triggers run without holding
        // the project.
        const TbqReadLocker lock(&project);
        projectSettings = project.hdrSettings.fuseSettings;
    }
    // The links already exist, so the controls can follow the assigned values. The planes are
    // still empty, so OnSettingsChanged starts no fusion here.
    m_Settings.values.Assign(projectSettings, m_Settings);
    // Bound this late because OnSize calls UpdateControls, which uses the gauge and the button
    // without a null check.
    Bind(wxEVT_SIZE, &fusepreviewdialog::OnSize, this);
    UpdateControls();
    // Ticks every millisecond until the destructor stops it, so OnTimer has to stay cheap when
    // there is nothing to collect.
    m_Timer.Start(1);
    return true;
}

void fusepreviewdialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_View = new TvkBitmapScrollBox(this, kFuseViewId, wxDefaultPosition, wxSize(99, 92), wxBORDER_NONE);
    top->Add(m_View, 1, wxEXPAND);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    m_GenerateButton = new wxButton(this, kFuseGenerateId, TranslateUtf8("生成新的预览"));
    buttonRow->Add(m_GenerateButton, 0, wxALL, 5);
    top->Add(buttonRow, 0, wxEXPAND);

    auto* notebook = new wxNotebook(this, wxID_ANY);
    auto* page = new wxPanel(notebook, wxID_ANY);
    auto* grid = new wxFlexGridSizer(3, 4, 4);
    grid->AddGrowableCol(1);
    for (const SliderRow& row : kSliderRows)
    {
        grid->Add(new wxStaticText(page, wxID_STATIC, TranslateUtf8(row.label)), 0, wxALIGN_CENTER_VERTICAL);
        // Every slider starts at 0; the real values arrive through the links once Create assigns
        // the project's settings.
        grid->Add(new wxSlider(page, row.sliderId, 0, 0, row.sliderMax, wxDefaultPosition, wxSize(100, -1)), 1,
                  wxEXPAND);
        grid->Add(new wxTextCtrl(page, row.textId, "", wxDefaultPosition, wxSize(40, -1), wxTE_PROCESS_ENTER));
    }
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    pageSizer->Add(grid, 0, wxEXPAND | wxALL, 5);
    page->SetSizer(pageSizer);
    notebook->AddPage(page, TranslateUtf8("设置"));
    top->Add(notebook, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);

    m_BottomSizer = new wxBoxSizer(wxHORIZONTAL);
    // The range of 100 matches the percentages that OnTimer passes on from the worker.
    m_Gauge = new wxGauge(this, kFuseViewId, 100, wxDefaultPosition, wxSize(100, -1));
    m_BottomSizer->Add(m_Gauge, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Keeps the buttons at the right edge whether the gauge is shown or hidden.
    m_BottomSizer->AddStretchSpacer();
    m_BottomSizer->Add(new wxButton(this, kFuseDefaultsId, TranslateUtf8("默认(&D)")), 0, wxALL, 5);
    m_BottomSizer->Add(new wxButton(this, wxID_CANCEL, TranslateUtf8("取消(&C)")), 0, wxALL, 5);
    m_BottomSizer->Add(new wxButton(this, wxID_OK, TranslateUtf8("确定")), 0, wxALL, 5);
    m_BottomSizer->Add(new wxButton(this, wxID_HELP, TranslateUtf8("帮助")), 0, wxALL, 5);
    top->Add(m_BottomSizer, 0, wxEXPAND);

    m_StatusBar = new wxStatusBar(this, kFuseViewId, 0);
    top->Add(m_StatusBar, 0, wxEXPAND);
    SetSizer(top);

    Bind(wxEVT_TIMER, &fusepreviewdialog::OnTimer, this, kFuseTimerId);
    Bind(orxEVT_FUSEDIALOG_STARTUP, &fusepreviewdialog::OnStartup, this);
    Bind(wxEVT_BUTTON, &fusepreviewdialog::OnGeneratePreview, this, kFuseGenerateId);
    Bind(wxEVT_BUTTON, &fusepreviewdialog::OnDefaults, this, kFuseDefaultsId);
    Bind(wxEVT_BUTTON, &fusepreviewdialog::OnHelp, this, wxID_HELP);
}

// Every setting appears twice in the table, once for its slider and once for its text box, both
// pointing at the same field of m_Settings. The pairing at the end looks the controls up in
// m_Links, so the links have to be created first.
void fusepreviewdialog::CreateLinks()
{
    TorxFuseSettings& v = m_Settings.values;
    const TbqodControlTableEntry table[] = {
        {kFuseBrightnessSliderId, &v.wellExposedMean, bqodDouble},
        {kFuseBrightnessTextId, &v.wellExposedMean, bqodDouble},
        {kFuseWidthSliderId, &v.wellExposedWidth, bqodDouble},
        {kFuseWidthTextId, &v.wellExposedWidth, bqodDouble},
        {kFuseReduceSliderId, &v.darkerRange, bqodDouble},
        {kFuseReduceTextId, &v.darkerRange, bqodDouble},
        {kFuseLiftSliderId, &v.brighterRange, bqodDouble},
        {kFuseLiftTextId, &v.brighterRange, bqodDouble},
    };
    CreateControlLinks(m_Links, table, std::size(table), this, &m_Settings, nullptr);
    m_Settings.AddListener(nullptr, &fusepreviewdialog::OnSettingsChanged, this);
    // The texts take the values their sliders cover.
    for (const SliderRow& row : kSliderRows)
        PairSliderWithText(m_Links, row.sliderId, row.textId, row.step);
}

// A static function, with the dialog passed as a plain pointer. If the worker declines an
// immediate start, a fusion can still follow later through startNext in OnTimer.
void fusepreviewdialog::OnSettingsChanged(void* dialog, const void*)
{
    auto* self = static_cast<fusepreviewdialog*>(dialog);
    if (self->m_Worker.OnSettingsChanged() && !self->m_Planes.empty())
        self->StartFusionThread();
    self->UpdateControls();
}

void fusepreviewdialog::StartFusionThread()
{
    if (m_Planes.empty() || !m_Worker.MayStart())
        return;
    // The engine is configured here, before the run starts. The MayStart check above keeps this
    // from changing parameters that a running fusion is reading.
    ApplyFusionParams(m_Planes.front().GetWidth(), m_Planes.front().GetHeight());
    TvkExposureFuser* fuser = &m_Fuser;
    // The run touches only the engine and the result bitmap handed to it, never a control; OnTimer
    // shows the result later. The captured pointer stays valid because the destructor stops the
    // worker before m_Fuser is destroyed.
    m_Worker.Start([fuser](TvkMultiLevelProgress& progress, TvkMemBitmap& result) {
        result.SetPixelFormat(4, vkpf8BitInt);
        fuser->Run(&progress, result);
    });
    m_Gauge->SetValue(0);
    UpdateControls();
}

// Only the width enters the projection parameters; the height is ignored. The fusion values come
// from the dialog's working copy, so the project lock is needed just for the output settings.
void fusepreviewdialog::ApplyFusionParams(int planeWidth, int)
{
    BuildFusionParams(m_Settings.values, m_Fuser);
    TorxProject& project = m_DataUnit->GetProject();
    const TbqReadLocker lock(&project);
    m_Fuser.SetProjectionParams(FusionProjectionParams(project.outputSettings, planeWidth));
}

void fusepreviewdialog::ComputeFusion(TvkMultiLevelProgress* progress)
{
    TvkMemBitmap result;
    if (!m_Planes.empty())
    {
        ApplyFusionParams(m_Planes.front().GetWidth(), m_Planes.front().GetHeight());
        result.SetPixelFormat(4, vkpf8BitInt);
        m_Fuser.Run(progress, result);
    }
    // Without planes the bitmap is still empty, which clears the view.
    m_View->SetBitmap(result);
    m_Worker.SetHasResult();
}

void fusepreviewdialog::GeneratePreviewJob(TvkMultiLevelProgress* progress)
{
    // Taken before anything else, so that a setting changed during the job cannot start a
    // background fusion while the planes are being replaced.
    const TorxPreviewWorker::JobScope job(m_Worker);
    progress->SetText(TranslateUtf8("生成预览图像..."));
    const HeldText held(progress);
    TvkProgressLevelScope level(progress, 1);
    // Rendering takes the progress up to 80, and the fusion the rest up to 100.
    level.StepTo(80);
    m_Worker.AbortAndWait();
    TorxProject& project = m_DataUnit->GetProject();
    double aspect = 1;
    {
        const TbqReadLocker lock(&project);
        const TorxOutputSettings& output = project.outputSettings;
        aspect = PanoramaAspectRatio(output.projection, output.hfov, output.vfov, output.GetCompressionX(),
                                     output.GetCompressionY());
    }
    const wxSize size = ComputePreviewSize(m_View->GetClientSize(), aspect);
    // The preview size goes into a temporary copy, so the project keeps its own output size.
    const std::unique_ptr<TorxProject> copy = TorxProject::CreateTemporaryPreviewCopy(project, size.x, size.y, 1);
    TbqStitcherSettings settings;
    settings.bitmapCollection = &m_DataUnit->GetBitmaps();
    settings.panoramaToolsWarp.owner = this;
    settings.progress = progress;
    m_DataUnit->ConfigureStitcher(settings);
    // Rendered aside: the engine keeps reading the previous planes until the new ones are whole.
    std::vector<TvkMemBitmap> planes;
    settings.StitchProject(*copy, wxString(), false, nullptr, &planes);
    // The engine holds pointers to the planes, so it must drop the old ones before the move frees
    // them and take the new ones from their final place in m_Planes. Anything that resizes
    // m_Planes later has to repeat this. If the rendering throws, this point is not reached and
    // the old planes stay usable.
    m_Fuser.ClearImages();
    m_Planes = std::move(planes);
    for (TvkMemBitmap& plane : m_Planes)
        m_Fuser.AddImage(&plane);
    level.StepTo(100);
    progress->SetText(TranslateUtf8("准备..."));
    ComputeFusion(progress);
}

void fusepreviewdialog::GenerationJob(void* dialog, TvkMultiLevelProgress* progress, int)
{
    static_cast<fusepreviewdialog*>(dialog)->GeneratePreviewJob(progress);
}

void fusepreviewdialog::RunGeneration()
{
    try
    {
        RunWithProgressWindow2(this, this, &fusepreviewdialog::GenerationJob, 0, 1, false, false);
    }
    catch (...)
    {
        // After a failure the recorded size stays as it was, so the button still reflects the last
        // generation that succeeded.
        UpdateControls();
        throw;
    }
    m_GeneratedClientSize = GetClientSize();
    UpdateControls();
}

void fusepreviewdialog::UpdateControls()
{
    const bool running = m_Worker.IsRunning();
    // Acts only on a change, since showing or hiding the gauge needs a new layout of the bottom
    // row.
    if (m_Gauge->IsShown() != running)
    {
        m_Gauge->Show(running);
        m_BottomSizer->Layout();
    }
    // A new generation is offered only if it could differ in size. After one at 600x500 the button
    // is disabled; resizing to 640x500 enables it, and going back to 600x500 disables it again.
    m_GenerateButton->Enable(m_Planes.empty() || GetClientSize() != m_GeneratedClientSize);
}

void fusepreviewdialog::OnTimer(wxTimerEvent&)
{
    // A finished result is shown before the next run starts. The gauge moves only on ticks that
    // neither collect nor start anything; a negative percentage means there is no progress to
    // show.
    TorxPreviewWorker::Tick tick = m_Worker.OnTimer();
    if (tick.result)
        m_View->SetBitmap(*tick.result);
    if (tick.startNext)
        StartFusionThread();
    if (tick.collected || tick.startNext)
        UpdateControls();
    else if (tick.percent >= 0 && m_Gauge->GetValue() != tick.percent)
        m_Gauge->SetValue(tick.percent);
}

void fusepreviewdialog::OnStartup(wxCommandEvent&)
{
    RunGeneration();
}

void fusepreviewdialog::OnGeneratePreview(wxCommandEvent&)
{
    RunGeneration();
}

void fusepreviewdialog::OnSize(wxSizeEvent& event)
{
    // Skipping lets the default handling lay out the sizers.
    event.Skip();
    UpdateControls();
}

void fusepreviewdialog::OnDefaults(wxCommandEvent&)
{
    // Goes through Assign with m_Settings, like the initial load, so the defaults take the same
    // path as other changes. The project stays untouched until OK.
    m_Settings.values.Assign(TorxFuseSettings(), m_Settings);
}

void fusepreviewdialog::OnHelp(wxCommandEvent&)
{
    RequestHelpPage("fusedialog.htm");
}

bool ShowFusePreviewDialog(wxWindow* parent, TorxDataUnit* dataUnit)
{
    fusepreviewdialog dialog;
    dialog.Create(parent, dataUnit, kFusePreviewId, TranslateUtf8("曝光融合"), wxDefaultPosition, wxSize(400, 300),
                  wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    // Posted rather than called, so the generation runs once the modal loop handles events and the
    // dialog is on screen.
    if (wxTheApp)
        dialog.GetEventHandler()->AddPendingEvent(wxCommandEvent(orxEVT_FUSEDIALOG_STARTUP, 0));
    dialog.UpdateControls();
    bool changed = false;
    if (dialog.ShowModal() == wxID_OK)
    {
        TorxProject& project = dataUnit->GetProject();
        // The result tells whether the accepted values differed from the project's, so OK without
        // an edit returns false.
        changed = project.hdrSettings.fuseSettings.Assign(dialog.GetSettings().values, project);
    }
    dialog.SaveFormPos();
    return changed;
}
