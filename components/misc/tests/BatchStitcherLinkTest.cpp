// The sender seam of the hand-over to a running batch stitcher.
#include "ThrownMessage.h"
#include "TbqBatchStitcherLink.h"
#include "TvkException.h"

#include <gtest/gtest.h>

namespace
{
// Checks that a command line for the batch stitcher reaches whichever sender is installed at that
// moment, and that the sender's return value or exception comes back unchanged. While none is
// installed, the call throws this message.
const char kNoBatchStitcher[] = "不能连接到 Orvex 批量拼接器。如果批量拼接器当前正在执行，请退出它并再试。";

TEST(BatchStitcherLink, InstalledSenderAnswersUntilTakenAway)
{
    EXPECT_EQ(MessageOf([] { SendToBatchStitcher("-batch", nullptr); }), kNoBatchStitcher);

    wxString received;
    SetBatchStitcherSender([&](const wxString& commandLine, TvkMultiLevelProgress* progress) {
        EXPECT_EQ(progress, nullptr);
        received = commandLine;
        return 7;
    });
    EXPECT_EQ(SendToBatchStitcher(wxString::FromUTF8("-batch \"/全景/a b.orp\""), nullptr), 7);
    EXPECT_EQ(received, wxString::FromUTF8("-batch \"/全景/a b.orp\""));

    SetBatchStitcherSender([](const wxString&, TvkMultiLevelProgress*) -> int { throw TvkException("busy"); });
    EXPECT_EQ(MessageOf([] { SendToBatchStitcher("-batch", nullptr); }), "busy");

    // An empty function uninstalls the sender, so the last call fails just like the first.
    SetBatchStitcherSender({});
    EXPECT_EQ(MessageOf([] { SendToBatchStitcher("-batch", nullptr); }), kNoBatchStitcher);
}
}
