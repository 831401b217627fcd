// Batch project generation: one project file per proposed project, with the settings of a
// template and the lens the first image's camera data give.
#include "TorxBatchProjectGeneration.h"

#include "TbqMessageBoxes.h"
#include "TbqTextFiles.h"
#include "TorxCameraValues.h"
#include "TorxImage.h"
#include "TorxImageInfo.h"
#include "TorxImageMetadata.h"
#include "TorxLensFromFocalLength.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TorxProjectFileNames.h"
#include "TorxTranslateUtf8.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <wx/app.h>

#include <algorithm>

namespace
{
// Reads the file before adding the image, so that a read that throws leaves no half-filled image
// in the project.
void AppendImage(TorxProject& target, const wxString& path, bool honorExifOrientation)
{
    int width = 0;
    int height = 0;
    int rotation = 0;
    TorxImageMetadata metadata;
    GetImageInfo(path, &width, &height, &rotation, honorExifOrientation, &metadata);
    TorxImage& image = *target.AppendImage();
    {
        // The setter for the pair does no locking itself. The block releases the lock before the
        // setters below run.
        TbqUpdateLocker lock(&image);
        image.SetIntPairUnlocked(&image.width, width, &image.height, height);
    }
    image.SetFileName(path);
    image.SetDouble(&image.roll, RollForRotation(rotation));
    image.metadata.Assign(metadata, &image);
}

// The parent for the camera data dialog; null when there is no application object or it is not a
// wxApp.
wxWindow* TopWindow()
{
    auto* application = dynamic_cast<wxApp*>(wxTheApp);
    return application ? application->GetTopWindow() : nullptr;
}
}

void GenerateBatchProjects(TvkMultiLevelProgress* progress, TorxBatchBuilderProjects& proposals,
                           TorxProject& templateProject, TbqWrittenFiles& writtenFiles,
                           const TorxFisheyeAssumptions& fisheye)
{
    // Proposals the engine adds meanwhile wait for the next run.
    const int count = proposals.NumElements();
    TvkProgressLevelScope level(progress, count);
    if (progress)
        progress->SetText(TranslateUtf8("生成方案..."));
    // These two last for the whole run: what the user enters for one project serves later ones
    // without another dialog. -1 means that no focal length has been entered yet.
    std::map<wxString, double> cameraDiagonals;
    double lastFocalLength = -1;
    // The list may already hold files from before this run; only those from this position on are
    // taken back on failure.
    const std::size_t firstOfRun = writtenFiles.GetCount();
    try
    {
        for (int e = 0; e < count; ++e)
        {
            level.StepToItem(e);
            // Each proposal gets a new project, since BuildProjectFromTemplate insists on one
            // without images and control points.
            TorxProject project(false);
            BuildProjectFromTemplate(*proposals.Get(e), project, templateProject, fisheye, cameraDiagonals,
                                     lastFocalLength);
            // Has to follow the building, because the name is derived from the project with its
            // images in place.
            const wxString base = GetDefaultProjectFileBase(project);
            // Images are stored relative to the folder, which every numbered name shares.
            const wxString text = WriteProjectFile(project, kProjectFile, NumberedProjectFileName(base, 0));
            TbqFileIdentity identity;
            const wxString path = WriteNewTextFile(
                text, [&](int number) { return NumberedProjectFileName(base, number); }, wxConvUTF8, &identity);
            // Recorded straight after the writing, so a failure in a later project takes this file
            // back too.
            writtenFiles.Add(path, identity);
        }
    }
    catch (...)
    {
        // A run that ends early takes its files back: no batch list names them, and the next
        // run, whose proposals are the same, would write them again under numbered names.
        writtenFiles.TakeBack(firstOfRun);
        // Passed on after the cleanup, so the caller still learns of the cause, including the
        // TvkAbort of a cancelled dialog.
        throw;
    }
}

