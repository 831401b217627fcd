// The probe of image files that the project model calls.
#include "TorxImageInfo.h"

#include "TorxImageMetadata.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <atomic>

namespace
{
// Keeps one probe for the whole program behind an atomic pointer, so it can be swapped while other
// threads ask for image data. GetImageInfo turns a missing or throwing probe into false, and
// GetReadableImageInfo turns that false into an exception.
std::atomic<TorxImageInfoFunction> installedProbe{nullptr};
}

TorxImageInfoFunction SetImageInfoFunction(TorxImageInfoFunction function)
{
    return installedProbe.exchange(function);
}

bool GetImageInfo(const wxString& path, int* width, int* height, int* rotation, bool applyExifRotation,
                  TorxImageMetadata* metadata)
{
    for (int* output : {width, height, rotation})
        if (output)
            *output = 0;
    if (metadata)
        metadata->Clear();
    // Loaded once, so the null test and the call use the same pointer.
    const TorxImageInfoFunction probe = installedProbe.load();
    if (!probe)
        return false;
    try
    {
        return probe(path, width, height, rotation, applyExifRotation, metadata);
    }
    catch (...)
    {
        return false;
    }
}

TorxImageFileFacts GetReadableImageInfo(const wxString& path, bool applyExifRotation)
{
    TorxImageFileFacts facts;
    if (!GetImageInfo(path, &facts.width, &facts.height, &facts.rotation, applyExifRotation, &facts.metadata))
        throw TvkException(wxString::Format(TranslateText(wxString::FromUTF8("未能打开文件 %s 对于读取")), path));
    return facts;
}

double RollForRotation(int rotation)
{
    // Rotation 90 gives -90 + 540 = 450, then 90 - 180 = -90; 270 gives 90, and 180 gives -180.
    return ((-rotation % 360) + 540) % 360 - 180;
}
