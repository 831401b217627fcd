// The background HTTP client: a detached worker per request and the state it shares with
// the client.
#include "TbqBackgroundHTTPClient.h"

#include "CrashHandler.h"
#include "TbqTextEncoding.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <wx/app.h>
#include <wx/protocol/http.h>
#include <wx/sckaddr.h>

#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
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

// Publishes the connected socket of the request, so that the client's destructor can shut it
// down and end a read the server holds; forgotten before the socket is closed.
class PublishedSocket
{
public:
    explicit PublishedSocket(SharedState& state) : m_State(state) {}
    ~PublishedSocket()
    {
        std::scoped_lock lock(m_State.lock);
        m_State.socket = -1;
    }

    // False when the request was stopped meanwhile.
    bool Publish(int socket)
    {
        std::scoped_lock lock(m_State.lock);
        m_State.socket = socket;
        return !m_State.stop;
    }

private:
    SharedState& m_State;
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

// Reads blocks with read (bytes, count) -> bytes read until it gives none. False when the
// request was stopped or the body is longer than maxBodyBytes.
template <class ReadBlock>
bool ReadBody(SharedState& state, std::size_t maxBodyBytes, ReadBlock read, std::string& body)
{
    std::string block(kBlockBytes, '\0');
    for (;;)
    {
        if (StopRequested(state))
            return false;
        const std::size_t count = read(block.data(), block.size());
        if (count == 0)
            return true;
        if (body.size() + count > maxBodyBytes)
            return false;
        body.append(block.data(), count);
    }
}

// wxHTTP gives no stream for an answer other than success and leaves the rest of its
// header lines unread on the socket; the body follows the first empty line.
bool ReadBodyAfterHeaders(SharedState& state, std::size_t maxBodyBytes, wxHTTP& http, std::string& body)
{
    const auto read = [&](char* bytes, std::size_t count) {
        http.Read(bytes, static_cast<wxUint32>(count));
        return static_cast<std::size_t>(http.LastCount());
    };
    if (!ReadBody(state, maxBodyBytes, read, body))
        return false;
    const std::size_t headersEnd = body.find("\r\n\r\n");
    body.erase(0, headersEnd == std::string::npos ? body.size() : headersEnd + 4);
    return true;
}

// The whole body, or status 0 and no text when there is none, the request was stopped or the
// body is longer than maxBodyBytes. The body is decoded once, whole, so that no character is
// split between blocks.
Response Fetch(SharedState& state, const wxString& host, int port, const wxString& path, std::size_t maxBodyBytes)
{
    if (host.empty() || port < 1 || port > 65535)
        return {};
    wxHTTP http;
    http.SetTimeout(kTimeoutSeconds);
    http.SetFlags(wxSOCKET_BLOCK);
    if (StopRequested(state) || !http.Connect(host, static_cast<unsigned short>(port)))
        return {};
    // wxHTTP connects inside GetInputStream, so a stop while the server holds back the
    // response headers takes effect at the socket timeout; one during the body at once.
    std::unique_ptr<wxInputStream> stream(http.GetInputStream(path));
    const int code = http.GetResponse();
    if (!stream && (code <= 0 || !http.IsConnected()))
        return {};
    PublishedSocket published(state);
    if (!published.Publish(static_cast<int>(http.GetSocket())))
        return {};
    std::string body;
    const bool whole =
        stream ? ReadBody(state, maxBodyBytes,
                          [&](char* bytes, std::size_t count) { return stream->Read(bytes, count).LastRead(); }, body)
               : ReadBodyAfterHeaders(state, maxBodyBytes, http, body);
    if (!whole)
        return {};
    return {code, wxString(body.data(), LocalTextConversion(), body.size())};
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
