#include "TorxCameraMemory.h"

#include "TbqConfig.h"
#include "TorxCameraValues.h"
#include "TorxLensFromFocalLength.h"
#include "TvkCameraNames.h"

namespace
{
// Keyed as the built-in sensor table is, by a digest of make and model: camera names may hold
// the store's group separator.
bool GetCameraKey(const TorxCameraValues& camera, wxString& key)
{
    if (camera.make.empty() && camera.model.empty())
        return false;
    key = "CameraSensorDiagonals/" + CameraSensorKey(camera.make, camera.model);
    return true;
}
} // namespace

double RecallCameraSensorDiagonal(TbqConfig& config, const TorxCameraValues& camera)
{
    wxString key;
    if (!GetCameraKey(camera, key) || !config.HasValue(key))
        return -1;
    const double diagonal = config.GetValue(key).AsDouble();
    return IsUsableCameraLength(diagonal) ? diagonal : -1;
}

void RememberCameraSensorDiagonal(TbqConfig& config, const TorxCameraValues& camera, double diagonal)
{
    wxString key;
    if (GetCameraKey(camera, key) && IsUsableCameraLength(diagonal))
        config.SetValue(key, diagonal);
}