void BuildProjectFromTemplate(const TorxBatchBuilderProject& files, TorxProject& target,
                              TorxProject& templateProject, const TorxFisheyeAssumptions& fisheye,
                              std::map<wxString, double>& cameraDiagonals, double& lastFocalLength)
{
    {
        TbqReadLocker read(&target);
        if (target.images.size() != 0)
            ThrowAssertionFailure("targetproject->images.size() == 0", __FILE__, __LINE__);
        if (target.controlPoints.size() != 0)
            ThrowAssertionFailure("targetproject->controlpoints.size() == 0", __FILE__, __LINE__);
    }
    bool honorExifOrientation;
    {
        // Only the flag is copied under the lock; the template is not kept locked while the image
        // files are read.
        TbqReadLocker read(&templateProject);
        honorExifOrientation = templateProject.honorExifOrientation;
    }
    for (const wxString& path : files.Files())
        AppendImage(target, path, honorExifOrientation);
    target.SetBool(&target.honorExifOrientation, honorExifOrientation);
    target.ApplyTemplate(templateProject);
    // Comes last because it needs the first image and reads useExif as it stands once the template
    // has been applied.
    InitializeProjectLensFromExif(target, fisheye, cameraDiagonals, lastFocalLength);
}

// Takes the lens from the first image, filling gaps from earlier answers before it asks. Say the
// file gives nothing and the user enters 50 mm, a factor of 1.5 and a diagonal of 28.8: 28.8 is
// remembered for the camera and 75 as the last length. The next such file from that camera then
// gets 75 and 28.8 without a dialog.
void InitializeProjectLensFromExif(TorxProject& project, const TorxFisheyeAssumptions& fisheye,
                                   std::map<wxString, double>& cameraDiagonals, double& lastFocalLength)
{
    wxString firstFile;
    double aspect = 1;
    {
        // Held just long enough to copy what is needed; reading the file and waiting for the user
        // happen without the lock.
        TbqReadLocker read(&project);
        if (!project.useExif || project.images.empty())
            return;
        const TorxImage& first = *project.images.front();
        firstFile = first.fileName.Get();
        if (first.width > 0 && first.height > 0)
            aspect = static_cast<double>(first.width) / first.height;
    }
    TorxCameraValues camera;
    GetImageFocalLengthInfo(firstFile, camera);
    double focalLength = camera.focalLength;
    double diagonal = camera.sensorDiagonal;
    // An unreadable file reports no converter as -1; without one the factor is 1.
    double multiplier = camera.focalMultiplier > 0 ? camera.focalMultiplier : 1;
    // Cameras that report neither make nor model all share the key "-:-", and with it one
    // remembered diagonal.
    const wxString cameraKey = camera.make + "-:-" + camera.model;
    const auto remembered = cameraDiagonals.find(cameraKey);
    // A length that is not positive counts as unknown: no lens can be computed from it.
    if (!IsUsableCameraLength(diagonal) && remembered != cameraDiagonals.end())
        diagonal = remembered->second;
    // The last length stands in only when the diagonal is known. It already contains its factor,
    // so the factor becomes 1; otherwise 50 mm at 1.5 would be multiplied twice, giving 112.5
    // instead of 75.
    if (IsUsableCameraLength(diagonal) && !IsUsableCameraLength(focalLength))
    {
        focalLength = lastFocalLength;
        multiplier = 1;
    }
    bool isFisheye = false;
    if (!IsUsableCameraLength(focalLength) || !IsUsableCameraLength(diagonal))
    {
        // Whatever is known so far is passed in, and the answers come back in the same variables.
        // Cancelling ends the whole run, not just this project.
        if (!ShowExifDialog(TopWindow(), aspect, focalLength, diagonal, multiplier, isFisheye, fisheye.maxFocalLength,
                            fisheye.maxMultiplier, fisheye.maxEquivFocalLength, camera.make, camera.model))
            throw TvkAbort();
        // Reached only after a confirmed dialog; values that came from camera data alone are not
        // remembered.
        cameraDiagonals[cameraKey] = diagonal;
        lastFocalLength = focalLength * multiplier;
    }
    else
        isFisheye = AssumeFisheyeLens(focalLength, multiplier, diagonal, fisheye);
    // All paths meet here with the factor applied exactly once: 50 mm at 1.5 is handed over as 75,
    // and a reused 75 at 1 stays 75.
    InitializeLensFromFocalLength(project, focalLength * multiplier, isFisheye, diagonal);
}
