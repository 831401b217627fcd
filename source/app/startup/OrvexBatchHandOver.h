// Handing command lines to the one batch stitcher of this user, and the claim of a start in
// batch mode to become it.
#pragma once

#include <wx/string.h>

#include <cstdint>

struct OrvexCommandLine;
class TvkMultiLevelProgress;

// The real sender: hands the command line to the batch stitcher serving this user's private
// socket. With a progress object it opens a level stepped to 100 with the text
// "连接到批量拼接器..." for the call. Returns the reply (0, or -1 when the batch stitcher took
// no data); throws TvkException "不能连接到 Orvex 批量拼接器。如果批量拼接器当前正在执行，请退出它并再试。"
// when none serves.
int SendCommandLineOverIpc(const wxString& commandLine, TvkMultiLevelProgress* progress);

// What a start in batch mode is to do after its first hand-over failed.
struct OrvexBatchClaim
{
    // True when a later hand-over succeeded: the process ends.
    bool handedOver = false;
    // Held for the life of the process by the one batch stitcher; closing it lets the next
    // start take over. -1 when there is none (handed over, or no private folder).
    int lockFd = -1;
    // Where to serve; empty when the private folder is unusable: the batch stitcher then runs
    // without a server.
    wxString socketPath;
};

using OrvexClock = std::uint64_t (*)();

// Takes the single-instance lock beside the socket. While another process holds it, that one
// serves or is starting to: the command line, checked first as the batch stitcher would check
// it (CheckBatchCommandLine, whose refusal is thrown), is offered until it takes it or, after
// 10 seconds on clock, the failure of the hand-over is thrown. A lock that becomes free on the
// way (its holder ended) is taken; a lock file that cannot be opened or locked at all throws
// "不能打开文件 %s 写入" with its path at once.
OrvexBatchClaim ClaimBatchStitcher(const wxString& commandLine, OrvexClock clock);

// The start in batch mode (stage 5): claims the place of the batch stitcher with the command
// line's switches and files (quoted, as BuildBatchCommandLine writes them), handing them to the
// running one. A file name holding '"' throws before anything is sent.
OrvexBatchClaim HandOverBatchStart(const OrvexCommandLine& line, OrvexClock clock);
