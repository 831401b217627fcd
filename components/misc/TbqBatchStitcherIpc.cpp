// The batch stitcher's private service: the server that takes command lines from other
// instances, its connections, and the client that hands one over.
#include "TbqBatchStitcherIpc.h"

#include "PrivateSocket.h"
#include "TbqFileSystem.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <wx/log.h>
#include <wx/socket.h>

#include <cstring>
#include <memory>
#include <unistd.h>

namespace
{
// The only topic: adding jobs.
constexpr char kTopic[] = "add";
// A command line longer than this is no sender of ours.
constexpr size_t kMaxCommandLineBytes = 1 << 20;

class orxBatchStitcherClientConnection : public wxTCPConnection
{
public:
    explicit orxBatchStitcherClientConnection(orxBatchStitcherClient& client) : m_Client(client) {}

    // The sender owns the connection and deletes it itself.
    bool OnDisconnect() override
    {
        m_Client.SetConnected(false);
        return true;
    }

private:
    orxBatchStitcherClient& m_Client;
};
}

wxString GetBatchStitcherServiceName()
{
    return "orvex_batch";
}

wxString GetBatchStitcherSocketPath()
{
    const std::string name = GetBatchStitcherServiceName().ToStdString();
    const std::string folder = platform::PreparePrivateSocketFolder(name);
    return folder.empty() ? wxString() : PathFromNative(folder + "/" + name);
}

orxBatchStitcherServer::orxBatchStitcherServer(BatchCommandLineReceiver receiver, int lockFd)
    : m_Receiver(std::move(receiver)), m_LockFd(lockFd)
{
}

orxBatchStitcherServer::~orxBatchStitcherServer()
{
    // Each connection takes itself out of the set as it goes.
    while (!m_Connections.empty())
        delete *m_Connections.begin();
    if (m_LockFd >= 0)
        ::close(m_LockFd);
}

bool orxBatchStitcherServer::Create(const wxString& serverName)
{
    if (!wxTCPServer::Create(serverName))
        return false;
    // A child that outlives this process would otherwise keep the socket listening: later
    // senders would connect and wait for a reply that never comes.
    platform::KeepFromChildren(m_server->GetSocket());
    return true;
}

wxConnectionBase* orxBatchStitcherServer::OnAcceptConnection(const wxString& topic)
{
    if (topic != kTopic)
        return nullptr;
    return new orxBatchStitcherServerConnection(*this);
}

orxBatchStitcherServerConnection::orxBatchStitcherServerConnection(orxBatchStitcherServer& server) : m_Server(server)
{
    m_Server.m_Connections.insert(this);
}

orxBatchStitcherServerConnection::~orxBatchStitcherServerConnection()
{
    m_Server.m_Connections.erase(this);
}

const void* orxBatchStitcherServerConnection::OnRequest(const wxString& topic, const wxString& item, size_t* size,
                                                        wxIPCFormat)
{
    *size = 0;
    // The accepted socket is inherited by default: a child that a job starts meanwhile would
    // keep the connection open after this process ended, and its sender would wait on it.
    if (m_sock)
        platform::KeepFromChildren(m_sock->GetSocket());
    if (topic != kTopic || !m_sock || !platform::IsPeerOfExpectedUser(m_sock->GetSocket()) ||
        item.utf8_str().length() > kMaxCommandLineBytes)
        return nullptr;
    m_Server.m_Receiver(item);
    m_Reply = 0;
    *size = sizeof m_Reply;
    return &m_Reply;
}

wxConnectionBase* orxBatchStitcherClient::OnMakeConnection()
{
    m_Connected = true;
    return new orxBatchStitcherClientConnection(*this);
}

int RequestBatchStitcher(const wxString& socketPath, const wxString& commandLine)
{
    // A failed connection attempt is expected whenever no batch stitcher runs.
    wxLogNull quiet;
    orxBatchStitcherClient client;
    std::unique_ptr<wxConnectionBase> connection;
    if (!socketPath.empty())
        connection.reset(client.MakeConnection("localhost", socketPath, kTopic));
    if (!connection)
        throw TvkException(
            TranslateText(wxString::FromUTF8("不能连接到 Orvex 批量拼接器。如果批量拼接器当前正在执行，请退出它并再试。")));
    size_t size = 0;
    const void* reply = client.IsConnected() ? connection->Request(commandLine, &size, wxIPC_TEXT) : nullptr;
    std::int32_t result = -1;
    if (reply && size >= sizeof result)
        std::memcpy(&result, reply, sizeof result);
    // Without a reply the batch stitcher may have ended after accepting: a goodbye written to
    // its closed socket would stay in the connection's buffer, and the connection's destructor
    // would flush it through a socket already destroyed. It is owed nobody then.
    if (!reply)
        connection->SetConnected(false);
    connection->Disconnect();
    return result;
}
