// A host of the batch stitcher's controller that shows nothing, for tests and the fuzz target
// that only look at the queue.
#pragma once

#include "TorxBatchStitcherHost.h"

struct QuietBatchHost : TorxBatchStitcherHost
{
    void AppendLog(const wxString&, bool, bool) override {}
    void ClearLog(const wxString&) override {}
    void SetTitle(const wxString&) override {}
    void RequestClose() override {}
    bool WaitsForItsUser() const override { return true; }
    void RefreshCommands() override {}
    void RefreshRecentLists() override {}
};
