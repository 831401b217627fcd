// The modal "please wait" window that runs a long job on the GUI thread.
#include "TbqProgressWindow.h"

#include "TbqMessageBoxes.h"
#include "TorxErrorLogScope.h"
#include "TorxRunCatching.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <exception>
#include <utility>

// Runs a job on the GUI thread inside a modal loop. Run resets the window, queues a start event
// and enters ShowModal, whose loop delivers the event to OnStartJob, which calls the job. The
// progress object reports percent and text through static callbacks, and each report lets waiting
// messages through, so Cancel, Escape and close can arrive in the middle of the job. OnStartJob
// stores how the job ended in members, and Run turns them back into exceptions once the loop has
// ended.
wxDEFINE_EVENT(bqEVT_PROGRESS_WINDOW_START, wxCommandEvent);

wxBEGIN_EVENT_TABLE(TbqProgressWindow, wxDialog)
    EVT_SIZE(TbqProgressWindow::OnSize)
    EVT_BUTTON(kProgressCancelId, TbqProgressWindow::OnCancel)
    EVT_COMMAND(wxID_ANY, bqEVT_PROGRESS_WINDOW_START, TbqProgressWindow::OnStartJob)
    EVT_CHAR_HOOK(TbqProgressWindow::OnCharHook)
    EVT_CLOSE(TbqProgressWindow::OnClose)
    EVT_ICONIZE(TbqProgressWindow::OnIconize)
wxEND_EVENT_TABLE()

namespace
{
wxString Translated(const char* utf8)
{
    return TranslateText(wxString::FromUTF8(utf8));
}

// Must equal the size of m_TextLines in the header, since the loops index that array up to this
// count.
constexpr int kLineCount = 3;
constexpr int kMinimumWidth = 400;

// Head of a chain of nested windows: each one keeps the window it displaced in m_OuterRunning and
// puts it back when its job ends.
TbqProgressWindow* g_Running = nullptr;
}

TbqProgressWindow::TbqProgressWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                     const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style)
{
    CreateControls();
    m_Progress.SetPumpMessages(true);
    // The callbacks are static, so the window travels as the untyped pointer that OnPercent and
    // OnText cast back.
    m_Progress.SetPercentCallback(&TbqProgressWindow::OnPercent, this);
    m_Progress.SetTextCallback(&TbqProgressWindow::OnText, this);
    Centre();
}

