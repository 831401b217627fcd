// The image probe's answer for raw camera files, from the shooting information dcraw reports.
#include "TorxRawImageProbe.h"

#include "TorxImageMetadata.h"
#include "TvkDCRaw.h"
#include "TvkRawFileInfo.h"

bool ProbeRawImageFile(const wxString& path, int* width, int* height, TorxImageMetadata* metadata)
{
    TvkRawFileInfo info;
    GetRawFileInfo(path, info);
    // A file dcraw cannot size is not an image the project can hold.
    if (info.outputWidth <= 0 || info.outputHeight <= 0)
        return false;
    if (width)
        *width = info.outputWidth;
    if (height)
        *height = info.outputHeight;
    if (metadata)
    {
        metadata->aperture = info.aperture;
        metadata->exposureTime = info.shutterTime;
        metadata->iso = info.isoSpeed;
        metadata->focalLength = info.focalLength;
        metadata->captureTime = info.captureTime;
        // dcraw decodes to linear 16-bit RGB.
        metadata->pixelFormat = TvkPixelFormat{3, vkpf16BitInt};
        metadata->linear = true;
        metadata->gpsLongitudeValid = false;
        metadata->gpsLatitudeValid = false;
        metadata->gpsAltitudeValid = false;
    }
    return true;
}
