// The optimise command on a copy of the project with the own optimiser or the Panorama Tools
// library, the plain optimisation of the align command and the levelling by line control points.
#include "TorxDataUnit.h"

#include "TbqConfig.h"
#include "TbqMessageBoxes.h"
#include "TorxProgressJobs.h"
#include "TorxProject.h"
#include "TvkDCRawRun.h"
#include "TvkException.h"
#include "TvkPanoramaLeveler.h"
#include "TvkPositionOptimizer.h"

#include <cmath>
#include <functional>
#include <memory>

namespace
{
// Optimises image positions, either on a copy that replaces the project once the user accepts the
// result, or directly on a project handed in. In both cases the own optimiser is set up from the
// project, run, judged by its error and only then applied back. The interactive command runs it as
// a job behind a progress window and may start over from an initialised copy. Levelling by line
// control points is a separate step after the optimisation, and it keeps the anchor image's yaw.
struct TorxOptimizerJobArgs
{
    TvkPositionOptimizer* optimizer;
    bool initialize;
    double error = -1;
    const std::function<void(TvkPositionOptimizer&, bool)>* run;
};

// The argument is the TorxOptimizerJobArgs of RunOptimizerJob; the error goes back through it, as
// the job itself returns nothing.
void OptimizerJob(void*, TvkMultiLevelProgress* progress, void* argument)
{
    auto& args = *static_cast<TorxOptimizerJobArgs*>(argument);
    TvkPositionOptimizer& optimizer = *args.optimizer;
    optimizer.m_Progress = progress;
    // A run function that is set replaces both built-in runs and gets the initialize flag to
    // choose by itself.
    if (*args.run)
        (*args.run)(optimizer, args.initialize);
    else if (args.initialize)
        optimizer.OptimizeIncrementally();
    else
        optimizer.Optimize();
    args.error = optimizer.m_Error;
}

// Cancel always throws TvkAbort out of the run: a run stopped half-way is never offered as a result.
void SetUpOptimizer(TvkPositionOptimizer& optimizer, TorxProject& project, bool withLines, double tolerance,
                    int improvementCount, bool showStatus, int threads)
{
    optimizer.m_StepTolerance = tolerance;
    optimizer.m_MaxIterations = 100;
    optimizer.m_ImprovementCount = improvementCount;
    optimizer.m_ShowStatus = showStatus;
    optimizer.m_NumThreads = threads;
    // Callers hand the same withLines value to ApplyToProject after the run, so change both
    // together.
    optimizer.m_Model.SetupFromProject(project, withLines);
}

bool UsesViewpoint(TorxProject& project)
{
    TbqReadLocker lock(&project);
    for (const auto& image : project.images)
        if (image->HasViewpointCorrection() || image->optimizeViewpoint)
            return true;
    return false;
}

bool AskReinitialize(wxWindow*, bool& silence)
{
    TbqMessageDialogQuestion question;
    question.text = TranslatedText("优化器不能完成图像的对准。可能当前图像未对准引起优化器受骗:\n此情况下，重新初始化方案可能会有帮助:\n\n"
                                   "重新设定镜头设置和放置图像到初始状态，并尝试从头开始复位图像。\n\n"
                                   "是否要重新初始化方案并尝试再次优化吗?");
    question.iconStyle = wxICON_QUESTION;
    question.buttons = {{wxID_YES, TranslatedText("是(&Y)"), true}, {wxID_NO, TranslatedText("否(&N)")}};
    question.checkBoxLabel = TranslatedText("不再为这个方案询问");
    const TbqMessageDialogAnswer answer = AskMessageDialog(question);
    // Only a No with the box ticked silences the question; a ticked Yes leaves it active.
    silence = answer.id != wxID_YES && answer.ticked;
    return answer.id == wxID_YES;
}

// The incremental optimisation from the theoretical lens, levelled when a level is plausible.
void InitializeCopy(TorxDataUnit& unit, wxWindow* window, TorxProject& copy, int threads)
{
    // Without a theoretical value above 0 the run starts from the present hfov.
    if (copy.lens.theoreticalHfov > 0)
    {
        copy.lens.hfov = copy.lens.theoreticalHfov;
        copy.SyncLinkedImageValues();
    }
    TvkPositionOptimizer optimizer;
    SetUpOptimizer(optimizer, copy, false, 0.001, 3, false, threads);
    unit.RunOptimizerJob(window, optimizer, true);
    // The leveler reads the copy, so the optimised positions must be in it first.
    optimizer.m_Model.ApplyToProject(copy, false);
    TvkPanoramaLeveler leveler;
    leveler.SetupFromProject(copy, false);
    if (leveler.FindPlausibleLevel())
        leveler.ApplyToProject(copy);
}

// The own optimiser on the copy; false when the user asked to start again from scratch.
// mayAsk: the reinitialise question may be asked.
bool OptimizeCopy(TorxDataUnit& unit, wxWindow* window, TorxProject& copy, int threads, bool mayAsk,
                  bool& nothingOptimised)
{
    int lines = 0, normal = 0;
    copy.CountControlPointsByKind(lines, normal);
    int anchor = copy.FindAnchorImage();
    if (anchor < 0)
        anchor = 0;
    // Must come before the anchor's flags are read, so that the flags saved and restored below are
    // the ones this call leaves.
    copy.UpdateSimpleOptimizerVariables();
    // A negative anchor has become 0, so this catches a project with no images.
    if (!copy.IsImageIndex(anchor))
    {
        nothingOptimised = true;
        return true;
    }
    TorxImage& anchorImage = *copy.images[static_cast<size_t>(anchor)];
    const bool pitchFlag = anchorImage.optimizeP;
    const bool rollFlag = anchorImage.optimizeR;
    // With line control points the anchor's pitch and roll come from the levelling alone.
    if (lines > 0)
        anchorImage.optimizeP = anchorImage.optimizeR = false;
    // With line points alone the optimiser is skipped, but the levelling below can still run.
    nothingOptimised = normal == 0;
    if (!nothingOptimised)
    {
        TvkPositionOptimizer optimizer;
        SetUpOptimizer(optimizer, copy, lines == 0, 1e-6, 4, true, threads);
        const double error = unit.RunOptimizerJob(window, optimizer, false);
        // Written as a negation so that an error that is not a number also counts as failed. An
        // error of 12 with a plausible result passes; 25 leads to the question if it may be asked.
        // After a No the result is still applied.
        if (!(optimizer.IsResultPlausible() && error <= 20) && mayAsk && copy.defaults.optimizerAskReinitialize)
        {
            bool silence = false;
            // The anchor's flags are not restored here, because the caller drops this copy and
            // makes a new one.
            if (AskReinitialize(window, silence))
                return false;
            // The answer belongs to the project; the copy carries it too, or the assignment
            // of the result would take it back.
            TorxProject& project = unit.GetProject();
            if (silence)
            {
                project.SetBool(&project.defaults.optimizerAskReinitialize, false);
                copy.defaults.optimizerAskReinitialize = false;
            }
        }
        optimizer.m_Model.ApplyToProject(copy, lines == 0);
    }
    // Restored before the copy is handed back, or the user's project would lose its pitch and roll
    // choice for the anchor.
    anchorImage.optimizeP = pitchFlag;
    anchorImage.optimizeR = rollFlag;
    if (lines > 0 && (pitchFlag || rollFlag))
    {
        try
        {
            TorxDataUnit::LevelWithLineControlPoints(copy, anchor, pitchFlag, rollFlag, nullptr);
        }
        catch (const TvkException&)
        {
            // A failed levelling leaves the optimised positions to the results dialog.
        }
    }
    return true;
}
}

