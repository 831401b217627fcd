// The profiler window: the lines of the process's timers, shown while the user has it open.
#pragma once

#include <wx/dialog.h>

#include <cstdint>

class TvkProfilerTimers;
class wxTextCtrl;
class wxThreadEvent;

// Carries one line from any thread to the window.
wxDECLARE_EVENT(bqEVT_PROFILER_TEXT, wxThreadEvent);

// At most one exists. While it does, it receives the process's timer lines and the named
// sections of TvkProfilerScope.
class ProfilerFrame : public wxDialog
{
public:
    explicit ProfilerFrame(wxWindow* parent);
    ~ProfilerFrame() override;

    wxTextCtrl* GetTextCtrl() const { return m_Text; }

private:
    void OnText(wxThreadEvent& event);

    wxTextCtrl* m_Text;
};

// Creates the window over parent when there is none and show is set; then shows or hides it.
void ShowProfiler(wxWindow* parent, bool show);
// Destroys the window when there is one.
void DestroyProfiler();
// The window, or null.
ProfilerFrame* GetProfiler();

// The process's timers (TvkProfilerTimers); they run whether or not the window exists, whose
// absence only drops their lines.
TvkProfilerTimers& ProfilerTimers();
