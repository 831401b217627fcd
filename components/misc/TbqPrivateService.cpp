// A private service among this user's instances: a server on a Unix socket in the per-user
// folder that answers one topic, its connections, and the request of a client.
#include "TbqPrivateService.h"

#include "PrivateSocket.h"
#include "TbqFileSystem.h"

#include <wx/log.h>
#include <wx/socket.h>

#include <cstring>
#include <memory>
#include <unistd.h>

namespace
{
class TbqPrivateClient : public wxTCPClient
{
public:
    wxConnectionBase* OnMakeConnection() override;
    bool IsConnected() const { return m_Connected; }
    void SetConnected(bool connected) { m_Connected = connected; }

private:
    bool m_Connected = false;
};

class TbqPrivateClientConnection : public wxTCPConnection
{
public:
    explicit TbqPrivateClientConnection(TbqPrivateClient& client) : m_Client(client) {}

    // The requester owns the connection and deletes it itself.
    bool OnDisconnect() override
    {
        m_Client.SetConnected(false);
        return true;
    }

private:
    TbqPrivateClient& m_Client;
};

wxConnectionBase* TbqPrivateClient::OnMakeConnection()
{
    m_Connected = true;
    return new TbqPrivateClientConnection(*this);
}
}

wxString GetPrivateServiceSocketPath(const wxString& serviceName)
{
    const std::string name = serviceName.ToStdString();
    const std::string folder = platform::PreparePrivateSocketFolder(name);
    return folder.empty() ? wxString() : PathFromNative(folder + "/" + name);
}

TbqPrivateServer::TbqPrivateServer(const wxString& topic, TbqPrivateRequestReceiver receiver,
                                   std::size_t maxItemBytes, int lockFd)
    : m_Topic(topic), m_Receiver(std::move(receiver)), m_MaxItemBytes(maxItemBytes), m_LockFd(lockFd)
{
}

TbqPrivateServer::~TbqPrivateServer()
{
    // Each connection takes itself out of the set as it goes.
    while (!m_Connections.empty())
        delete *m_Connections.begin();
    if (m_LockFd >= 0)
        ::close(m_LockFd);
}

bool TbqPrivateServer::Create(const wxString& serverName)
{
    if (!wxTCPServer::Create(serverName))
        return false;
    // A child that outlives this process would otherwise keep the socket listening: later
    // senders would connect and wait for a reply that never comes.
    platform::KeepFromChildren(m_server->GetSocket());
    return true;
}

wxConnectionBase* TbqPrivateServer::OnAcceptConnection(const wxString& topic)
{
    if (topic != m_Topic)
        return nullptr;
    return new TbqPrivateServerConnection(*this);
}

void TbqPrivateServer::CloseConnections()
{
    while (!m_Connections.empty())
    {
        TbqPrivateServerConnection* connection = *m_Connections.begin();
        connection->Disconnect();
        delete connection;
    }
}

TbqPrivateServerConnection::TbqPrivateServerConnection(TbqPrivateServer& server) : m_Server(server)
{
    m_Server.m_Connections.insert(this);
}

TbqPrivateServerConnection::~TbqPrivateServerConnection()
{
    m_Server.m_Connections.erase(this);
}

const void* TbqPrivateServerConnection::OnRequest(const wxString& topic, const wxString& item, size_t* size,
                                                  wxIPCFormat)
{
    *size = 0;
    // The accepted socket is inherited by default: a child started meanwhile would keep the
    // connection open after this process ended, and its sender would wait on it.
    if (m_sock)
        platform::KeepFromChildren(m_sock->GetSocket());
    if (topic != m_Server.m_Topic || !m_sock || !platform::IsPeerOfExpectedUser(m_sock->GetSocket()) ||
        item.utf8_str().length() > m_Server.m_MaxItemBytes)
        return nullptr;
    if (!m_Server.m_Receiver(item))
        return nullptr;
    m_Reply = 0;
    *size = sizeof m_Reply;
    return &m_Reply;
}

bool RequestPrivateService(const wxString& socketPath, const wxString& topic, const wxString& item,
                           std::int32_t& answer)
{
    // A failed connection attempt is expected whenever the service does not run.
    wxLogNull quiet;
    TbqPrivateClient client;
    std::unique_ptr<wxConnectionBase> connection;
    if (!socketPath.empty())
        connection.reset(client.MakeConnection("localhost", socketPath, topic));
    if (!connection)
        return false;
    size_t size = 0;
    const void* reply = client.IsConnected() ? connection->Request(item, &size, wxIPC_TEXT) : nullptr;
    answer = -1;
    if (reply && size >= sizeof answer)
        std::memcpy(&answer, reply, sizeof answer);
    // Without a reply the server may have ended after accepting: a goodbye written to its
    // closed socket would stay in the connection's buffer, and the connection's destructor
    // would flush it through a socket already destroyed. It is owed nobody then.
    if (!reply)
        connection->SetConnected(false);
    connection->Disconnect();
    return true;
}
