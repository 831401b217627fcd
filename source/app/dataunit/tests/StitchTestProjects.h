// The projects of the stitch command's tests: small enough for any disk, or far too large.
#pragma once

#include "ProjectTestSupport.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"

// Far more than any test machine's disk holds, so that the temporary space is short; the
// small panorama needs a few megabytes.
constexpr int kHugeWidth = 2000000;
constexpr int kSmallWidth = 1000;

// Two 8-bit images of 90 degrees facing yaw -90 and +90 of an equirectangular panorama of
// width x width / 2 pixels, written as TIFF.
inline void MakeTwoImageProject(TorxProject& project, int width)
{
    for (double yaw : {-90.0, 90.0})
    {
        TorxImage& image = AppendImageOfSize(project, 90, 100, 50);
        image.yaw = yaw;
        image.metadata.pixelFormat = TvkPixelFormat(3, vkpf8BitInt);
    }
    SetEquirectangularOutput(project, 360, 180, width, width / 2);
    project.outputSettings.outputFileType = kOwnTypeTiff;
}
