// The modal "please wait" window that runs a long job on the GUI thread with a gauge, up to
// three text lines and a Cancel button.
#pragma once

#include "TvkMultiLevelProgress.h"

#include <wx/dialog.h>
#include <wx/event.h>

#include <exception>
#include <functional>

class wxBoxSizer;
class wxButton;
class wxGauge;
class wxIconizeEvent;
class wxPanel;
class wxStaticText;

// Posted by the window to itself before its modal loop, so the job starts inside that loop.
wxDECLARE_EVENT(bqEVT_PROGRESS_WINDOW_START, wxCommandEvent);

enum
{
    kProgressWindowId = 10148,
    kProgressPanelId = 10178,
    kProgressGaugeId = 10179,
    kProgressCancelId = 10180,
    kProgressFirstLineId = 10194, // lines 1 and 2 follow
};

using TbqProgressJob = std::function<void(TvkMultiLevelProgress* progress)>;

class TbqProgressWindow : public wxDialog
{
public:
    TbqProgressWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                      const wxSize& size, long style);

    // Runs job modally: returns when it returned, throws TvkAbort after a cancel and
    // TvkException with the kept message after a failure; other kinds pass on unchanged once
    // the window has left its loop. lineCount: text lines shown (1 to 3); askBeforeCancel:
    // Cancel asks first; flag has no effect.
    void Run(const TbqProgressJob& job, int lineCount, bool askBeforeCancel, bool flag);
    // Shows text lines 0 to n - 1 and fits the window to them, at least 400 pixels wide.
    void SetLineCount(int n);

    // What the progress object reports: the gauge clamped to 0..100; a text for line 0, 1 or
    // 2 (another line changes none). Both then let waiting window messages through.
    void ShowPercent(int percent);
    void ShowText(const wxString& text, int line);

    TvkMultiLevelProgress& GetProgress() { return m_Progress; }
    // The running window's, innermost first; null when none runs.
    static TbqProgressWindow* GetRunning();

private:
    void CreateControls();
    static void OnPercent(void* window, TvkMultiLevelProgress* progress, int percent);
    static void OnText(void* window, TvkMultiLevelProgress* progress, const wxString* text, int line);
    void OnSize(wxSizeEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnStartJob(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnIconize(wxIconizeEvent& event);
    // The Cancel button's action; Escape and the close command take it too.
    void RequestCancel();
    // The question before a cancel; true for Yes.
    bool ConfirmCancel();

    wxPanel* m_Panel = nullptr;
    wxBoxSizer* m_Sizer = nullptr;
    wxStaticText* m_TextLines[3] = {};
    wxGauge* m_Gauge = nullptr;
    wxButton* m_CancelButton = nullptr;
    TvkMultiLevelProgress m_Progress;
    TbqProgressJob m_Job;
    bool m_AskBeforeCancel = false;
    bool m_Finished = false;
    bool m_Cancelled = false;
    wxString m_ErrorText;
    std::exception_ptr m_UnknownFailure;
    TbqProgressWindow* m_OuterRunning = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// Creates the window over parent (id 10148, "请稍候...", 300 x 49), runs the job in it and
// destroys it; throws what Run throws. The window may minimise the application when parent
// is the top window.
void RunWithProgressWindow(wxWindow* parent, const TbqProgressJob& job, int lineCount, bool askBeforeCancel,
                           bool flag);
