// Small edits of the current project: output size, quarter turns, project mode, straightening,
// the reset buttons of the settings pages, control-point deletion and the fill-yaw selection.
#include "TorxDataUnit.h"

#include "TorxProject.h"
#include "TorxStructureSuspension.h"
#include "TorxWarnings.h"
#include "TvkDCRawRun.h"
#include "TvkEmorResponse.h"
#include "TvkException.h"
#include "TvkPanoramaLeveler.h"

#include <algorithm>

// Runs the small editing commands of the project window on m_Project. An editing command takes the
// project's lock where it writes values itself, makes its change and then hands the undo handler a
// step, so the step follows the finished change. Commands that find nothing to do return before
// that point. FillYaw and WarnImagesHaveControlPoints change nothing in the project: they read it
// under a read lock to prepare or guard another command.
void TorxDataUnit::SetOptimumSize(double pixelCount)
{
    TbqUpdateLocker lock(m_Project.get());
    m_Project->SetOutputPixelCount(pixelCount);
    m_UndoHandler.Add(TranslatedText("设置最佳尺寸"), 0, false);
}

void TorxDataUnit::RotatePanorama(int angle)
{
    // Zero has to leave here: below, whatever is not positive counts as a turn the other way and
    // would move each image by one step.
    if (angle == 0)
        return;
    {
        TbqUpdateLocker lock(m_Project.get());
        // A positive angle turns the view clockwise, so the image needs one turn fewer.
        const int step = angle > 0 ? 3 : 1;
        // Only the sign of the angle picks the step, so the method is meant for quarter turns.
        // With angle 90 the step is 3: rotation 0 becomes 3, and rotation 1 becomes 4 % 4 = 0.
        // With -90 the step is 1 and 3 wraps to 0. Values outside 0 to 3 stay as they are.
        for (const auto& image : m_Project->images)
            if (image->rotation >= 0 && image->rotation < 4)
                image->SetInt(&image->rotation, (image->rotation + step) % 4);
        m_Project->RotateAllImages(0, 0, angle);
    }
    m_UndoHandler.Add(TranslatedText("旋转"), 0, false);
}

void TorxDataUnit::SetAdvancedMode(bool advanced)
{
    // The project stores the opposite flag, hence the negation. When SetBool returns false, no
    // undo step is added.
    if (!m_Project->SetBool(&m_Project->simpleProject, !advanced))
        return;
    m_UndoHandler.Add(TranslatedText(advanced ? "高级" : "简单"), 0, false);
}

bool TorxDataUnit::StraightenPanorama(bool showError)
{
    TvkPanoramaLeveler leveler;
    leveler.SetupFromProject(*m_Project, false);
    // Without a plausible level ApplyToProject is never reached and no undo step is added;
    // showError only decides between an exception and a false result.
    if (!leveler.FindPlausibleLevel())
    {
        if (showError)
            throw TvkException(TranslatedText("未能拉直全景图。请在全景图编辑器里手动对准全景图。"));
        return false;
    }
    leveler.ApplyToProject(*m_Project);
    m_UndoHandler.Add(TranslatedText("拉直全景图"), 0, false);
    return true;
}

void TorxDataUnit::RestoreDefaultLensSettings()
{
    TorxProject& project = *m_Project;
    WithStructureNotificationsSuspended(project, [&] {
        // The lock lives inside the lambda, so it is released when the body ends, before the undo
        // step is added.
        TbqUpdateLocker lock(&project);
        for (double* value : {&project.lens.a, &project.lens.b, &project.lens.c, &project.shift.first,
                              &project.shift.second, &project.shear.first, &project.shear.second})
            project.SetDoubleUnlocked(value, 0);
        // The own-value flags go off before SyncLinkedImageValues, so the sync meets no image that
        // still claims its own lens, shift or shear.
        for (const auto& image : project.images)
            for (bool* own : {&image->ownLens, &image->ownShift, &image->ownShear})
                image->SetBool(own, false);
        project.SyncLinkedImageValues();
    });
    m_UndoHandler.Add(TranslatedText("还原默认值"), 0, false);
}

