// The project assistant's status text.
#include "TorxAssistantStatus.h"

#include "TbqLockableObservable.h"
#include "TorxProject.h"
#include "TorxProjectStats.h"
#include "TorxTranslateUtf8.h"

namespace
{
// Points further than this from their optimised place (pixels) make the project suspicious.
constexpr double kSuspiciousDistance = 20.0;

void AddParagraph(wxString& text, const char* paragraph)
{
    if (!text.empty())
        text += "<br><br>";
    text += TranslateUtf8(paragraph);
}
} // namespace

TorxAssistantFacts ReadAssistantFacts(TorxProject& project, TorxProjectStats& stats)
{
    TbqReadLocker lock(&project);
    TorxAssistantFacts facts;
    facts.controlPoints = !project.controlPoints.empty();
    facts.missing = project.autoControlPointsDone && project.images.size() >= 2 &&
                    (stats.HasSeveralImageGroups() || !facts.controlPoints);
    facts.suspicious = !facts.missing && stats.GetMaxControlPointDistance() > kSuspiciousDistance;
    facts.optimise = !project.hasBeenOptimized && facts.controlPoints;
    return facts;
}

wxString BuildAssistantStatusText(const TorxAssistantFacts& facts)
{
    wxString text;
    if (facts.missing)
        AddParagraph(text, "<font color=\"#ff0000\">Orvex 未能为某些图像检测到控制点，因此你必需手动地添加少许控制点。"
                           "参见<a href=\"cpassistant\">控制点助手</a>查看详细内容。</font>");
    if (facts.suspicious)
        AddParagraph(text, "该方案可能包含一些误置的控制点。\n参见<a href=\"cpassistant\">控制点助手</a>对于详细内容。");
    if (facts.optimise)
        AddParagraph(text, "控制点或其他设置已被修改，并且这可能影响到图像的对准。你应该首先<a href=\"optimize\">优化</a>"
                           "方案。优化器将对准图像，就像控制点匹配得越紧密越好那样。");
    if (facts.controlPoints && !facts.optimise && !facts.missing)
        AddParagraph(text, "你可以在<a href=\"panoramaeditor\">全景图编辑器</a>里预览全景图。或者立即创建全景图:");
    return text;
}
