// Handing command lines to the one batch stitcher of this user, and the claim of a start in
// batch mode to become it.
#include "OrvexBatchHandOver.h"

#include "OrvexCommandLine.h"
#include "PosixProcess.h"
#include "PrivateSocket.h"
#include "TbqBatchStitcherIpc.h"
#include "TbqBatchStitcherLink.h"
#include "TbqFileSystem.h"
#include "TorxBatchCommandLine.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"

#include <system_error>
#include <utility>

namespace
{
constexpr std::uint64_t kClaimDeadlineMs = 10000;
// Between offers to a batch stitcher that is still starting.
constexpr int kRetryIntervalMs = 50;

constexpr char kNoBatchStitcher[] = "不能连接到 Orvex 批量拼接器。如果批量拼接器当前正在执行，请退出它并再试。";

// Only a reply of 0 is a hand-over: a batch stitcher that took no data has not queued it.
bool Offer(const wxString& commandLine)
{
    try
    {
        return SendToBatchStitcher(commandLine, nullptr) == 0;
    }
    catch (const TvkException&)
    {
        return false;
    }
}

// -1 while another process holds it. A lock that cannot be had at all is nobody starting to
// serve: waiting for it would end, much later, in the message that none serves.
int TryLock(const wxString& socketPath)
{
    const wxString path = socketPath + ".lock";
    try
    {
        return platform::TryLockFileExclusively(NativePath(path));
    }
    catch (const std::system_error&)
    {
        throw TvkException(wxString::Format(TranslateText(wxString::FromUTF8("不能打开文件 %s 写入")), path));
    }
}
}

int SendCommandLineOverIpc(const wxString& commandLine, TvkMultiLevelProgress* progress)
{
    TvkProgressLevelScope level(progress, 1);
    if (progress)
    {
        level.StepTo(100);
        progress->SetText(TranslateText(wxString::FromUTF8("连接到批量拼接器...")));
    }
    return RequestBatchStitcher(GetBatchStitcherSocketPath(), commandLine);
}

OrvexBatchClaim ClaimBatchStitcher(const wxString& commandLine, OrvexClock clock)
{
    OrvexBatchClaim claim;
    claim.socketPath = GetBatchStitcherSocketPath();
    if (claim.socketPath.empty())
        return claim;
    const std::uint64_t deadline = clock() + kClaimDeadlineMs;
    bool checked = false;
    for (;;)
    {
        claim.lockFd = TryLock(claim.socketPath);
        if (claim.lockFd >= 0)
            return claim;
        // Nobody learns what the batch stitcher makes of a text it took: what it would refuse
        // is refused here, before anything is handed over.
        if (!std::exchange(checked, true))
            CheckBatchCommandLine(commandLine);
        if (Offer(commandLine))
        {
            claim.handedOver = true;
            return claim;
        }
        if (clock() >= deadline)
            throw TvkException(TranslateText(wxString::FromUTF8(kNoBatchStitcher)));
        platform::WaitForInput(nullptr, 0, kRetryIntervalMs);
    }
}

OrvexBatchClaim HandOverBatchStart(const OrvexCommandLine& line, OrvexClock clock)
{
    std::vector<wxString> switchNames;
    for (const wxString& argument : line.arguments)
        if (IsSwitchArgument(argument) && argument.Mid(1).Lower() != "batch")
            switchNames.push_back(argument.Mid(1));
    // The batch stitcher holds the lock for its life: a free lock means none runs, and the
    // start becomes it without offering anything.
    return ClaimBatchStitcher(BuildBatchCommandLine(switchNames, line.files), clock);
}
