// The background HTTP client: a detached worker per request and the state it shares with
// the client.
#include "TbqBackgroundHTTPClient.h"

#include "CrashHandler.h"
#include "TbqTextEncoding.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <wx/app.h>
#include <wx/socket.h>

#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

wxDEFINE_EVENT(bqEVT_HTTP_THREAD_DONE, wxThreadEvent);
wxDEFINE_EVENT(bqEVT_HTTP_RESULT, wxThreadEvent);

// Shared by the client and its worker, freed by whichever lets go last. The client may go
// first: it then clears client, so the worker posts to nobody.
struct TbqBackgroundHTTPClient::SharedState
{
    std::mutex lock;
    std::condition_variable releaseSignal;
    TbqBackgroundHTTPClient* client = nullptr;
    bool stop = false;
    bool released = false;
    int socket = -1; // the worker's connected socket while it has one
    int status = -1;
    wxString text;
};

namespace
{
constexpr long kTimeoutSeconds = 10;
constexpr std::size_t kBlockBytes = 64000;

std::atomic<TbqBackgroundHTTPClient::ThreadEndHook> g_ThreadEndHook{nullptr};

using SharedState = TbqBackgroundHTTPClient::SharedState;

// Publishes the request's socket from its creation, so that the client's destructor can
// shut it down and end a read the server holds; forgotten before it is closed.
class PublishedSocket
{
public:
    explicit PublishedSocket(SharedState& state) : m_State(state) {}
    ~PublishedSocket() { Close(); }
    PublishedSocket(const PublishedSocket&) = delete;
    PublishedSocket& operator=(const PublishedSocket&) = delete;

    void Close()
    {
        {
            std::scoped_lock lock(m_State.lock);
            m_State.socket = -1;
        }
        if (m_Socket >= 0)
            ::close(m_Socket);
        m_Socket = -1;
    }

    // False when the request was stopped meanwhile.
    bool Publish(int socket)
    {
        m_Socket = socket;
        std::scoped_lock lock(m_State.lock);
        m_State.socket = socket;
        return !m_State.stop;
    }

private:
    SharedState& m_State;
    int m_Socket = -1;
};

bool StopRequested(SharedState& state)
{
    std::scoped_lock lock(state.lock);
    return state.stop;
}

struct Response
{
    int status = 0;
    wxString text;
};

// Plain blocking POSIX sockets, not wxSocket: a wxSocket registers its descriptor with the
// shared event-loop dispatcher even in blocking mode, so the main thread's loop would call
// into a socket this thread is using or has already destroyed.
int ConnectTo(PublishedSocket& published, const std::string& host, int port)
{
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    for (addrinfo* address = found; address; address = address->ai_next)
    {
        const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0)
            continue;
        const timeval timeout{kTimeoutSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (!published.Publish(fd))
            return -1;
        if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0)
            return fd;
        published.Close();
    }
    return -1;
}

