// What the optimise command checks and asks before it optimises.
#include "TorxDataUnit.h"

#include "TbqConfig.h"
#include "TbqMessageBoxes.h"
#include "TorxProject.h"
#include "TvkDCRawRun.h"
#include "TvkException.h"

#include <algorithm>

namespace
{
// Stops or adjusts an optimise command before any work is done. A project that cannot be optimised
// is refused with a TvkException carrying the message for the user, while doubtful settings lead
// to a question whose cancel answer ends the command. Conditions are read under a read lock that
// is released before a question opens, and a yes to the levelling question changes the project
// itself.
[[noreturn]] void Refuse(const char* message)
{
    throw TvkException(TranslatedText(message));
}
}

void TorxDataUnit::CheckOptimizerPossible(TorxProject& project, bool usePanoTools)
{
    if (!project.HasOptimizableControlPoint())
        Refuse("方案没有任何(激活的)控制点，所以没有任何东西被优化。");
    // The own optimiser needs no more than a control point to work on; the remaining conditions
    // concern the Panorama Tools library.
    if (!usePanoTools)
        return;
    TbqReadLocker lock(&project);
    for (const auto& image : project.images)
    {
        // Images that take no part with control points cannot cause a refusal, even when linked or
        // corrected for viewpoint.
        if (!image->useControlPoints)
            continue;
        if (image->linkToPrevious)
            Refuse("你的方案包含链接在一起的图像。它不支持全景图工具优化器。请选择'使用 Orvex 优化'代替。");
        if (image->optimizeViewpoint || image->HasViewpointCorrection())
            Refuse("你的方案使用视点修正，但它不支持全景图工具优化器。请选择'使用 Orvex 优化'代替。");
    }
    if (!m_Pano12Available)
        throw TvkException(TranslatedText("你已选择使用全景图工具来优化，但全景图工具没有安装在你的计算机上。") +
                           TranslatedText("请安装 libpano13 (Debian 软件包 libpano13-3)，或者选择'使用 Orvex 优化'代替。"));
    // Projection values up to 2 pass; 3 and above are refused.
    if (project.outputSettings.projection > 2)
        Refuse("只有直线、柱面或等距圆柱投影里的全景图可以使用全景图工具优化。请选择'优化使用:Orvex'或切换到不同的全景图投影。");
    if (project.outputSettings.GetCompressionX() != 0 || project.outputSettings.GetCompressionY() != 0)
        Refuse("这个方案使用水平或垂直压缩投影，它不被全景图工具支持。请选择'优化使用:Orvex'代替。");
}

void TorxDataUnit::CheckLevelingSettings()
{
    TorxProject& project = *m_Project;
    {
        TbqReadLocker lock(&project);
        // The question is due only for the own optimiser in its full mode, with line points
        // present and at least one image whose pitch or roll is held fixed.
        const bool due = project.optimizer != 1 && !project.simpleOptimizer && project.CountLineControlPoints() > 0 &&
                         std::any_of(project.images.begin(), project.images.end(),
                                     [](const auto& image) { return !image->optimizeP || !image->optimizeR; });
        if (!due)
            return;
    }
    const wxString key = "WarnHVCPWrongSettings";
    if (!m_Config->GetValue(key).AsBool())
        return;
    TbqMessageDialogQuestion question;
    question.text = TranslatedText("你的方案包括水平线/垂直线控制点，但优化器配置不允许全景图的拉平。\n"
                                   "要拉平全景图，所有图像的倾斜和卷轴将被优化，包含锚定图像。\n\n"
                                   "你是否要马上启用全部图像倾斜和卷轴优化?如果你选择否，全景图可能不在同一水平面。");
    question.iconStyle = wxICON_QUESTION;
    question.buttons = {{wxID_OK, TranslatedText("是(&Y)"), true},
                        {wxID_NO, TranslatedText("否(&N)")},
                        {wxID_CANCEL, TranslatedText("取消(&C)"), true}};
    question.checkBoxLabel = TranslatedText("不再询问");
    const TbqMessageDialogAnswer answer = AskMessageDialog(question);
    // Stored before the answer is looked at, so a ticked box counts even with No or Cancel.
    if (answer.ticked)
        m_Config->SetValue(key, false);
    if (answer.id == wxID_CANCEL)
        throw TvkAbort();
    // No lets the optimisation go on with the flags as they are.
    if (answer.id != wxID_OK)
        return;
    TbqUpdateLocker lock(&project);
    for (const auto& image : project.images)
    {
        // These flags stay on in the project even if the optimiser's result is later turned down.
        image->SetBool(&image->optimizeP, true);
        image->SetBool(&image->optimizeR, true);
    }
}

void TorxDataUnit::CheckShearSettings()
{
    TorxProject& project = *m_Project;
    {
        TbqReadLocker lock(&project);
        if (project.images.empty())
            return;
        // The shared pair matters only while some image uses the shared lens; an image with its
        // own lens is judged by its own two flags.
        const bool shared = project.optimizeG && project.optimizeT && project.AnyImageUsesGlobalLens();
        const bool own = std::any_of(project.images.begin(), project.images.end(), [](const auto& image) {
            return image->ownLens && image->optimizeG && image->optimizeT;
        });
        if (!shared && !own)
            return;
    }
    AskOkCancelOrAbort(TranslatedText("同时优化水平修剪和垂直修剪，为某些或全部图像。它将最大可能地产生意想不到的结果。\n"
                                      "对于纵向的图像只校正垂直修剪。对于横向的图像只使用水平修剪。\n\n要继续吗?"));
}
