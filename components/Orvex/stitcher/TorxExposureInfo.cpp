// The exposure values of a project's images, taken from aperture, exposure time and ISO,
// and their write-back into the images.
#include "TorxExposureInfo.h"

#include "TorxProject.h"

#include <algorithm>

namespace
{
// The member pointer lets one test serve all three metadata values. An empty image list would
// count as true, but the caller returns before asking.
bool AllAbove0(const TorxProject& project, double TorxImageMetadata::*field)
{
    return std::all_of(project.images.begin(), project.images.end(),
                       [&](const auto& image) { return image->metadata.*field > 0.0; });
}
}

void CalculateExposureInfo(TorxProject& project, TorxExposureInfo& info)
{
    TbqReadLocker read(&project);
    // Without values the minimum and maximum iterators below would point at the end and could not
    // be read.
    if (project.images.empty())
        return;
    info = TorxExposureInfo();
    info.allHaveExposureTime = AllAbove0(project, &TorxImageMetadata::exposureTime);
    info.allHaveIso = AllAbove0(project, &TorxImageMetadata::iso);
    info.allHaveAperture = AllAbove0(project, &TorxImageMetadata::aperture);

    std::vector<double> values;
    project.GetImageExposureValues(values, false);
    for (const auto& image : project.images)
    {
        if (image->metadata.pixelFormat.DataType() == vkpf32BitFloat)
            info.hasFloatImages = true;
        else
            info.hasIntegerImages = true;
    }
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    // The centre is the midpoint of the two extremes, not the mean: values 8, 9 and 13 give 10.5,
    // so the images get -2.5, -1.5 and 2.5.
    const double centre = (*highest + *lowest) / 2;
    info.minimum = *lowest - centre;
    info.maximum = *highest - centre;
    // The set compares doubles exactly, so values that differ only by rounding count as distinct.
    info.distinctCount = static_cast<int>(std::set<double>(values.begin(), values.end()).size());
    for (const double value : values)
    {
        info.imageValues.push_back(value - centre);
        info.distinctValues.insert(value - centre);
    }
}

void WriteExposureValues(TorxProject& project, const TorxExposureInfo& info)
{
    TbqUpdateLocker write(&project);
    // The smaller size guards both index accesses; images beyond the info's values keep what they
    // had.
    const size_t count = std::min(project.images.size(), info.imageValues.size());
    bool valueChanged = false;
    bool flagChanged = false;
    for (size_t i = 0; i < count; ++i)
    {
        TorxImage& image = *project.images[i];
        // Comparing first means that writing the same values again raises no event.
        if (image.statisticsValue != info.imageValues[i])
        {
            image.statisticsValue = info.imageValues[i];
            valueChanged = true;
        }
        if (!image.statisticsValueSet)
        {
            image.statisticsValueSet = true;
            flagChanged = true;
        }
    }
    if (count == 0)
        return;
    // The first image only serves to turn a member's address into its field id.
    const TorxImage& first = *project.images[0];
    if (valueChanged)
        project.NotifyStructureChanged(4, -1, first.GetFieldId(&first.statisticsValue));
    if (flagChanged)
        project.NotifyStructureChanged(4, -1, first.GetFieldId(&first.statisticsValueSet));
}

// Calculation and write-back each take their own lock, one after the other. For a project without
// images the info stays empty and nothing is written.
void UpdateExposureValues(TorxProject& project)
{
    TorxExposureInfo info;
    CalculateExposureInfo(project, info);
    WriteExposureValues(project, info);
}
