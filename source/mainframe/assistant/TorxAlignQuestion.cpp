// The question after an alignment that left images unconnected.
#include "TorxAlignQuestion.h"

#include "TbqConfig.h"
#include "TbqLockableObservable.h"
#include "TbqMessageBoxes.h"
#include "TbqProgramInfo.h"
#include "TorxProject.h"
#include "TorxTranslateUtf8.h"

#include <vector>

namespace
{
constexpr char kWarnKey[] = "WarnAlignImagesMissingCPS";
}

bool HasUnconnectedImages(TorxProject& project)
{
    TbqReadLocker lock(&project);
    if (project.GetImageCount() < 2)
        return false;
    return project.controlPoints.empty() || project.HasDisconnectedImages();
}

bool AskToAddControlPoints(TbqConfig& config)
{
    if (!config.GetValue(kWarnKey).AsBool())
        return false;
    const wxString product = wxString::FromUTF8(kProductName);
    TbqMessageDialogQuestion question;
    question.text = product + TranslateUtf8(" 已分析图像，但无法匹配它们。\n在拼接全景图之前，你需要添加一些控制点。\n"
                                            "这些控制点告诉 ") +
                    product +
                    TranslateUtf8("，这部分图像应该重叠。\n\n控制点助手提供了需要附加图像控制点的详细信息。\n\n"
                                  "要立即去添加控制点吗?");
    question.iconStyle = wxICON_QUESTION;
    question.buttons = {{wxID_OK, TranslateUtf8("是(&Y)")}, {wxID_CANCEL, TranslateUtf8("否(&N)")}};
    question.checkBoxLabel = TranslateUtf8("不再询问");
    const TbqMessageDialogAnswer answer = AskMessageDialog(question);
    if (answer.ticked && answer.id != wxID_OK)
        config.SetValue(kWarnKey, false);
    return answer.id == wxID_OK;
}
