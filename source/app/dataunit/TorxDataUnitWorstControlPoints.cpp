// The data unit's control-point pruning and the edits of the selected control points.
#include "TorxDataUnit.h"

#include "TbqMessageBoxes.h"
#include "TorxProgressJobs.h"
#include "TorxProject.h"
#include "TorxTranslateUtf8.h"
#include "TvkControlPointPruner.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

namespace
{
// Removes the control points that an analysis singles out, and applies type, active or morph edits
// to the selected ones. The removal runs the analysis as a job in a progress window, then asks,
// deletes, records an undo step and optimizes, in that order. The property edit works under the
// project's update lock and records its undo step after releasing it. The selection holds indices
// into the project's control points, so it has to match the current list.
void ControlPointAnalysisJob(void* /*dataUnit*/, TvkMultiLevelProgress* progress, void* pruner)
{
    if (progress)
        progress->SetText(TranslateUtf8("分析控制点..."));
    static_cast<TvkControlPointPruner*>(pruner)->Run(progress);
}
}

void TorxDataUnit::RemoveWorstControlPoints(wxWindow* window)
{
    TorxProject& project = *m_Project;
    int count = 0;
    {
        TbqReadLocker read(&project);
        count = static_cast<int>(project.controlPoints.size());
    }
    if (count == 0)
        throw TvkException(TranslateUtf8("该方案不包含任何控制点"));
    std::vector<std::int32_t> removed;
    {
        // The job receives the pruner as an untyped pointer, so the object must live until the
        // progress call returns. The result is copied out before the scope ends.
        TvkControlPointPruner pruner(project);
        RunWithProgressWindow3(window, this, &ControlPointAnalysisJob, &pruner, 1, false, false);
        pruner.GetRemovedControlPoints(removed);
    }
    if (removed.empty())
    {
        ShowInfoMessage(
            TranslateUtf8("没有控制点被删除。因为方案的控制点已经太少了，又或者没有发现控制点统计错误。"));
        return;
    }
    AskOkCancelOrAbort(wxString::Format(
        TranslateUtf8("最差的 %d 个控制点(总共 %d 个控制点)将被删除。你是否继续并优化方案?"),
        static_cast<int>(removed.size()), count));
    DeleteControlPoints(std::set<int>(removed.begin(), removed.end()));
    AddUndoStep("移除最差的控制点");
    RunOptimizer(window, false);
}

void TorxDataUnit::SetSelectedControlPointsProperty(int newType, bool setActive, bool active, bool setMorph,
                                                    bool morph)
{
    TorxProject& project = *m_Project;
    const std::set<int>& selected = m_ControlPointSelection.selectedControlPoints;
    bool changed = false;
    {
        TbqUpdateLocker update(&project);
        // All indices are checked in a loop of their own, so a bad one is caught before the first
        // point is changed.
        for (int index : selected)
            TVK_ASSERT(index >= 0 && index < static_cast<int>(project.controlPoints.size()));
        for (int index : selected)
        {
            TorxControlPoint& point = *project.controlPoints[index];
            const TorxControlPoint before = point;
            // One call makes one kind of edit: a type of 0 or more outranks setActive, which
            // outranks setMorph. With newType 2 and setActive true, the active flag stays as it
            // was.
            if (newType >= 0)
            {
                point.type = newType;
                point.distance = -1.0;
            }
            else if (setActive)
                point.active = active;
            else if (setMorph)
                point.morph = morph;
            changed = changed || !(point == before);
        }
        // A request that changes nothing leaves the alignment valid and records nothing.
        if (!changed)
            return;
        project.NotifyStructureChanged(7, GetSingleSelectedControlPoint(), 0);
    }
    if (newType >= 0)
        AddUndoStep("改变控制点类型");
    else if (setActive)
        AddUndoStep("设置控制点优化");
    else
        AddUndoStep("设置控制点变体");
}

int TorxDataUnit::GetSingleSelectedControlPoint()
{
    const std::set<int>& selected = m_ControlPointSelection.selectedControlPoints;
    // Returns -1 both for an empty selection and for several points.
    return selected.size() == 1 ? *selected.begin() : -1;
}