void TorxDataUnit::RunOptimizer(wxWindow* window, bool initialize)
{
    bool usePanoTools;
    {
        TbqReadLocker lock(m_Project.get());
        usePanoTools = m_Project->optimizer == 1;
    }
    // The checks work on the project itself and must precede the copy: CheckLevelingSettings may
    // switch on pitch and roll flags that the copy has to carry.
    CheckOptimizerPossible(*m_Project, usePanoTools);
    CheckLevelingSettings();
    CheckShearSettings();
    const int threads = m_Config->GetValue("NumThreads").AsInt();
    std::unique_ptr<TorxProject> copy;
    bool nothingOptimised = false;
    bool initialized = false;
    for (;;)
    {
        // Each pass copies the project afresh, so starting again does not build on the failed
        // positions.
        copy = std::make_unique<TorxProject>(false);
        *copy = *m_Project;
        const bool viewpointUsed = UsesViewpoint(*copy);
        nothingOptimised = false;
        if (initialize)
        {
            InitializeCopy(*this, window, *copy, threads);
            initialized = true;
        }
        if (usePanoTools)
        {
            const bool showScript = m_Config->GetValue("ShowScriptOptimizer").AsBool() && !copy->simpleOptimizer;
            RunPanoToolsOptimizer(*copy, showScript, window);
            break;
        }
        // The question is barred once the copy was initialised, and OptimizeCopy returns false
        // only after asking, so the loop ends by the second pass.
        if (OptimizeCopy(*this, window, *copy, threads, !initialized && !viewpointUsed, nothingOptimised))
            break;
        initialize = true;
    }
    // When nothing was optimised there is no result to show, and the copy is taken over without
    // the dialog.
    if (!nothingOptimised && !ShowOptimizerResultsDialog(window, *copy, usePanoTools))
        return;
    *m_Project = *copy;
    // Set after the assignment, which would otherwise overwrite it with the copy's value.
    m_Project->SetBool(&m_Project->hasBeenOptimized, true);
    m_UndoHandler.Add(TranslatedText("优化器"), 0, false);
}