void TbqProgressWindow::CreateControls()
{
    m_Panel = new wxPanel(this, kProgressPanelId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    m_Sizer = new wxBoxSizer(wxVERTICAL);
    m_Panel->SetSizer(m_Sizer);
    // Only the first line has a top border, so neighbouring lines lie 5 pixels apart instead of
    // 10.
    for (int line = 0; line < kLineCount; ++line)
    {
        m_TextLines[line] = new wxStaticText(m_Panel, kProgressFirstLineId + line, Translated("Static text"));
        // Full width, so that a longer text shows whole without laying the window out again.
        m_Sizer->Add(m_TextLines[line], 0, wxEXPAND | (line == 0 ? wxALL : wxLEFT | wxRIGHT | wxBOTTOM), 5);
    }
    // The range of 100 matches the clamp in ShowPercent. The height is 10 dialog units turned into
    // pixels, so it follows the font; the width is left to the sizer.
    m_Gauge = new wxGauge(m_Panel, kProgressGaugeId, 100, wxDefaultPosition,
                          wxSize(-1, m_Panel->ConvertDialogToPixels(wxSize(0, 10)).y), wxGA_HORIZONTAL);
    m_Sizer->Add(m_Gauge, 0, wxEXPAND | wxALL, 5);
    m_CancelButton = new wxButton(m_Panel, kProgressCancelId, Translated("按钮"));
    m_Sizer->Add(m_CancelButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(m_Panel, 1, wxEXPAND);
    SetSizer(outer);
}

void TbqProgressWindow::Run(const TbqProgressJob& job, int lineCount, bool askBeforeCancel, bool /*flag*/)
{
    m_Job = job;
    m_AskBeforeCancel = askBeforeCancel;
    m_Finished = false;
    m_Gauge->SetValue(0);
    m_CancelButton->SetLabel(Translated("取消"));
    // An earlier cancel leaves the button disabled, and RequestCancel would then ignore every
    // request of this run.
    m_CancelButton->Enable();
    for (wxStaticText* line : m_TextLines)
        line->SetLabel(wxString());
    m_Progress.Reset(true);
    SetLineCount(lineCount);
    // Queueing does not call the handler yet, so the outcome members below are still cleared
    // before the job starts. Handling the event at once would reach EndModal before ShowModal had
    // begun.
    wxQueueEvent(this, new wxCommandEvent(bqEVT_PROGRESS_WINDOW_START, 0));
    m_Cancelled = false;
    m_ErrorText.clear();
    m_UnknownFailure = nullptr;
    // ShowModal enables again exactly the windows it disabled.
    ShowModal();
    // The exchange empties the member before the throw, so the window does not hold on to the
    // exception. An unknown failure comes before a cancel, and a cancel before an error text.
    if (m_UnknownFailure)
        std::rethrow_exception(std::exchange(m_UnknownFailure, nullptr));
    if (m_Cancelled)
        throw TvkAbort();
    if (!m_ErrorText.empty())
        throw TvkException(m_ErrorText);
}

// Hidden lines take no room in the sizer. An n of 0 or less hides all three lines, and one above 3
// shows them all.
void TbqProgressWindow::SetLineCount(int n)
{
    for (int line = 0; line < kLineCount; ++line)
        m_Sizer->Show(m_TextLines[line], line < n);
    m_Panel->Layout();
    // Measured after the lines were shown or hidden. Contents of 260 x 90, for example, give a
    // client area of 400 x 90.
    const wxSize contents = m_Sizer->GetMinSize();
    SetClientSize(std::max(contents.x, kMinimumWidth), contents.y);
    Layout();
}

TbqProgressWindow* TbqProgressWindow::GetRunning()
{
    return g_Running;
}

void TbqProgressWindow::OnPercent(void* window, TvkMultiLevelProgress*, int percent)
{
    static_cast<TbqProgressWindow*>(window)->ShowPercent(percent);
}

void TbqProgressWindow::OnText(void* window, TvkMultiLevelProgress*, const wxString* text, int line)
{
    static_cast<TbqProgressWindow*>(window)->ShowText(*text, line);
}

void TbqProgressWindow::ShowPercent(int percent)
{
    // A report of 130 sets 100 and one of -5 sets 0, since the gauge accepts only values within
    // its range.
    m_Gauge->SetValue(std::clamp(percent, 0, 100));
    // Handlers such as OnCancel can run inside this call, while the job is still on the stack.
    m_Progress.PumpMessages();
}

void TbqProgressWindow::ShowText(const wxString& text, int line)
{
    if (line >= 0 && line < kLineCount)
        m_TextLines[line]->SetLabel(text);
    m_Progress.PumpMessages();
}

void TbqProgressWindow::OnSize(wxSizeEvent& event)
{
    Layout();
    event.Skip();
}

void TbqProgressWindow::OnStartJob(wxCommandEvent&)
{
    m_OuterRunning = g_Running;
    g_Running = this;
    try
    {
        // Aborts and the failures it knows come back in the outcome; exceptions of other types
        // reach the catch below, so none unwinds through the modal loop.
        const TvkJobOutcome outcome = RunCatchingFailures(
            [this] {
                // An error that a library logs inside the job fails the job.
                TorxErrorLogScope errorsThrow;
                // Calling an empty std::function would throw; without a job the run simply
                // succeeds.
                if (m_Job)
                    m_Job(&m_Progress);
            },
            TranslateText(OutOfMemoryText()));
        m_Cancelled = outcome.aborted;
        m_ErrorText = outcome.error;
    }
    catch (...)
    {
        // Kept for Run, which throws it on to the crash dump once the modal loop has ended.
        m_UnknownFailure = std::current_exception();
    }
    // Reached on every path, because the try block lets no exception out.
    g_Running = m_OuterRunning;
    // However the job left, a Cancel still queued finds nothing to cancel.
    m_Finished = true;
    EndModal(0);
}

void TbqProgressWindow::OnCancel(wxCommandEvent&)
{
    RequestCancel();
}

void TbqProgressWindow::RequestCancel()
{
    // The disabled button also marks a cancel already requested, which matters for Escape and
    // close, as they do not go through the button.
    if (m_Finished || !m_CancelButton->IsEnabled())
        return;
    if (m_AskBeforeCancel && !ConfirmCancel())
        return;
    // This does not close the window: it stays open, with its button disabled, until the job
    // returns or throws and OnStartJob ends the loop.
    m_Progress.Abort();
    m_CancelButton->Disable();
}

bool TbqProgressWindow::ConfirmCancel()
{
    try
    {
        return AskYesNo(Translated("中止当前操作吗?"), false);
    }
    catch (const TvkAbort&)
    {
        // The question closed without an answer: the job goes on.
        return false;
    }
}

void TbqProgressWindow::OnCharHook(wxKeyEvent& event)
{
    // Escape is not skipped, so the dialog's own handling of the key cannot end the modal loop
    // under a running job.
    if (event.GetKeyCode() == WXK_ESCAPE)
        RequestCancel();
    else
        event.Skip();
}

// The window closes only when the job has left; until then closing asks for a cancel.
void TbqProgressWindow::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto())
        event.Veto();
    RequestCancel();
}

// Minimising the progress window minimises the whole application, restoring restores it.
void TbqProgressWindow::OnIconize(wxIconizeEvent& event)
{
    auto* top = wxDynamicCast(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxTopLevelWindow);
    // Without the comparison with this, the window would iconize itself again from its own event
    // when it is the top window.
    if (top && top != this)
        top->Iconize(event.IsIconized());
}

void RunWithProgressWindow(wxWindow* parent, const TbqProgressJob& job, int lineCount, bool askBeforeCancel,
                           bool flag)
{
    long style = wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxFRAME_NO_TASKBAR;
    // OnIconize passes minimising on to the top window, so the box is offered only when that
    // window is the parent.
    if (parent && wxTheApp && parent == wxTheApp->GetTopWindow())
        style |= wxMINIMIZE_BOX;
    // The size is provisional: Run calls SetLineCount, which fits the window to its contents.
    auto* window = new TbqProgressWindow(parent, kProgressWindowId, Translated("请稍候..."), wxDefaultPosition,
                                         wxSize(300, 49), style);
    // Run throws after a cancel or a failure, so a destructor has to do the clean-up. Destroy,
    // unlike delete, lets wxWidgets put off the deletion until pending events are handled.
    struct DeferredDestroy
    {
        TbqProgressWindow* window;
        ~DeferredDestroy() { window->Destroy(); }
    } destroy{window};
    window->Run(job, lineCount, askBeforeCancel, flag);
}
