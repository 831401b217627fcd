// The paragraphs of the assistant's and the Exposure/HDR page's status texts, written out as the
// user reads them, for comparing whole pages.
#pragma once

#include <string>

namespace statustexts
{
inline const std::string kMissing = "<font color=\"#ff0000\">Orvex 未能为某些图像检测到控制点，因此你必需手动地添加少许控制点。"
                                     "参见<a href=\"cpassistant\">控制点助手</a>查看详细内容。</font>";
inline const std::string kSuspicious =
    "该方案可能包含一些误置的控制点。\n参见<a href=\"cpassistant\">控制点助手</a>对于详细内容。";
inline const std::string kOptimise = "控制点或其他设置已被修改，并且这可能影响到图像的对准。你应该首先<a href=\"optimize\">"
                                     "优化</a>方案。优化器将对准图像，就像控制点匹配得越紧密越好那样。";
inline const std::string kPreview =
    "你可以在<a href=\"panoramaeditor\">全景图编辑器</a>里预览全景图。或者立即创建全景图:";
inline const std::string kGap = "<br><br>";

inline const std::string kMixedSources =
    "<font color=\"#ff0000\">你的方案包含 HDR 和 LDR 源图像的混合。大多数可能它将导致意外的结果!</font>";
inline const std::string kHdrSources =
    "<font color=\"#ff0000\">你的方案包含 HDR 源图像。HDR 模式将被混合为适当的结果!</font>";
inline const std::string kNoExposure =
    "<font color=\"#ff0000\">某些或全部源图像没有曝光信息。Orvex 需要知道全部源图像的曝光时间。你可以输入这数据在"
    "<a href=\"imageparametersexposure\">图像参数</a>标签里。</font>";
inline const std::string kSameExposure =
    "<font color=\"#ff0000\">全部源图像被拍摄于相同的曝光设置。要创建 HDR 全景图，请使用包围曝光拍摄的图像(相同场景的"
    "图像，但使用不同的曝光时间)代替。</font>";
inline const std::string kLinked = "包围曝光已被链接；该链接的曝光应该完全地重叠。如果图像为手持拍摄，最好"
                                   "<a href=\"unlinkall\">解除链接</a>图像。在此情况下 Orvex 将尝试对准包围曝光图像。";
inline const std::string kUnlinked = "包围曝光没有被链接；Orvex 将尝试对准个别包围曝光。如果图像被拍摄于三脚架，你可能想"
                                     "<a href=\"linkhdr\">链接包围曝光</a>。";
inline const std::string kAutoExposure =
    "<br><br><font color=\"#ff0000\">该图像似乎以相机的自动曝光模式拍摄:相机有调整曝光包围组合。你可以在"
    "<a href=\"imageparametersexposure\">图像参数</a>标签里查看实际曝光数据。理想的情况是，曝光时间应该遵循以下重复模式"
    "(例如 1/25, 1/100, 1/400, 1/25, 1/100, 1/400, 等等)。<br><br>很可能 Orvex 不能完全地拼接这些图像到 HDR 全景图。"
    "当拍摄 HDR 照片时，请确认设置相机在手动模式(相机转盘拨到 'M' 模式)，确保在每次包围曝光拍摄之间不改变曝光。\n"
    "在每次曝光时间的使用，完整的全景图将被覆盖。\n\n</font>";

inline std::string BracketSets(int sets, int size)
{
    return "该方案包含 " + std::to_string(sets) + " 组 " + std::to_string(size) + " 包围曝光。";
}

inline std::string ExposureLevels(int levels)
{
    const std::string n = std::to_string(levels);
    return "源图像拍摄于 " + n + " 个不同的曝光等级。对于每个曝光等级，Orvex 将创建一个混合全景图。最后，" + n +
           " 个混合全景图被合并到一个单独的 HDR 全景图。";
}
} // namespace statustexts
