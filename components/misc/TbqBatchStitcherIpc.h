// The batch stitcher's private service: the server that takes command lines from other
// instances, its connections, and the client that hands one over.
#pragma once

#include <wx/sckipc.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <set>

// "orvex_batch": the name of the socket in the private folder, and of the lock beside it.
wxString GetBatchStitcherServiceName();
// The socket's path, or empty when the private folder is missing, not provably ours or too
// long for a socket address (platform::PreparePrivateSocketFolder); creates the folder.
wxString GetBatchStitcherSocketPath();

// Receives every command line a connection of the same user requested; it runs on the thread
// of the event loop and must only queue the text, since the sender waits for the reply.
using BatchCommandLineReceiver = std::function<void(const wxString& commandLine)>;

class orxBatchStitcherServerConnection;

class orxBatchStitcherServer : public wxTCPServer
{
public:
    // lockFd, when not -1, is the single-instance lock beside the socket: the server owns it
    // and releases it when it goes, also when Create failed and the server is deleted.
    explicit orxBatchStitcherServer(BatchCommandLineReceiver receiver, int lockFd = -1);
    ~orxBatchStitcherServer() override;
    orxBatchStitcherServer(const orxBatchStitcherServer&) = delete;
    orxBatchStitcherServer& operator=(const orxBatchStitcherServer&) = delete;

    // Serves the socket; its descriptor stays out of the children the jobs start.
    bool Create(const wxString& serverName) override;

    // Only the topic "add" gets a connection.
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

private:
    friend class orxBatchStitcherServerConnection;

    BatchCommandLineReceiver m_Receiver;
    int m_LockFd;
    // The open connections, deleted with the server.
    std::set<orxBatchStitcherServerConnection*> m_Connections;
};

class orxBatchStitcherServerConnection : public wxTCPConnection
{
public:
    explicit orxBatchStitcherServerConnection(orxBatchStitcherServer& server);
    ~orxBatchStitcherServerConnection() override;

    // Passes the item to the server's receiver and replies 0 (4 bytes). A peer of another
    // user or a text over 1 MiB gets no reply data and nothing is passed on.
    const void* OnRequest(const wxString& topic, const wxString& item, size_t* size, wxIPCFormat format) override;

private:
    orxBatchStitcherServer& m_Server;
    std::int32_t m_Reply = 0;
};

class orxBatchStitcherClient : public wxTCPClient
{
public:
    wxConnectionBase* OnMakeConnection() override;
    bool IsConnected() const { return m_Connected; }
    void SetConnected(bool connected) { m_Connected = connected; }

private:
    bool m_Connected = false;
};

// Hands the command line to the batch stitcher serving the socket and returns the 32-bit
// integer at the start of its reply, or -1 when the reply holds no data (the batch stitcher
// refused it). Logs nothing. Throws TvkException "不能连接到 Orvex 批量拼接器。如果批量拼接器当前正在执行，请退出它并再试。"
// when nothing serves the socket.
int RequestBatchStitcher(const wxString& socketPath, const wxString& commandLine);
