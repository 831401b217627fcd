// MainFrame's optimizer and exposure side: the Optimizer and Exposure/HDR pages' buttons and
// choices, the optimise commands of the Project menu, the show-script boxes, the project
// settings' reset, and the refreshers of the optimizer choices and the two curve graphs.
#include "MainFrame.h"

#include "FusePreviewDialog.h"
#include "PhotometricSettingsDialog.h"
#include "TbqConfig.h"
#include "TbqEmorGraph.h"
#include "TbqMessageBoxes.h"
#include "TbqUndoHandler.h"
#include "TbqVignettingGraph.h"
#include "ToneMappingDialog.h"
#include "TorxCurveFileCommands.h"
#include "TorxDataUnit.h"
#include "TorxExposureCommands.h"
#include "TorxProgressJobs.h"
#include "TorxProject.h"
#include "TorxTranslateUtf8.h"

#include <wx/choice.h>

#include <utility>

namespace
{
constexpr int kAnchorChoiceId = 10140;
constexpr int kLensLevelChoiceId = 10150;
constexpr int kVignettingGraphId = 10209;
constexpr int kResponseGraphId = 10598;
// The show-script boxes and the options that keep their states.
constexpr std::pair<int, const char*> kShowScriptBoxes[] = {
    {10152, "ShowScriptOptimizer"}, {10144, "ShowScriptPreview"}, {10185, "ShowScriptStitch"}};
// The curve buttons: load, save and the curve they work on.
struct CurveButtons
{
    // One handler serves the load buttons of both curves and another the save buttons; the event's
    // id is matched against these ids to find the row.
    int load;
    int save;
    // Supplies what differs between the curves: the functions that ask for a path and the name of
    // the undo step.
    const TorxCurveFileKind* kind;
};
const CurveButtons kCurveButtons[] = {{10439, 10440, &kVignettingCurveFile}, {10599, 10600, &kCameraCurveFile}};

// Runs inside the progress window that OptimizeExposureNow opens. The context arrives as an
// untyped pointer and must be the TorxDataUnit given there. The undo step comes last, so an
// optimisation that ends in an exception leaves no step behind.
void OptimizeExposureJob(void* context, TvkMultiLevelProgress* progress, int)
{
    auto* unit = static_cast<TorxDataUnit*>(context);
    TorxDataUnit::OptimizeExposure(unit->GetProject(), unit->GetBitmaps(), progress);
    unit->GetUndoHandler().Add(TranslateUtf8("优化曝光和色彩"), 0, false);
}

// A step that restores what is already there would make Undo seem to do nothing.
void AddStepIfChanged(TorxDataUnit& unit, bool changed, const char* step)
{
    if (changed)
        unit.GetUndoHandler().Add(TranslateUtf8(step), 0, false);
}

// Writes a project value into a choice. A missing window, or one of another class, is skipped,
// because the cast then yields null. SetSelection sends no choice event, so a refresh does not
// come back through OnAnchorImage or OnLensOptimizationLevel as if the user had chosen.
void SelectIfDifferent(wxWindow& frame, int id, int selection)
{
    auto* choice = dynamic_cast<wxChoice*>(frame.FindWindow(id));
    if (choice && choice->GetSelection() != selection)
        choice->SetSelection(selection);
}
} // namespace

// Ties the controls to their handlers by id. The handlers are bound on the frame, which works
// because command events climb from a control through its parents; the pages' controls need not be
// looked up, and a missing one does no harm here.
void MainFrame::ConnectOptimizerCommands()
{
    const std::pair<int, void (MainFrame::*)(wxCommandEvent&)> buttons[] = {
        {10134, &MainFrame::OnSimpleOptimizer},
        {10135, &MainFrame::OnAdvancedOptimizer},
        {10153, &MainFrame::OnOptimize},
        {10582, &MainFrame::OnOptimizeExposureNow},
        {10584, &MainFrame::OnExposureSettings},
        {10585, &MainFrame::OnResetAutoExposure},
        {10578, &MainFrame::OnResetWhiteBalance},
        {10206, &MainFrame::OnResetExposure},
        {10204, &MainFrame::OnToneMappingSettings},
        {10611, &MainFrame::OnFusionSettings},
        {10648, &MainFrame::OnResetProjectDefaults},
    };
    for (const auto& [id, handler] : buttons)
        Bind(wxEVT_BUTTON, handler, this, id);
    for (const CurveButtons& curve : kCurveButtons)
    {
        Bind(wxEVT_BUTTON, &MainFrame::OnLoadCurve, this, curve.load);
        Bind(wxEVT_BUTTON, &MainFrame::OnSaveCurve, this, curve.save);
    }
    // The menu command shares its handler with the page's button 10153; only the command below
    // also initialises, through RunOptimizer(true).
    Bind(wxEVT_MENU, &MainFrame::OnOptimize, this, 10034);
    Bind(wxEVT_MENU, &MainFrame::OnInitializeAndOptimize, this, 10723);
    Bind(wxEVT_CHOICE, &MainFrame::OnAnchorImage, this, kAnchorChoiceId);
    Bind(wxEVT_CHOICE, &MainFrame::OnLensOptimizationLevel, this, kLensLevelChoiceId);
    for (const auto& box : kShowScriptBoxes)
        Bind(wxEVT_CHECKBOX, &MainFrame::OnShowScript, this, box.first);

    // The routines are set before the requests below, so that each kind already has its refresher
    // when its request is served.
    m_Updates->SetRoutine(UpdateKindOptimizerChoices, [this] { RefreshOptimizerChoices(); });
    m_Updates->SetRoutine(UpdateKindVignettingGraph, [this] { RefreshVignettingGraph(); });
    m_Updates->SetRoutine(UpdateKindResponseCurveGraph, [this] { RefreshResponseCurveGraph(); });
    // The pages show the open project once the image choices have their entries.
    for (int kind : {UpdateKindOptimizerChoices, UpdateKindVignettingGraph, UpdateKindResponseCurveGraph})
        RequestUpdate(kind);
}

