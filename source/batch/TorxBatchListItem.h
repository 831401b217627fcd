// One job of the batch stitcher's queue, and the queue itself.
#pragma once

#include "TvkObservableArray.h"

#include <wx/string.h>

struct TorxBatchListItem
{
    enum State
    {
        Queued = 0,
        Failed = 1,
        Done = 2,
    };

    // Absolute path of the project file, as queued.
    wxString fileName;
    int state = Queued;
    // Once the job ended without being cancelled it leaves the queue and its file is deleted.
    bool deleteWhenDone = false;
};

// Processing order is queue order. Running is no state: the controller knows the running job
// by its index.
using TorxBatchQueue = TvkObservableArray<TorxBatchListItem>;