void TorxDataUnit::RestoreDefaultStitchSettings()
{
    TorxProject& project = *m_Project;
    TorxOutputSettings& output = project.outputSettings;
    TbqUpdateLocker lock(&project);
    project.SetIntUnlocked(&project.stitcher, 0);
    project.SetIntUnlocked(&project.blender, 0);
    project.SetIntUnlocked(&output.jpegParams.quality, 100);
    project.SetBool(&output.jpegParams.progressive, false);
    project.FixOutputFileExtension();
    project.SetDoubleUnlocked(&output.gamma, 1.0);
    project.SetIntUnlocked(&output.panoramaToolsInterpolator, 0);
    project.SetBool(&output.fastTransform, true);
    project.SetIntUnlocked(&output.interpolator, 3);
    // Images the user had left out of the stitch or the preview come back in as well.
    for (const auto& image : project.images)
    {
        image->SetBool(&image->includeInStitch, true);
        image->SetBool(&image->includeInPreview, true);
    }
}

void TorxDataUnit::ResetExposure()
{
    TorxProject& project = *m_Project;
    {
        TbqUpdateLocker lock(&project);
        for (const auto& image : project.images)
            for (double& value : image->exposureParams)
                image->SetDouble(&value, 0);
        project.SetCoefficients(&project.vignettingParams, {});
        std::vector<double> curve;
        // OptimizeExposure fills its default response with the same call and the same 5
        // coefficients, so both start from one curve.
        SetDefaultEmorCoefficients(curve, 5);
        project.SetCoefficients(&project.cameraCurveParams, curve);
        // Keeping the camera curve would keep nothing once it is reset.
        if (project.pmOptCameraCurveMode == 2)
            project.SetIntUnlocked(&project.pmOptCameraCurveMode, 0);
    }
    m_UndoHandler.Add(TranslatedText("重置曝光和色彩校正"), 0, false);
}

void TorxDataUnit::DeleteAllControlPoints()
{
    TorxProject& project = *m_Project;
    {
        TbqUpdateLocker lock(&project);
        WithStructureNotificationsSuspended(project, [&] {
            // The selection holds control-point numbers, so it is emptied before the points they
            // refer to are removed.
            ClearControlPointSelectionQuiet();
            project.RemoveAllControlPoints();
        });
    }
    m_UndoHandler.Add(TranslatedText("删除全部控制点"), 0, false);
}

void TorxDataUnit::DeleteSelectedControlPoints()
{
    // A copy, not a reference: the set being deleted stays the same even if the selection changes
    // during the deletion.
    const std::set<int> selected = m_ControlPointSelection.selectedControlPoints;
    DeleteControlPoints(selected);
    m_UndoHandler.Add(TranslatedText("删除控制点"), 0, false);
}

// Reduces the list to the first image of each linked run. With images 2 and 3 linked to their
// predecessors, {1, 2, 4} becomes {1, 4}: image 1 marks 2 and 3 as reached. Runs are followed
// forwards only, so the order matters: {2, 1} keeps both. Repeats and indices out of range are
// dropped.
void TorxDataUnit::FillYaw(std::vector<int>& indices)
{
    TbqReadLocker lock(m_Project.get());
    const int count = m_Project->GetImageCount();
    std::vector<bool> reached(static_cast<size_t>(count), false);
    std::vector<int> firsts;
    for (int index : indices)
    {
        if (index < 0 || index >= count)
            continue;
        if (!reached[static_cast<size_t>(index)])
            firsts.push_back(index);
        reached[static_cast<size_t>(index)] = true;
        for (int next = index + 1; next < count && m_Project->images[static_cast<size_t>(next)]->linkToPrevious; ++next)
            reached[static_cast<size_t>(next)] = true;
    }
    indices = firsts;
}

void TorxDataUnit::WarnImagesHaveControlPoints(const std::vector<int>& indices)
{
    if (indices.empty())
        return;
    // Declared outside the block so that the read lock is gone before the question is shown; the
    // project is not locked while the user thinks.
    bool anyPoint;
    {
        TbqReadLocker lock(m_Project.get());
        auto listed = [&](int image) { return std::find(indices.begin(), indices.end(), image) != indices.end(); };
        anyPoint = std::any_of(m_Project->controlPoints.begin(), m_Project->controlPoints.end(),
                               [&](const auto& point) { return listed(point->image1) || listed(point->image2); });
    }
    if (anyPoint)
        WarnOkCancelOrAbort(TranslatedText("你正打算修改已经设置好的控制点。这些控制点将不被调整并可能结束在错误的坐标。你确认吗?"));
}
