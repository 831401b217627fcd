// The warnings a stitch gives before it starts, the estimate of its temporary disk space
// among them.
#pragma once

#include "TbqFileUtilities.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <wx/string.h>

#include <functional>
#include <vector>

class TorxProject;

// Appends the project's own warnings (with preview those of its temporary viewing copy) and,
// when the temporary space is short, the estimate; names are the warnings' option names
// without "Warn", the estimate's is empty (always shown). memory holds the swap folders.
void CollectStitchWarnings(TorxProject& project, std::vector<wxString>& messages, std::vector<wxString>& names,
                           bool preview, TvkVirtualMemoryManagerV2& memory = TvkVirtualMemoryManagerV2::Global());

// The estimate text; empty for a Weftmaker project (its stitcher needs space of its own that
// nobody can tell), and with onlyWhenShort when the space suffices.
wxString EstimateTempSpace(TorxProject& project, bool onlyWhenShort, bool preview,
                           TvkVirtualMemoryManagerV2& memory = TvkVirtualMemoryManagerV2::Global());

// The text for needed and available bytes; the same amount on both sides is not enough,
// since the swap files are not all that the stitch writes there.
wxString DescribeTempSpace(double needed, double available, bool pluginBlender);

// Free bytes on the swap folders, each filesystem counted once, however many folders share
// it. The default folder counts only when it is the only one. A folder whose space cannot be
// asked adds nothing.
double GetSwapFolderFreeSpace(TvkVirtualMemoryManagerV2& memory,
                              const std::function<double(const wxString&)>& freeSpace = GetDiskFreeSpace);
