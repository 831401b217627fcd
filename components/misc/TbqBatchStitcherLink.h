// The hand-over of a command line to a batch stitcher that already runs. The batch subsystem
// installs the sender that reaches it; until then, and whenever the sender is taken away, no
// batch stitcher answers.
#pragma once

#include <wx/string.h>

#include <functional>

// Only passed through here: the foundation lies below the progress component.
class TvkMultiLevelProgress;

// Offers the command line to the running batch stitcher and returns its answer. progress may
// be null. Throws TvkException when no batch stitcher accepts it; the default sender always
// does: "不能连接到 Orvex 批量拼接器。如果批量拼接器当前正在执行，请退出它并再试。".
int SendToBatchStitcher(const wxString& commandLine, TvkMultiLevelProgress* progress);

// Installs the sender SendToBatchStitcher calls; an empty function brings back the default.
// Set on the thread that sends, before sending.
void SetBatchStitcherSender(std::function<int(const wxString&, TvkMultiLevelProgress*)> sender);
