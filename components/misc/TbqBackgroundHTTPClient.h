// One HTTP GET at a time on a worker thread, its result delivered later as an event.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <cstddef>
#include <memory>

// Thread to client; carries nothing, the client takes the result from the shared state.
wxDECLARE_EVENT(bqEVT_HTTP_THREAD_DONE, wxThreadEvent);
// Client to its notify target, with the notify id as the event's id.
wxDECLARE_EVENT(bqEVT_HTTP_RESULT, wxThreadEvent);

// Status values: -1 no result yet, -2 cancelled, 0 no connection or no response, otherwise
// the server's response code. The body is kept whatever the code. The window that asks never
// blocks: the request runs on a worker thread, and the client may be destroyed while it runs.
class TbqBackgroundHTTPClient : public wxEvtHandler
{
public:
    static constexpr std::size_t kDefaultMaxBodyBytes = 1 << 20;

    TbqBackgroundHTTPClient();
    // Returns at once: a running request is cut off at its socket and ends on its own.
    ~TbqBackgroundHTTPClient() override;

    // Null for none; the result is still kept for GetResult.
    void SetNotifyTarget(wxEvtHandler* target, int id);
    // A longer body counts as no response (status 0, empty text).
    void SetMaxBodyBytes(std::size_t bytes) { m_MaxBodyBytes = bytes; }

    // Throws TvkException "已运行中" while a request runs, "未能创建线程" when no thread
    // starts. An empty host or a port outside 1..65535 opens no socket and gives status 0.
    void Start(const wxString& host, int port, const wxString& path);
    void GetResult(int& status, wxString& text) const;

    // Called on the worker thread as it ends, after its last touch of anything shared (tests).
    using ThreadEndHook = void (*)();
    static void SetThreadEndHook(ThreadEndHook hook);

    struct SharedState;

private:
    void OnThreadDone(wxThreadEvent& event);

    std::shared_ptr<SharedState> m_Running; // null when idle
    int m_Status = -1;
    wxString m_Text;
    int m_NotifyId = 0;
    wxEvtHandler* m_NotifyTarget = nullptr;
    std::size_t m_MaxBodyBytes = kDefaultMaxBodyBytes;
};
