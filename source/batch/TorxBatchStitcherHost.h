// What the batch stitcher's controller needs of the window or console that hosts it.
#pragma once

#include <wx/string.h>

// Questions go through the installed message presenter, which the host provides.
class TorxBatchStitcherHost
{
public:
    virtual ~TorxBatchStitcherHost() = default;

    // Adds whole lines to the log. replacesPlaceholder: the log showed only its placeholder,
    // which the text replaces. showLog asks to bring the log into view.
    virtual void AppendLog(const wxString& text, bool replacesPlaceholder, bool showLog) = 0;
    // The log shows nothing but the placeholder.
    virtual void ClearLog(const wxString& placeholder) = 0;
    virtual void SetTitle(const wxString& title) = 0;
    // Asks the host to close, with the host's own close rules (not forced).
    virtual void RequestClose() = 0;
    // Whether the host waits for its user: a window stays open on a failed last job, on a
    // refused start line and on an empty queue told to close when done, which its user sees
    // and may mend; a console, which nobody watches, ends there and tells it by its status.
    virtual bool WaitsForItsUser() const = 0;
    // The controller's flags, the queue or the open list changed: the host refreshes its
    // commands and status line.
    virtual void RefreshCommands() = 0;
    // The data unit's recent batch lists changed.
    virtual void RefreshRecentLists() = 0;
};
