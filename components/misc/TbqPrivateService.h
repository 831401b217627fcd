// A private service among this user's instances: a server on a Unix socket in the per-user
// folder that answers one topic, its connections, and the request of a client.
#pragma once

#include <wx/sckipc.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>

// The path of the service's socket, or empty when the private folder is missing, not provably
// ours or too long for a socket address (platform::PreparePrivateSocketFolder); creates the
// folder.
wxString GetPrivateServiceSocketPath(const wxString& serviceName);

// Receives the item of every request a connection of the same user made; returns false to
// leave it unanswered. It runs on the thread of the event loop and must only queue work,
// since the sender waits for the reply.
using TbqPrivateRequestReceiver = std::function<bool(const wxString& item)>;

class TbqPrivateServerConnection;

class TbqPrivateServer : public wxTCPServer
{
public:
    // Items longer than maxItemBytes in UTF-8 are no sender of ours. lockFd, when not -1, is a
    // single-instance lock beside the socket: the server owns it and releases it when it goes,
    // also when Create failed and the server is deleted.
    TbqPrivateServer(const wxString& topic, TbqPrivateRequestReceiver receiver, std::size_t maxItemBytes,
                     int lockFd = -1);
    ~TbqPrivateServer() override;
    TbqPrivateServer(const TbqPrivateServer&) = delete;
    TbqPrivateServer& operator=(const TbqPrivateServer&) = delete;

    // Serves the socket; its descriptor stays out of the children this process starts.
    bool Create(const wxString& serverName) override;

    // Only the server's topic gets a connection.
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

    // Disconnects and deletes every open connection.
    void CloseConnections();
    std::size_t GetConnectionCount() const { return m_Connections.size(); }

private:
    friend class TbqPrivateServerConnection;

    wxString m_Topic;
    TbqPrivateRequestReceiver m_Receiver;
    std::size_t m_MaxItemBytes;
    int m_LockFd;
    // The open connections, deleted with the server.
    std::set<TbqPrivateServerConnection*> m_Connections;
};

class TbqPrivateServerConnection : public wxTCPConnection
{
public:
    explicit TbqPrivateServerConnection(TbqPrivateServer& server);
    ~TbqPrivateServerConnection() override;

    // Passes the item to the server's receiver and replies 0 (4 bytes) when it took it. A peer
    // of another user, another topic or an item over the server's limit get no reply data and
    // nothing is passed on.
    const void* OnRequest(const wxString& topic, const wxString& item, size_t* size, wxIPCFormat format) override;

private:
    TbqPrivateServer& m_Server;
    std::int32_t m_Reply = 0;
};

// Requests item on topic from the service serving socketPath; logs nothing. Returns false when
// nothing serves it (or socketPath is empty); otherwise true, with answer the 32-bit integer at
// the start of the reply, or -1 when the reply held no data.
bool RequestPrivateService(const wxString& socketPath, const wxString& topic, const wxString& item,
                           std::int32_t& answer);
