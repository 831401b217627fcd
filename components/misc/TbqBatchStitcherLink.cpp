// The hand-over of a command line to a batch stitcher that already runs.
#include "TbqBatchStitcherLink.h"

#include "TvkException.h"
#include "TvkTranslation.h"

#include <utility>

namespace
{
using Sender = std::function<int(const wxString&, TvkMultiLevelProgress*)>;

// Made on first use, so that nothing runs while the program loads.
Sender& InstalledSender()
{
    static Sender sender;
    return sender;
}
}

int SendToBatchStitcher(const wxString& commandLine, TvkMultiLevelProgress* progress)
{
    const Sender& sender = InstalledSender();
    if (!sender)
        throw TvkException(TranslateText(wxString::FromUTF8(
            "不能连接到 Orvex 批量拼接器。如果批量拼接器当前正在执行，请退出它并再试。")));
    return sender(commandLine, progress);
}

void SetBatchStitcherSender(std::function<int(const wxString&, TvkMultiLevelProgress*)> sender)
{
    InstalledSender() = std::move(sender);
}
