// The data unit's lens from the camera values of a photograph.
#include "TorxDataUnit.h"

#include "TbqConfig.h"
#include "TbqMessageBoxes.h"
#include "TorxCameraMemory.h"
#include "TorxCameraValues.h"
#include "TorxLensFromFocalLength.h"
#include "TorxProject.h"

namespace
{
// Width / height of the first image; 1 when it has no usable size.
double FirstImageAspect(TorxProject& project)
{
    TbqReadLocker read(&project);
    if (project.images.empty())
        return 1;
    const TorxImage& image = *project.images.front();
    return image.width < 1 || image.height < 1 ? 1.0 : static_cast<double>(image.width) / image.height;
}

bool IsComplete(const TorxCameraValues& values)
{
    return IsUsableCameraLength(values.focalLength) && IsUsableCameraLength(values.sensorDiagonal) &&
           IsUsableCameraLength(values.focalLength * values.focalMultiplier);
}
}

bool TorxDataUnit::SetLensFromExif(wxWindow* window, bool acceptExif, const TorxCameraValues& values)
{
    TbqConfig& config = *m_Config;
    TorxFisheyeLimits limits;
    limits.maxFocalLength = config.GetValue("AssumeFisheyeMaxFocalLength").AsInt();
    limits.maxEquivFocalLength = config.GetValue("AssumeFisheyeMaxEquivFocalLength").AsInt();
    limits.maxMultiplier = config.GetValue("AssumeFisheyeMaxMultiplier").AsDouble();

    TorxCameraValues camera = values;
    // A file that tells no converter factor has none: 1, also as the dialog's starting value.
    if (!IsUsableCameraLength(camera.focalMultiplier))
        camera.focalMultiplier = 1;
    // A file that tells no sensor size: the one the user gave for the camera before, if any.
    const bool sensorUnknown = !IsUsableCameraLength(camera.sensorDiagonal);
    if (const double kept = RecallCameraSensorDiagonal(config, camera); sensorUnknown && kept > 0)
        camera.sensorDiagonal = kept;
    bool fisheye = false;
    bool result = true;
    TorxProject& project = *m_Project;
    if (!acceptExif || !IsComplete(camera))
    {
        if (!ShowExifDialog(window, FirstImageAspect(project), camera.focalLength, camera.sensorDiagonal,
                            camera.focalMultiplier, fisheye, limits.maxFocalLength, limits.maxMultiplier,
                            limits.maxEquivFocalLength, camera.make, camera.model))
        {
            // Cancel changes nothing. Only the automatic set-up, which found too little in the
            // file, ends with the camera data off: nothing of it is in use.
            if (acceptExif)
                project.SetBool(&project.useExif, false);
            return false;
        }
        // A dialog that confirms values nothing can be computed from has set no lens.
        result = IsComplete(camera);
        if (sensorUnknown)
            RememberCameraSensorDiagonal(config, camera, camera.sensorDiagonal);
    }
    else
        fisheye = AssumeFisheyeLens(camera.focalLength, camera.focalMultiplier, camera.sensorDiagonal, limits);

    TbqUpdateLocker update(&project);
    if (result)
        InitializeLensFromFocalLength(project, camera.focalLength * camera.focalMultiplier, fisheye,
                                      camera.sensorDiagonal);
    project.SetBool(&project.useExif, result);
    return result;
}

bool TorxDataUnit::LoadLensFromExif(wxWindow* window, bool acceptExif)
{
    wxString path;
    {
        TbqReadLocker read(m_Project.get());
        if (m_Project->images.empty())
            return false;
        path = m_Project->images.front()->fileName.Get();
    }
    TorxCameraValues values;
    GetImageFocalLengthInfo(path, values);
    return SetLensFromExif(window, acceptExif, values);
}