bool SendAll(int fd, const std::string& bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();)
    {
        const ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

// The value of the header block's Content-Length, when it has a valid one. The block holds
// the status line and the header lines, each ended by CR LF; names are case-insensitive.
std::optional<std::size_t> ContentLength(const std::string& headers)
{
    std::string lower(headers.size(), '\0');
    std::transform(headers.begin(), headers.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::string kField = "\r\ncontent-length:";
    const std::size_t field = lower.find(kField);
    if (field == std::string::npos)
        return std::nullopt;
    const std::size_t end = lower.find("\r\n", field + 2);
    const std::size_t first = lower.find_first_not_of(" \t", field + kField.size());
    if (first >= end)
        return std::nullopt;
    std::size_t value = 0;
    const auto [last, error] = std::from_chars(lower.data() + first, lower.data() + end, value);
    if (error == std::errc::invalid_argument ||
        lower.find_first_not_of(" \t", static_cast<std::size_t>(last - lower.data())) < end)
        return std::nullopt;
    // Longer than any number is longer than the cap too.
    return error == std::errc::result_out_of_range ? std::numeric_limits<std::size_t>::max() : value;
}

// The whole body, or status 0 and no text when there is none, the request was stopped or the
// body is longer than maxBodyBytes. A reply with a Content-Length ends after that many bytes,
// whether or not the server closes the connection, and is none when it closes before them;
// one without ends when it closes. The body
// is decoded once, whole, so that no character is split between blocks.
Response Fetch(SharedState& state, const wxString& host, int port, const wxString& path, std::size_t maxBodyBytes)
{
    if (host.empty() || port < 1 || port > 65535)
        return {};
    PublishedSocket published(state);
    const std::string hostBytes = host.utf8_string();
    const int fd = ConnectTo(published, hostBytes, port);
    if (fd < 0)
        return {};
    const std::string request = "GET " + path.utf8_string() + " HTTP/1.0\r\nHost: " + hostBytes +
                                "\r\nUser-Agent: wxWidgets 3.x\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    if (!SendAll(fd, request))
        return {};
    // Headers and body arrive together; the headers are bounded apart from the body's cap.
    constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
    std::string reply;
    std::string block(kBlockBytes, '\0');
    std::size_t headersEnd = std::string::npos;
    std::optional<std::size_t> length;
    for (;;)
    {
        if (StopRequested(state))
            return {};
        if (length && reply.size() - (headersEnd + 4) >= *length)
            break;
        const ssize_t count = ::recv(fd, block.data(), block.size(), 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return {};
        if (count == 0)
            break;
        reply.append(block.data(), static_cast<std::size_t>(count));
        if (headersEnd == std::string::npos)
        {
            headersEnd = reply.find("\r\n\r\n");
            if (headersEnd == std::string::npos && reply.size() > kMaxHeaderBytes)
                return {};
            if (headersEnd != std::string::npos)
                length = ContentLength(reply.substr(0, headersEnd + 2));
            if (length && *length > maxBodyBytes)
                return {};
        }
        if (headersEnd != std::string::npos && reply.size() - (headersEnd + 4) > maxBodyBytes)
            return {};
    }
    if (StopRequested(state) || headersEnd == std::string::npos)
        return {};
    // Closed before the length it announced: the server failed in the middle of its answer.
    if (length && reply.size() - (headersEnd + 4) < *length)
        return {};
    // "HTTP/1.x NNN reason"
    int code = 0;
    if (reply.compare(0, 5, "HTTP/") != 0 || std::sscanf(reply.c_str(), "HTTP/%*s %3d", &code) != 1 || code <= 0)
        return {};
    const char* body = reply.data() + headersEnd + 4;
    const std::size_t bodyBytes = std::min(reply.size() - (headersEnd + 4), length.value_or(reply.size()));
    return {code, wxString(body, LocalTextConversion(), bodyBytes)};
}

void RunRequest(std::shared_ptr<SharedState> state, wxString host, int port, wxString path, std::size_t maxBodyBytes)
{
    platform::ThreadSignalStack signalStack;
    Response response = Fetch(*state, host, port, path, maxBodyBytes);
    {
        std::unique_lock lock(state->lock);
        state->status = state->stop ? -2 : response.status;
        state->text = std::move(response.text);
        if (state->client && wxTheApp)
            wxQueueEvent(state->client, new wxThreadEvent(bqEVT_HTTP_THREAD_DONE));
        state->releaseSignal.wait(lock, [&] { return state->released; });
    }
    if (const auto hook = g_ThreadEndHook.load())
        hook();
}
}

TbqBackgroundHTTPClient::TbqBackgroundHTTPClient()
{
    Bind(bqEVT_HTTP_THREAD_DONE, &TbqBackgroundHTTPClient::OnThreadDone, this);
}

TbqBackgroundHTTPClient::~TbqBackgroundHTTPClient()
{
    Unbind(bqEVT_HTTP_THREAD_DONE, &TbqBackgroundHTTPClient::OnThreadDone, this);
    if (!m_Running)
        return;
    std::scoped_lock lock(m_Running->lock);
    m_Running->client = nullptr;
    m_Running->stop = true;
    if (m_Running->socket >= 0)
        ::shutdown(m_Running->socket, SHUT_RDWR);
    m_Running->released = true;
    m_Running->releaseSignal.notify_all();
}

void TbqBackgroundHTTPClient::SetNotifyTarget(wxEvtHandler* target, int id)
{
    m_NotifyTarget = target;
    m_NotifyId = id;
}

void TbqBackgroundHTTPClient::Start(const wxString& host, int port, const wxString& path)
{
    if (m_Running)
        throw TvkException(wxString::FromUTF8("已运行中"));
    wxSocketBase::Initialize();
    m_Status = -1;
    m_Text.clear();
    auto state = std::make_shared<SharedState>();
    state->client = this;
    try
    {
        std::thread(RunRequest, state, host, port, path, m_MaxBodyBytes).detach();
    }
    catch (const std::system_error&)
    {
        throw TvkException(TranslateText(wxString::FromUTF8("未能创建线程")));
    }
    m_Running = std::move(state);
}

void TbqBackgroundHTTPClient::GetResult(int& status, wxString& text) const
{
    status = m_Status;
    text = m_Text;
}

void TbqBackgroundHTTPClient::SetThreadEndHook(ThreadEndHook hook)
{
    g_ThreadEndHook = hook;
}

void TbqBackgroundHTTPClient::OnThreadDone(wxThreadEvent&)
{
    if (m_Running)
    {
        std::scoped_lock lock(m_Running->lock);
        m_Status = m_Running->status;
        m_Text = m_Running->text;
        m_Running->released = true;
        m_Running->releaseSignal.notify_all();
    }
    m_Running.reset();
    if (m_NotifyTarget && wxTheApp)
        wxQueueEvent(m_NotifyTarget, new wxThreadEvent(bqEVT_HTTP_RESULT, m_NotifyId));
}
