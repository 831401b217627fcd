// The Exposure/HDR page's status text.
#include "TorxExposureStatus.h"

#include "TbqLockableObservable.h"
#include "TorxExposureSeries.h"
#include "TorxProject.h"
#include "TorxProjectStats.h"
#include "TorxTranslateUtf8.h"

#include <algorithm>
#include <vector>

namespace
{
wxString DescribeBracketSets(const TorxExposureFacts& facts)
{
    const int sets = facts.bracketSetSize;
    wxString text = wxString::Format(TranslateUtf8("该方案包含 %d 组 %d 包围曝光。"), facts.imageCount / sets, sets);
    if (facts.someLinked)
        return text + TranslateUtf8("包围曝光已被链接；该链接的曝光应该完全地重叠。如果图像为手持拍摄，最好"
                                    "<a href=\"unlinkall\">解除链接</a>图像。在此情况下 Orvex 将尝试对准包围曝光图像。");
    return text + TranslateUtf8("包围曝光没有被链接；Orvex 将尝试对准个别包围曝光。如果图像被拍摄于三脚架，你可能想"
                                "<a href=\"linkhdr\">链接包围曝光</a>。");
}

wxString DescribeExposureLevels(const TorxExposureFacts& facts)
{
    const int levels = facts.exposureLevels;
    wxString text = wxString::Format(TranslateUtf8("源图像拍摄于 %d 个不同的曝光等级。对于每个曝光等级，Orvex "
                                                   "将创建一个混合全景图。最后，%d 个混合全景图被合并到一个单独的 HDR "
                                                   "全景图。"),
                                     levels, levels);
    if (facts.repeatPeriod > 0)
        text += TranslateUtf8(
            "<br><br><font color=\"#ff0000\">该图像似乎以相机的自动曝光模式拍摄:相机有调整曝光包围组合。你可以在"
            "<a href=\"imageparametersexposure\">图像参数</a>标签里查看实际曝光数据。理想的情况是，曝光时间应该遵循"
            "以下重复模式(例如 1/25, 1/100, 1/400, 1/25, 1/100, 1/400, 等等)。<br><br>很可能 Orvex 不能完全地拼接这些"
            "图像到 HDR 全景图。当拍摄 HDR 照片时，请确认设置相机在手动模式(相机转盘拨到 'M' 模式)，确保在每次包围"
            "曝光拍摄之间不改变曝光。\n在每次曝光时间的使用，完整的全景图将被覆盖。\n\n</font>");
    return text;
}

// HDR mode over sources that are all LDR.
wxString DescribeHdrFromLdr(const TorxExposureFacts& facts)
{
    if (!facts.exposureKnown)
        return TranslateUtf8("<font color=\"#ff0000\">某些或全部源图像没有曝光信息。Orvex 需要知道全部源图像的曝光"
                             "时间。你可以输入这数据在<a href=\"imageparametersexposure\">图像参数</a>标签里。</font>");
    if (facts.exposureLevels < 2)
        return TranslateUtf8("<font color=\"#ff0000\">全部源图像被拍摄于相同的曝光设置。要创建 HDR 全景图，请使用"
                             "包围曝光拍摄的图像(相同场景的图像，但使用不同的曝光时间)代替。</font>");
    if (facts.bracketSetSize > 0)
        return DescribeBracketSets(facts);
    return DescribeExposureLevels(facts);
}
} // namespace

TorxExposureFacts ReadExposureFacts(TorxProject& project, TorxProjectStats& stats)
{
    TorxExposureInfo info;
    stats.GetExposureInfo(info);
    TorxExposureFacts facts;
    facts.someHdrSource = info.hasFloatImages;
    facts.someLdrSource = info.hasIntegerImages;
    facts.exposureKnown = info.allHaveExposureTime || info.allHaveIso || info.allHaveAperture;
    facts.exposureLevels = info.distinctCount;
    TbqReadLocker lock(&project);
    facts.imageCount = project.GetImageCount();
    facts.hdrEnabled = project.hdrSettings.enabled;
    facts.someLinked = std::any_of(project.images.begin(), project.images.end(),
                                   [](const auto& image) { return image->linkToPrevious; });
    std::vector<double> values;
    project.GetImageExposureValues(values, false);
    facts.repeatPeriod = DetectRepeatPeriod(values);
    facts.bracketSetSize = project.DetectBracketSetSize();
    return facts;
}

wxString BuildExposureStatusText(const TorxExposureFacts& facts)
{
    if (facts.imageCount == 0)
        return wxString();
    if (facts.someHdrSource && facts.someLdrSource)
        return TranslateUtf8(
            "<font color=\"#ff0000\">你的方案包含 HDR 和 LDR 源图像的混合。大多数可能它将导致意外的结果!</font>");
    if (facts.someHdrSource)
    {
        if (facts.hdrEnabled)
            return wxString();
        return TranslateUtf8("<font color=\"#ff0000\">你的方案包含 HDR 源图像。HDR 模式将被混合为适当的结果!</font>");
    }
    return facts.hdrEnabled ? DescribeHdrFromLdr(facts) : wxString();
}
