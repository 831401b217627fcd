// The live project's reactions, by which it keeps its derived values consistent, and the
// listener every image carries, which reports its changes as structure events.
#include "TorxProject.h"

void TorxProject::ReactToStructureEvent(int, int, int)
{
}

void TorxProject::ReactToFieldChange(const void*)
{
}

void TorxProject::OnImageFieldChanged(void* userData, const void* key)
{
    auto* image = static_cast<TorxImage*>(userData);
    if (image->project)
        image->project->ReactToImageFieldChange(*image, key);
}

void TorxProject::ReactToImageFieldChange(TorxImage& image, const void* key)
{
    const int index = GetImageIndex(&image);
    if (structureSuspendCount <= 0)
        NotifyStructureChanged(4, index, key ? image.GetFieldId(key) : TorxImage::kAllFields);
}