// Common part of the two mode buttons. SetBool reports whether the flag really changed, so
// pressing the button of the mode already in use adds no undo step, while the refresh is requested
// either way.
void MainFrame::SetSimpleOptimizer(bool simple, const char* step)
{
    TorxProject& project = m_DataUnit->GetProject();
    AddStepIfChanged(*m_DataUnit, project.SetBool(&project.simpleOptimizer, simple), step);
    RequestUpdate(UpdateKindAll);
}

void MainFrame::OnSimpleOptimizer(wxCommandEvent&)
{
    SetSimpleOptimizer(true, "简单优化");
}

void MainFrame::OnAdvancedOptimizer(wxCommandEvent&)
{
    SetSimpleOptimizer(false, "高级优化");
}

bool MainFrame::IsSimpleOptimizer()
{
    // The lock covers just this read. The caller gets a copy, which may be out of date once the
    // lock is gone.
    TorxProject& project = m_DataUnit->GetProject();
    TbqReadLocker lock(&project);
    return project.simpleOptimizer;
}

void MainFrame::OnAnchorImage(wxCommandEvent& event)
{
    // The advanced panel keeps the user's own switches.
    if (!IsSimpleOptimizer())
        return;
    // The position in the choice is used directly as the image index, so the entries must stay in
    // image order. Choosing the current anchor again does nothing; otherwise the simple
    // optimizer's variables would be set up anew for no change.
    TorxProject& project = m_DataUnit->GetProject();
    if (event.GetSelection() != project.FindAnchorImage())
        project.SetupSimpleOptimizerVariables(event.GetSelection());
}

void MainFrame::OnLensOptimizationLevel(wxCommandEvent& event)
{
    if (!IsSimpleOptimizer())
        return;
    // Here the position is the level itself, so reordering the entries would change what they set.
    // As with the anchor, only a different level is written.
    TorxProject& project = m_DataUnit->GetProject();
    if (event.GetSelection() != project.GetLensOptimizationLevel())
        project.SetLensOptimizationLevel(event.GetSelection());
}

void MainFrame::OnOptimize(wxCommandEvent&)
{
    RunOptimizer(false);
}

void MainFrame::OnInitializeAndOptimize(wxCommandEvent&)
{
    RunOptimizer(true);
}

void MainFrame::OnShowScript(wxCommandEvent& event)
{
    // The three boxes share this handler, and the event's id finds the option to write. The state
    // goes to the configuration, not the project, so there is no undo step.
    for (const auto& [id, option] : kShowScriptBoxes)
    {
        if (id == event.GetId())
            m_DataUnit->GetConfig().SetValue(option, event.IsChecked());
    }
}

// Kept apart from the button's handler so that OnExposureSettings can start the same job without
// an event.
void MainFrame::OptimizeExposureNow()
{
    RunWithProgressWindow2(this, m_DataUnit, &OptimizeExposureJob, 0, 1, false, false);
}

void MainFrame::OnOptimizeExposureNow(wxCommandEvent&)
{
    OptimizeExposureNow();
}

void MainFrame::OnExposureSettings(wxCommandEvent&)
{
    TorxProject& project = m_DataUnit->GetProject();
    // The facts are read before the dialog opens, because it takes them as arguments.
    const TorxExposureDataFacts facts = ReadExposureDataFacts(project);
    if (!ShowPhotometricSettingsDialog(this, &project, facts.exposureTimeMissing, facts.automaticWhiteBalance))
        return;
    // Recorded before the question, so the settings have a step of their own. If the optimisation
    // follows, its job adds a second one, and the first undo takes back the optimised values while
    // the settings stay.
    m_DataUnit->GetUndoHandler().Add(TranslateUtf8("曝光和色彩调整设置"), 0, false);
    // With fewer than two images there is nothing to match against each other, so the question is
    // left out.
    if (project.GetImageCount() < 2)
        return;
    if (AskOkCancel(TranslateUtf8("设置已改变。你是否愿意基于这些变化做一次新的优化?")))
        OptimizeExposureNow();
}

