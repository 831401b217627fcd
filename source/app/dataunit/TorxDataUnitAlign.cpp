// The align-images command: the check that the source images look alike, and the alignment
// of the project as one undo step.
#include "TorxDataUnit.h"

#include "TbqConfig.h"
#include "TorxAlignProject.h"
#include "TorxProgressJobs.h"
#include "TorxProject.h"
#include "TorxWarnings.h"
#include "TvkDCRawRun.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace
{
constexpr int kCircularFisheye = 2;
constexpr double kTolerance = 0.05;

// The largest |value - mean| / mean, the mean taken over the values themselves; 0 for no
// values or a mean that is not positive.
double LargestRelativeDeviation(const std::vector<double>& values)
{
    if (values.empty())
        return 0;
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    if (!(mean > 0))
        return 0;
    double largest = 0;
    for (double value : values)
        largest = std::max(largest, std::abs(value - mean) / mean);
    return largest;
}

const char* const kCircleMessage =
    "源图像被裁切为不同尺寸的圆，这通常是不正确的。如果图像拍摄于相同的镜头和相机，他们必须有相同的裁切尺寸。\n\n要继续吗?\n\n"
    "建议你点击\"取消\"按钮，转到裁切标签并确定全部图像被裁切到同样尺寸的圆。";
const char* const kCroppedMessage =
    "源图像被裁切为不同的尺寸，这通常是不正确的。如果图像拍摄于相同的镜头和相机，他们必须有相同的裁切尺寸。\n\n要继续吗?\n\n"
    "建议你点击\"取消\"按钮，转到裁切标签并确信全部图像被裁切到相同的尺寸。";
const char* const kSizeMessage =
    "源图像尺寸不同，通常是不正确的。在拼接前不要裁切图像，因为这会引起图像有不同的视角。\n\n你是否要继续?";
const char* const kOrientationMessage =
    "一些图像的方向为纵向，而其他图像的方向为横向。方案助手需要全部图像具有相同的方向。\n\n要继续吗?\n\n"
    "建议你点击\"取消\"，在图形编辑软件里旋转图像并再次尝试。";

// The warning the images call for; null when they look alike.
const char* SourceImageSizeWarning(TorxProject& project)
{
    TbqReadLocker lock(&project);
    std::vector<double> circles, ratios, orientationFreeRatios;
    bool someCropped = false;
    int lastLensType = -1;
    for (const auto& image : project.images)
    {
        const TvkRect rect = image->GetCropPixelRect();
        const bool cropped = rect != TvkRect{0, 0, image->width, image->height};
        lastLensType = image->ownLens ? image->lens.lensType : project.lens.lensType;
        if (lastLensType == kCircularFisheye)
        {
            circles.push_back(rect.width);
            continue;
        }
        const double ratio = rect.height == 0 ? 1.0 : static_cast<double>(rect.width) / rect.height;
        ratios.push_back(ratio);
        orientationFreeRatios.push_back(ratio > 1 ? 1 / ratio : ratio);
        someCropped = someCropped || cropped;
    }
    if (project.images.empty())
        return nullptr;
    // A project mixing circular fisheyes with other lenses is judged by its last image's kind,
    // each kind over its own images.
    if (lastLensType == kCircularFisheye)
        return LargestRelativeDeviation(circles) > kTolerance ? kCircleMessage : nullptr;
    if (LargestRelativeDeviation(ratios) <= kTolerance)
        return nullptr;
    if (LargestRelativeDeviation(orientationFreeRatios) < kTolerance)
        return kOrientationMessage;
    return someCropped ? kCroppedMessage : kSizeMessage;
}

void AlignImagesJob(void* dataUnit, TvkMultiLevelProgress* progress)
{
    auto& unit = *static_cast<TorxDataUnit*>(dataUnit);
    TbqConfig& config = unit.GetConfig();
    AlignProject(progress, unit.GetProject(), unit.GetBitmaps(),
                 config.GetValue("CPGeneratorNumCPsPerImagePair").AsInt(),
                 config.GetValue("CPGeneratorNumCPsPerProject").AsInt(), config.GetValue("NumThreads").AsInt());
    unit.GetUndoHandler().Add(TranslatedText("对准图像"), 0, false);
}
}

void TorxDataUnit::CheckSourceImageSizes()
{
    if (const char* warning = SourceImageSizeWarning(*m_Project))
        WarnOkCancelOrAbort(TranslatedText(warning));
}

void TorxDataUnit::AlignImages(wxWindow* window)
{
    RunWithProgressWindow1(window, this, &AlignImagesJob, 1, false, false);
}
