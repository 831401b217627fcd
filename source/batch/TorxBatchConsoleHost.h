// The batch stitcher without a window: its log on standard output, "空闲" whenever it becomes
// idle, questions answered Cancel, SIGINT or SIGTERM ending it once the running job ended, and
// a refused start line or a start told to close when done with nothing queued ending it at once.
#pragma once

#include "TorxBatchStitcherHost.h"

#include <wx/string.h>

#include <iosfwd>
#include <vector>

class TorxBatchStitcherController;
class TorxDataUnit;

class TorxBatchConsoleHost : public TorxBatchStitcherHost
{
public:
    explicit TorxBatchConsoleHost(std::ostream& out);

    void Attach(TorxBatchStitcherController& controller) { m_Controller = &controller; }
    // Switches processing off; the host ends with 130 once no job runs.
    void Interrupt();
    // After a close request 0, or 1 when any job failed or the start line was refused; 130
    // after an interrupt.
    int GetExitStatus() const { return m_ExitStatus; }

    void AppendLog(const wxString& text, bool replacesPlaceholder, bool showLog) override;
    void ClearLog(const wxString& placeholder) override;
    void SetTitle(const wxString& title) override;
    void RequestClose() override;
    bool WaitsForItsUser() const override { return false; }
    void RefreshCommands() override;
    void RefreshRecentLists() override;

private:
    void End(int exitStatus);

    std::ostream& m_Out;
    TorxBatchStitcherController* m_Controller = nullptr;
    bool m_IdleShown = false;
    bool m_Interrupted = false;
    int m_ExitStatus = 0;
};

// The batch stitcher of a start in batch mode: processes the start's arguments, serves
// socketPath (empty: no server) under the single-instance lock lockFd (-1: none), and runs
// the event loop until it closes. Returns the process's exit status.
int RunBatchConsoleHost(TorxDataUnit& dataUnit, const std::vector<wxString>& arguments, const wxString& socketPath,
                        int lockFd);
