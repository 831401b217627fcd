// The tone-mapping dialog's window: its creation, the rules that enable and show its controls,
// the live preview run on the worker and the commands behind its buttons.
#include "ToneMappingDialog.h"

#include "TbqFileUtilities.h"
#include "TbqMessageBoxes.h"
#include "TbqPaths.h"
#include "TbqStitchPlan.h"
#include "TbqTextFiles.h"
#include "TbqWindowControls.h"
#include "TorxDataUnit.h"
#include "TorxHelpPageRequest.h"
#include "TorxProgressJobs.h"
#include "TorxProject.h"
#include "TorxToneMapSource.h"
#include "TorxToneMapWeights.h"
#include "TorxTranslateUtf8.h"
#include "TvkBitmapScrollBox.h"
#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkToneMapper.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>

// Runs a modal tone-mapping window in one of two modes, chosen by whether a project was given. A
// changed setting reaches OnSettingsChanged, which balances the colour weights and asks the worker
// for a new preview; StartPreviewThread copies the settings into the tone mapper and starts the
// run, and OnTimer collects its result on the window's own thread. Longer work goes through RunJob
// in a progress window. The settings edited here are a working copy, and ShowToneMappingDialog
// writes them to the project only after OK.
wxDEFINE_EVENT(orxEVT_TONEMAPDIALOG_STARTUP, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(ToneMappingDialog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(ToneMappingDialog, wxDialog)
    EVT_TIMER(kToneMapTimerId, ToneMappingDialog::OnTimer)
    EVT_SIZE(ToneMappingDialog::OnSize)
    EVT_BUTTON(kToneMapLoadSourceId, ToneMappingDialog::OnLoadSource)
    EVT_BUTTON(kToneMapFitId, ToneMappingDialog::OnRefreshPreview)
    EVT_BUTTON(kToneMapGenerateId, ToneMappingDialog::OnRefreshPreview)
    EVT_BUTTON(kToneMapSaveSettingsId, ToneMappingDialog::OnSaveSettings)
    EVT_BUTTON(kToneMapLoadSettingsId, ToneMappingDialog::OnLoadSettings)
    EVT_BUTTON(kToneMapDefaultsId, ToneMappingDialog::OnDefaults)
    EVT_BUTTON(wxID_OK, ToneMappingDialog::OnOK)
    EVT_BUTTON(wxID_HELP, ToneMappingDialog::OnHelp)
    EVT_COMMAND(wxID_ANY, orxEVT_TONEMAPDIALOG_STARTUP, ToneMappingDialog::OnStartup)
wxEND_EVENT_TABLE()
// clang-format on

namespace
{
// The tone mapper reports to the run's progress object only while the run lasts.
void ProcessWithProgress(TvkToneMapper& mapper, TvkMultiLevelProgress* progress, TvkMemBitmap& destination)
{
    mapper.m_Progress = progress;
    try
    {
        mapper.Process(destination);
    }
    catch (...)
    {
        // Process may leave by an exception, and the mapper outlives the run, so the pointer must
        // not stay behind.
        mapper.m_Progress = nullptr;
        throw;
    }
    mapper.m_Progress = nullptr;
}
}

ToneMappingDialog::ToneMappingDialog() = default;

ToneMappingDialog::~ToneMappingDialog()
{
    // Stopped first, so that no tick starts another run while the dialog goes down.
    m_Timer.Stop();
    // The run reads the tone mapper and the preview source, which go below.
    m_Worker.Stop();
    // The listener goes before the links, and the links go while the child controls they are tied
    // to still exist; the base class destroys those later.
    m_Settings.RemoveListener(nullptr, &ToneMappingDialog::SettingsChanged, this);
    DeleteControlLinks(m_Links);
}

bool ToneMappingDialog::Create(wxWindow* parent, TorxDataUnit* dataUnit, TorxProject* project, wxWindowID id,
                               const wxString& title, const wxPoint& position, const wxSize& size, long style)
{
    m_DataUnit = dataUnit;
    m_Project = project;
    // Both exist before the window does, since the later steps and the accessors dereference them
    // unchecked.
    m_PreviewSource = std::make_unique<TvkMemBitmap>();
    m_ToneMapper = std::make_unique<TvkToneMapper>();
    if (!wxDialog::Create(parent, id, title, position, size, style, "dialog"))
        return false;
    CreateControls();
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    // Project mode has no file to load and no output format to choose. Image mode keeps those
    // controls and renames the closing buttons, because there OK writes a file and leaves the
    // dialog open.
    if (m_Project)
    {
        m_LoadSourceButton->Hide();
        m_FitButton->Hide();
        for (int control : {kToneMapFullCircleId, kToneMapOutputLabelId, kToneMapProjectionId})
            ShowFlexGridSizerRow(this, m_SecondGrid, false, control);
    }
    else
    {
        m_GenerateButton->Hide();
        m_OkButton->SetLabel(TranslateUtf8("应用(&A)"));
        m_CancelButton->SetLabel(TranslateUtf8("关闭(&C)"));
    }
    Fit();
    m_FormPos.Attach(this, &m_DataUnit->GetConfig(), "ToneMapper", true, true);
    m_FormPos.Restore();
    // After this the links show the record and changes reach OnSettingsChanged, so the project's
    // settings are assigned only below. The preview source is still empty then, and
    // StartPreviewThread returns without a run.
    CreateLinks();
    m_View->SetLoupeEnabled(false);
    m_View->SetMargin(0);
    m_View->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    m_ToneMapper->SetSourceBitmap(m_PreviewSource.get(), false, 1.0);
    m_ToneMapper->SetOutputGamma(kDisplayGamma);
    if (m_Project)
    {
        // Assign leaves the projection alone; the preview's filters need the project's.
        AssignWholeSettings(m_Project->hdrSettings.toneMapSettings, true);
    }
    UpdateControls();
    m_Timer.SetOwner(this, kToneMapTimerId);
    // The timer polls the worker at a one-millisecond interval. It starts last because OnTimer
    // uses the view and the gauge.
    m_Timer.Start(1);
    return true;
}

void ToneMappingDialog::UpdateControls()
{
    // Size events can arrive while Create is still building the window, before there is a gauge.
    if (!m_Gauge)
        return;
    const bool running = m_Worker.IsRunning();
    // The row is laid out again only when the gauge appears or goes, not on each call.
    if (m_Gauge->IsShown() != running)
    {
        m_BottomRow->Show(m_Gauge, running);
        m_BottomRow->Layout();
    }
    m_OkButton->Enable(m_Project || m_FullSource);
    // The size is compared with the one RefreshPreview recorded. After a preview at 600 by 400,
    // widening to 700 enables the button, and going back to 600 disables it again. The first
    // value, 0 by 0, counts as changed.
    const bool sizeChanged = GetClientSize() != m_ClientSize;
    if (m_Project)
        m_GenerateButton->Enable(sizeChanged);
    else
        m_FitButton->Enable(m_FullSource && sizeChanged);
    ShowFlexGridSizerRow(this, m_SecondGrid, !m_Project && m_Settings.values.fullCircle, kToneMapProjectionId);
}

void ToneMappingDialog::RecordClientSize()
{
    m_ClientSize = GetClientSize();
}

void ToneMappingDialog::SettingsChanged(void* dialog, const void* key)
{
    static_cast<ToneMappingDialog*>(dialog)->OnSettingsChanged(key);
}

// The key is the address of the changed field, which is how a weight is recognised. Storing the
// other two weights calls this method again; m_Normalizing makes those inner calls skip the loop,
// or each correction would set off another.
void ToneMappingDialog::OnSettingsChanged(const void* key)
{
    TorxToneMapSettings& v = m_Settings.values;
    double* const weights[] = {&v.redWeight, &v.greenWeight, &v.blueWeight};
    for (int changed = 0; changed < 3 && !m_Normalizing; ++changed)
    {
        if (key != weights[changed])
            continue;
        // Picks the two weights that did not change: for red (0) green and blue, for green (1) red
        // and blue, for blue (2) red and green.
        double* a = weights[changed == 0 ? 1 : 0];
        double* b = weights[changed == 2 ? 1 : 2];
        // Both new values are worked out before either is stored, so the second doesn't depend on
        // the first store's effects.
        double newA = *a;
        double newB = *b;
        NormalizeOtherWeights(*weights[changed], newA, newB);
        m_Normalizing = true;
        try
        {
            m_Settings.SetDouble(a, newA);
            m_Settings.SetDouble(b, newB);
        }
        catch (...)
        {
            m_Normalizing = false;
            throw;
        }
        m_Normalizing = false;
    }
    // When the worker answers false, the next run is left to OnTimer, which starts it when a tick
    // asks for it.
    if (m_Worker.OnSettingsChanged())
        StartPreviewThread();
    UpdateControls();
}

void ToneMappingDialog::StartPreviewThread()
{
    // The mapper's parameters are rewritten below, which must not happen while a run reads them.
    if (m_Worker.IsRunning() || m_PreviewSource->IsEmpty() || !m_Worker.MayStart())
        return;
    BuildToneMapperParams(m_Settings.values, *m_ToneMapper, m_PreviewSource->GetWidth(), m_PreviewSource->GetHeight());
    TvkToneMapper* mapper = m_ToneMapper.get();
    // The run gets the mapper alone and not the settings, so the controls can go on changing the
    // record meanwhile.
    m_Worker.Start([mapper](TvkMultiLevelProgress& progress, TvkMemBitmap& result) {
        ProcessWithProgress(*mapper, &progress, result);
    });
    m_Gauge->SetValue(0);
    UpdateControls();
}

// Both ways to a preview end here, the worker's through OnTimer and the direct one through
// ComputePreview. The copy kept in m_PreviewResult replaces the one before.
void ToneMappingDialog::ShowPreview(const TvkMemBitmap& result)
{
    m_View->SetBitmap(result);
    m_PreviewResult = std::make_unique<TvkMemBitmap>(result);
    m_Worker.SetHasResult();
}

void ToneMappingDialog::ComputePreview(TvkMultiLevelProgress* progress)
{
    TvkMemBitmap preview;
    BuildToneMapperParams(m_Settings.values, *m_ToneMapper, m_PreviewSource->GetWidth(), m_PreviewSource->GetHeight());
    ProcessWithProgress(*m_ToneMapper, progress, preview);
    ShowPreview(preview);
}

void ToneMappingDialog::OnTimer(wxTimerEvent&)
{
    TorxPreviewWorker::Tick tick = m_Worker.OnTimer();
    if (tick.result)
        ShowPreview(*tick.result);
    // StartPreviewThread may still decline, so the controls are updated below whether or not a run
    // began.
    if (tick.startNext)
        StartPreviewThread();
    // A collected run hides the gauge again. Otherwise only the percentage moves, and it is set
    // only when it differs, as ticks come far more often than progress.
    if (tick.collected || tick.startNext)
        UpdateControls();
    else if (tick.percent >= 0 && m_Gauge->GetValue() != tick.percent)
        m_Gauge->SetValue(tick.percent);
}

void ToneMappingDialog::RunJob(void (*job)(void* dialog, TvkMultiLevelProgress* progress, int value), int value)
{
    TorxPreviewWorker::JobScope scope(m_Worker);
    try
    {
        RunWithProgressWindow2(this, this, job, value, 1, false, false);
    }
    catch (...)
    {
        // An exception skips the UpdateControls calls that RefreshPreview and LoadSource make
        // after the job, so it is done here before the error goes on.
        UpdateControls();
        throw;
    }
}

void ToneMappingDialog::Startup()
{
    if (!m_Project)
    {
        LoadSource();
        return;
    }
    RefreshPreview();
}

void ToneMappingDialog::RefreshPreview()
{
    if (m_Project)
        RunJob(&ToneMappingDialog::GenerateHdrPreviewJob, 0);
    else
        RunJob(&ToneMappingDialog::PrepareSourceJob, 0);
    // Reached only when the job succeeded: after a failure the old size stands, and a button that
    // was enabled for a new size stays enabled.
    RecordClientSize();
    UpdateControls();
}

void ToneMappingDialog::LoadSource()
{
    const wxString previous = m_SourceFile;
    // Kept only to compare addresses: if the job throws after the full-size image was replaced,
    // the pointer differs and the new file name stays with the new image.
    const TvkMemBitmap* loaded = m_FullSource.get();
    m_SourceFile = m_DataUnit->ChooseImageFile(this, false);
    try
    {
        RunJob(&ToneMappingDialog::PrepareSourceJob, 1);
    }
    catch (...)
    {
        // A failed load keeps the previous image, and the name the saved image is offered under.
        if (m_FullSource.get() == loaded)
            m_SourceFile = previous;
        throw;
    }
    // A picture of 6000 by 3000 has the shape of a full spherical panorama, so the full-circle box
    // is ticked and projection 2, the first item of the choice, is selected. Other shapes leave
    // both settings as they were.
    if (IsHalfAsHighAsWide(m_FullSource->GetWidth(), m_FullSource->GetHeight()))
    {
        m_Settings.SetBool(&m_Settings.values.fullCircle, true);
        m_Settings.SetInt(&m_Settings.values.projection, 2);
    }
    UpdateControls();
}

void ToneMappingDialog::SaveSettings()
{
    wxString path;
    m_DataUnit->SaveHDRSettings(path);
    // Written as UTF-8, the encoding LoadSettings reads back.
    WriteTextFile(m_Settings.values.Format(), path, wxConvUTF8);
}

void ToneMappingDialog::LoadSettings()
{
    wxString path;
    m_DataUnit->LoadHDRSettings(path);
    // A malformed file throws before anything reaches the working record.
    TorxToneMapSettings read = m_Settings.values;
    read.Parse(ReadTextFile(path, wxConvUTF8));
    AssignWholeSettings(read, true);
}

void ToneMappingDialog::ApplyDefaults()
{
    // The projection stays as it is: it describes the loaded picture, which a reset of the sliders
    // doesn't change.
    AssignWholeSettings(TorxToneMapSettings(), false);
}

void ToneMappingDialog::AssignWholeSettings(const TorxToneMapSettings& settings, bool withProjection)
{
    // The earlier value is put back instead of false, so a call made while weights are being
    // normalised doesn't end that state too early. Without the flag, storing the new red would
    // shift green and blue before their own values arrived, and the record would end up with other
    // weights than were given.
    const bool normalizing = m_Normalizing;
    m_Normalizing = true;
    try
    {
        m_Settings.values.Assign(settings, m_Settings);
        if (withProjection)
            m_Settings.SetInt(&m_Settings.values.projection, settings.projection);
    }
    catch (...)
    {
        m_Normalizing = normalizing;
        throw;
    }
    m_Normalizing = normalizing;
}

void ToneMappingDialog::SaveToneMappedImage()
{
    TbqFileDialogRequest request;
    request.parent = this;
    request.title = TranslateUtf8("保存色调映射图像");
    request.filter = TranslateUtf8("TIFF 文件 (*.tif, *.tiff)|*.tiff;*.tif");
    request.folder = ExtractFilePath(m_SourceFile);
    // The source's name is offered with a new extension in the source's folder: pano.hdr becomes
    // pano.tif.
    request.fileName = ExtractFileName(ReplaceFileExtension(m_SourceFile, ".tif"));
    request.style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    TbqFileDialogAnswer answer;
    if (!PresentFileDialog(request, answer))
        throw TvkAbort();
    // Kept in a member because a job receives only the dialog and one number.
    m_OutputFile = answer.paths.front();
    RunJob(&ToneMappingDialog::SaveImageJob, 0);
}

void ToneMappingDialog::OnSize(wxSizeEvent& event)
{
    // Lets wxWidgets lay out the sizers as usual.
    event.Skip();
    UpdateControls();
}

void ToneMappingDialog::OnLoadSource(wxCommandEvent&)
{
    LoadSource();
}

void ToneMappingDialog::OnRefreshPreview(wxCommandEvent&)
{
    RefreshPreview();
}

void ToneMappingDialog::OnSaveSettings(wxCommandEvent&)
{
    SaveSettings();
}

void ToneMappingDialog::OnLoadSettings(wxCommandEvent&)
{
    LoadSettings();
}

void ToneMappingDialog::OnDefaults(wxCommandEvent&)
{
    ApplyDefaults();
}

void ToneMappingDialog::OnOK(wxCommandEvent& event)
{
    // Skipping the event hands it to wxDialog, which closes with wxID_OK. Image mode doesn't skip
    // it, and so the dialog stays open for further saves.
    if (m_Project)
        event.Skip();
    else
        SaveToneMappedImage();
}

void ToneMappingDialog::OnHelp(wxCommandEvent&)
{
    RequestHelpPage("tonemapdialog.htm");
}

void ToneMappingDialog::OnStartup(wxCommandEvent&)
{
    Startup();
}

bool ShowToneMappingDialog(wxWindow* parent, TorxDataUnit* dataUnit, TorxProject* project)
{
    ToneMappingDialog dialog;
    dialog.Create(parent, dataUnit, project, kToneMappingDialogId, TranslateUtf8("色调映射"), wxDefaultPosition,
                  wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    if (wxTheApp)
    {
        wxCommandEvent startup(orxEVT_TONEMAPDIALOG_STARTUP, 0);
        dialog.GetEventHandler()->AddPendingEvent(startup);
    }
    dialog.UpdateControls();
    const int result = dialog.ShowModal();
    // Nothing is written to the project on Cancel or in image mode. Assign leaves the project's
    // projection alone and tells whether a value changed, which becomes the result.
    const bool changed =
        project && result == wxID_OK && project->hdrSettings.toneMapSettings.Assign(dialog.GetSettings().values, *project);
    dialog.GetFormPos().Save();
    return changed;
}