void MainFrame::OnResetAutoExposure(wxCommandEvent&)
{
    m_DataUnit->ResetExposure();
}

void MainFrame::OnResetWhiteBalance(wxCommandEvent&)
{
    TorxProject& project = m_DataUnit->GetProject();
    // Entries 0 and 1 are the red and blue balance. Both are set in one call with one result, so
    // changing either gives a single undo step; the exposure in entry 2 is kept.
    const bool changed = project.SetDoublePair(&project.wbExposure[0], 0.0, &project.wbExposure[1], 0.0);
    AddStepIfChanged(*m_DataUnit, changed, "重置白平衡");
}

void MainFrame::OnResetExposure(wxCommandEvent&)
{
    TorxProject& project = m_DataUnit->GetProject();
    // Only entry 2, the exposure, goes back to zero; the white balance beside it has its own
    // button.
    AddStepIfChanged(*m_DataUnit, project.SetDouble(&project.wbExposure[2], 0.0), "重置曝光");
}

void MainFrame::OnToneMappingSettings(wxCommandEvent&)
{
    TorxProject& project = m_DataUnit->GetProject();
    PrepareToneMapping(project);
    // Without its own step, the next undo would take the dialog's settings back with the
    // edit before it, and redo could not bring them again.
    AddStepIfChanged(*m_DataUnit, ShowToneMappingDialog(this, m_DataUnit, &project), "色调映射设置");
    // Done after the dialog whether or not it changed anything.
    EnableToolWindows();
}

void MainFrame::OnFusionSettings(wxCommandEvent&)
{
    AddStepIfChanged(*m_DataUnit, ShowFusePreviewDialog(this, m_DataUnit), "融合设置");
    EnableToolWindows();
}

void MainFrame::OnLoadCurve(wxCommandEvent& event)
{
    for (const CurveButtons& curve : kCurveButtons)
    {
        // The rows have distinct load ids, so at most one of them passes this test.
        if (curve.load != event.GetId())
            continue;
        // The chooser is a pointer to a member of TorxDataUnit, taken from the matching row, which
        // lets one handler ask for either kind of file.
        wxString path;
        (m_DataUnit->*curve.kind->chooseToLoad)(path);
        // The loader reports whether the project's curve changed; loading the curve already in use
        // therefore adds no step.
        const bool changed = LoadCurveFile(m_DataUnit->GetProject(), *curve.kind, path);
        AddStepIfChanged(*m_DataUnit, changed, curve.kind->loadStep);
    }
}

void MainFrame::OnSaveCurve(wxCommandEvent& event)
{
    for (const CurveButtons& curve : kCurveButtons)
    {
        if (curve.save != event.GetId())
            continue;
        // Saving leaves the project as it is, so unlike OnLoadCurve there is no undo step.
        wxString path;
        (m_DataUnit->*curve.kind->chooseToSave)(path);
        SaveCurveFile(m_DataUnit->GetProject(), *curve.kind, path);
    }
}

void MainFrame::OnResetProjectDefaults(wxCommandEvent&)
{
    TorxProject& project = m_DataUnit->GetProject();
    {
        // The block ends the update lock before the refresh is requested and the undo step
        // recorded, so neither happens while the project is held.
        TbqUpdateLocker lock(&project);
        project.defaults.Reset(&project);
    }
    RequestUpdate(UpdateKindAll);
    m_DataUnit->GetUndoHandler().Add(TranslateUtf8("重置为默认"), 0, false);
}

void MainFrame::RefreshOptimizerChoices()
{
    // Both values are read from the project, not from the controls, so the choices also follow
    // changes that did not come from them, such as an undo.
    TorxProject& project = m_DataUnit->GetProject();
    SelectIfDifferent(*this, kAnchorChoiceId, project.FindAnchorImage());
    SelectIfDifferent(*this, kLensLevelChoiceId, project.GetLensOptimizationLevel());
}

void MainFrame::RefreshVignettingGraph()
{
    auto* graph = dynamic_cast<TbqVignettingGraph*>(FindWindow(kVignettingGraphId));
    // The request can be served while the page has no such graph; then there is nothing to update.
    if (!graph)
        return;
    graph->SetCoefficients(CopyCurve(m_DataUnit->GetProject(), kVignettingCurveFile));
    // Refresh only marks the window for repainting, so the coefficients must be in place before
    // the paint event arrives.
    graph->Refresh();
}

void MainFrame::RefreshResponseCurveGraph()
{
    auto* graph = dynamic_cast<TbqEmorGraph*>(FindWindow(kResponseGraphId));
    if (!graph)
        return;
    // Same path as the vignetting graph, with the camera curve instead.
    graph->SetCoefficients(CopyCurve(m_DataUnit->GetProject(), kCameraCurveFile), true);
    graph->Refresh();
}
