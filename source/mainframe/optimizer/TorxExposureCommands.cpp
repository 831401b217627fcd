// The project values the Exposure/HDR page's dialogs start from.
#include "TorxExposureCommands.h"

#include "TorxProject.h"

namespace
{
// Compared with a strict '>', so exactly 359.9 does not count as a full circle.
constexpr double kFullCircleDegrees = 359.9;
}

TorxExposureDataFacts ReadExposureDataFacts(TorxProject& project)
{
    TbqReadLocker lock(&project);
    TorxExposureDataFacts facts;
    for (const auto& image : project.images)
    {
        // Written as !(x > 0) because NaN fails every comparison: it counts as missing, which x <=
        // 0 would overlook. Once set, a fact stays set for the remaining images.
        facts.exposureTimeMissing = facts.exposureTimeMissing || !(image->metadata.exposureTime > 0);
        facts.automaticWhiteBalance = facts.automaticWhiteBalance || image->metadata.whiteBalance == 0;
    }
    return facts;
}

void PrepareToneMapping(TorxProject& project)
{
    TbqUpdateLocker lock(&project);
    TorxToneMapSettings& settings = project.hdrSettings.toneMapSettings;
    settings.fullCircle = project.outputSettings.hfov > kFullCircleDegrees;
    settings.projection = project.outputSettings.projection;
}
