// The "-savepts" file of a console stitch, checked before the job runs.
#pragma once

#include <wx/string.h>

// Throws OrvexUsageError when savePath names one of the project's images (as the stitch's
// output check judges sameness) or a file the job's stitch writes or clears away: the aligned
// project written there would destroy the photo, or the stitch would write over or delete it. An empty save path passes.
// A project file that cannot be read throws its TvkException, as the job would.
void CheckConsoleSavePath(const wxString& projectFile, const wxString& savePath);