// The arguments live on this stack frame and are read after the call, so the job must have ended
// when RunWithProgressWindow3 returns.
double TorxDataUnit::RunOptimizerJob(wxWindow* window, TvkPositionOptimizer& optimizer, bool initialize)
{
    TorxOptimizerJobArgs args{&optimizer, initialize, -1, &m_Services.runPositionOptimizer};
    RunWithProgressWindow3(window, this, &OptimizerJob, &args, 3, false, false);
    return args.error;
}

void TorxDataUnit::OptimizeProject(TvkMultiLevelProgress* progress, TorxProject& project)
{
    bool usePanoTools;
    {
        TbqReadLocker lock(&project);
        usePanoTools = project.optimizer == 1;
    }
    if (usePanoTools)
        RunPanoToolsOptimizer(project, false, nullptr);
    else
        RunOwnOptimizer(progress, project, false);
    project.SetBool(&project.hasBeenOptimized, true);
}

// Returns false and leaves the project as it was when the error is not below 60: 59.9 is applied,
// 60 is not. The incremental run leaves error at 0, so its result is applied whatever m_Error
// says.
bool TorxDataUnit::RunOwnOptimizer(TvkMultiLevelProgress* progress, TorxProject& project, bool initialize)
{
    TvkPositionOptimizer optimizer;
    SetUpOptimizer(optimizer, project, false, 1e-6, 4, false, 1);
    optimizer.m_Progress = progress;
    bool simple = false;
    {
        TbqReadLocker lock(&project);
        simple = project.simpleOptimizer;
    }
    double error = 0;
    if (initialize)
        optimizer.OptimizeIncrementally();
    else
    {
        // The simple optimiser's lens values are the system's choice, and it frees distortion
        // only where the points pin it; values the user chose are all optimised.
        if (simple)
            optimizer.OptimizeHoldingLooseDistortion();
        else
            optimizer.Optimize();
        error = optimizer.m_Error;
    }
    if (!(error < 60))
        return false;
    optimizer.m_Model.ApplyToProject(project, false);
    return true;
}

void TorxDataUnit::LevelWithLineControlPoints(TorxProject& project, int anchor, bool allowPitch, bool allowRoll,
                                              TbqUndoHandler* undoHandler)
{
    const int lines = project.CountLineControlPoints();
    if (lines <= 0)
        throw TvkException(TranslatedText("要拉平全景图，你的方案应该包含'水平线'和'垂直线'的控制点。"));
    double anchorYaw = 0;
    {
        TbqReadLocker lock(&project);
        // An anchor that is no image index becomes -1: the levelling still runs, but the yaw is
        // not put back.
        if (!project.IsImageIndex(anchor))
            anchor = -1;
        else
            anchorYaw = project.images[static_cast<size_t>(anchor)]->yaw;
    }
    TvkPanoramaLeveler leveler;
    leveler.SetupFromProject(project, true);
    leveler.m_Mode = lmLineControlPoints;
    leveler.m_OptimizePitch = allowPitch;
    // One line cannot fix both angles: it sets the pitch.
    leveler.m_OptimizeRoll = allowRoll && !(lines < 2 && allowPitch);
    leveler.Level();
    leveler.ApplyToProject(project);
    if (anchor >= 0)
    {
        TbqUpdateLocker lock(&project);
        // Taken once before the loop, since the loop also moves the anchor and a later reading
        // would give another difference.
        const double delta = anchorYaw - project.images[static_cast<size_t>(anchor)]->yaw;
        for (const auto& image : project.images)
        {
            // Wraps into -180 up to but not including 180. Yaw 170 with delta 30 gives fmod(380,
            // 360) - 180 = -160. std::fmod keeps the sign, so -170 with delta -30 gives -20 - 180
            // = -200, which the next step lifts to 160.
            double yaw = std::fmod(image->yaw + delta + 180, 360) - 180;
            if (yaw < -180)
                yaw += 360;
            image->SetDouble(&image->yaw, yaw);
        }
    }
    // OptimizeCopy passes null, as its copy has no undo history of its own to add to.
    if (undoHandler)
        undoHandler->Add(TranslatedText("拉平全景图"), 0, false);
}
