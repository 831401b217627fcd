// The profiler window: the lines of the process's timers, shown while the user has it open.
#include "ProfilerFrame.h"

#include "TvkProfilerTimers.h"
#include "TvkTranslation.h"

#include <wx/app.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <mutex>

wxDEFINE_EVENT(bqEVT_PROFILER_TEXT, wxThreadEvent);

namespace
{
constexpr int kProfilerId = 10627;
constexpr int kPanelId = 10628;
constexpr int kTextId = 10629;

// Guards the one window against its destruction while another thread posts a line to it.
std::mutex& WindowLock()
{
    static std::mutex lock;
    return lock;
}
ProfilerFrame* g_Profiler = nullptr;

void ForgetWindow(const ProfilerFrame* window)
{
    const std::lock_guard<std::mutex> lock(WindowLock());
    if (g_Profiler != window)
        return;
    g_Profiler = nullptr;
    SetProfilerHook(nullptr);
}

// Any thread: hands the line to the window on the GUI thread, or drops it.
void AppendText(const wxString& line)
{
    const std::lock_guard<std::mutex> lock(WindowLock());
    if (g_Profiler == nullptr || wxTheApp == nullptr)
        return;
    auto* event = new wxThreadEvent(bqEVT_PROFILER_TEXT);
    event->SetString(line);
    wxQueueEvent(g_Profiler, event);
}
}

TvkProfilerTimers& ProfilerTimers()
{
    // Never destroyed: a section that opened at it may close while the process ends.
    static auto* timers = new TvkProfilerTimers(AppendText);
    return *timers;
}

ProfilerFrame::ProfilerFrame(wxWindow* parent)
    : wxDialog(parent, kProfilerId, TranslateText("Profiler"), wxDefaultPosition, wxSize(400, 300),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* panel = new wxPanel(this, kPanelId);
    m_Text = new wxTextCtrl(panel, kTextId, wxString(), wxDefaultPosition, wxSize(400, 300), wxTE_MULTILINE);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panelSizer->Add(m_Text, 1, wxEXPAND | wxALL, 5);
    panel->SetSizer(panelSizer);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    SetSizer(sizer);
    Bind(bqEVT_PROFILER_TEXT, &ProfilerFrame::OnText, this);
}

ProfilerFrame::~ProfilerFrame()
{
    // Destroyed with its parent rather than by DestroyProfiler.
    ForgetWindow(this);
}

void ProfilerFrame::OnText(wxThreadEvent& event)
{
    m_Text->AppendText(event.GetString());
}

void ShowProfiler(wxWindow* parent, bool show)
{
    if (show && GetProfiler() == nullptr)
    {
        auto* window = new ProfilerFrame(parent);
        // Under the timers' lock, so that no line slips between the window and the thread it
        // takes as the last writer.
        ProfilerTimers().AttachReader([window] {
            const std::lock_guard<std::mutex> lock(WindowLock());
            g_Profiler = window;
        });
        SetProfilerHook(&ProfilerTimers());
    }
    if (ProfilerFrame* window = GetProfiler())
        window->Show(show);
}

void DestroyProfiler()
{
    ProfilerFrame* window = GetProfiler();
    if (window == nullptr)
        return;
    ForgetWindow(window);
    window->Destroy();
}

ProfilerFrame* GetProfiler()
{
    const std::lock_guard<std::mutex> lock(WindowLock());
    return g_Profiler;
}
