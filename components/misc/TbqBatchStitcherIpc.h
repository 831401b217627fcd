// The batch stitcher's private service: the server that takes command lines from other
// instances, and the request that hands one over.
#pragma once

#include "TbqPrivateService.h"

#include <wx/string.h>

#include <functional>

// "orvex_batch": the name of the socket in the private folder, and of the lock beside it.
wxString GetBatchStitcherServiceName();
// The socket's path, or empty when the private folder is unusable (GetPrivateServiceSocketPath).
wxString GetBatchStitcherSocketPath();

// Receives every command line a connection of the same user requested; it runs on the thread
// of the event loop and must only queue the text, since the sender waits for the reply.
using BatchCommandLineReceiver = std::function<void(const wxString& commandLine)>;

// Serves the topic "add"; a command line over 1 MiB gets no reply and is not passed on.
class orxBatchStitcherServer : public TbqPrivateServer
{
public:
    // lockFd, when not -1, is the single-instance lock beside the socket: the server owns it
    // and releases it when it goes, also when Create failed and the server is deleted.
    explicit orxBatchStitcherServer(BatchCommandLineReceiver receiver, int lockFd = -1);
};

// Hands the command line to the batch stitcher serving the socket and returns the 32-bit
// integer at the start of its reply, or -1 when the reply holds no data (the batch stitcher
// refused it). Logs nothing. Throws TvkException "不能连接到 Orvex 批量拼接器。如果批量拼接器当前正在执行，请退出它并再试。"
// when nothing serves the socket.
int RequestBatchStitcher(const wxString& socketPath, const wxString& commandLine);
