// The batch stitcher's private service: the server that takes command lines from other
// instances, and the request that hands one over.
#include "TbqBatchStitcherIpc.h"

#include "TvkException.h"
#include "TvkTranslation.h"

#include <cstdint>

namespace
{
// The only topic: adding jobs.
constexpr char kTopic[] = "add";
// A command line longer than this is no sender of ours.
constexpr std::size_t kMaxCommandLineBytes = 1 << 20;
}

wxString GetBatchStitcherServiceName()
{
    return "orvex_batch";
}

wxString GetBatchStitcherSocketPath()
{
    return GetPrivateServiceSocketPath(GetBatchStitcherServiceName());
}

orxBatchStitcherServer::orxBatchStitcherServer(BatchCommandLineReceiver receiver, int lockFd)
    : TbqPrivateServer(
          kTopic,
          [receiver = std::move(receiver)](const wxString& commandLine)
          {
              receiver(commandLine);
              return true;
          },
          kMaxCommandLineBytes, lockFd)
{
}

int RequestBatchStitcher(const wxString& socketPath, const wxString& commandLine)
{
    std::int32_t answer = -1;
    if (!RequestPrivateService(socketPath, kTopic, commandLine, answer))
        throw TvkException(
            TranslateText(wxString::FromUTF8("不能连接到 Orvex 批量拼接器。如果批量拼接器当前正在执行，请退出它并再试。")));
    return answer;
}
