// The Exposure/HDR page's status text: whether the source images suit the HDR mode, read from
// the project and the statistics' exposure record, and the HTML that says it with its links.
#pragma once

#include <wx/string.h>

class TorxProject;
class TorxProjectStats;

struct TorxExposureFacts
{
    int imageCount = 0;
    bool hdrEnabled = false;
    // Some image is linked to the one before it.
    bool someLinked = false;
    // Some source holds floating-point (HDR) data, some integer (LDR) data.
    bool someHdrSource = false;
    bool someLdrSource = false;
    // Exposure time, ISO or aperture is known for every image.
    bool exposureKnown = false;
    int exposureLevels = 0;
    // Images per bracketed set, 0 or less for none.
    int bracketSetSize = 0;
    // The period of the images' exposure values, 0 or less when they do not repeat.
    int repeatPeriod = 0;

    bool operator==(const TorxExposureFacts&) const = default;
};

// The exposure record through the statistics' lock, the rest under the project's read lock.
TorxExposureFacts ReadExposureFacts(TorxProject& project, TorxProjectStats& stats);
// Empty when there is nothing to say; translated.
wxString BuildExposureStatusText(const TorxExposureFacts& facts);
