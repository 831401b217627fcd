// The batch builder's job on the worker thread: a folder tree scanned, and the images of each
// folder grouped into proposed projects per folder, by count or by capture time and EXIF values.
#pragma once

#include "TorxBatchBuilderProject.h"
#include "TorxBatchFinderSettings.h"

#include <wx/string.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

class TvkMultiLevelProgress;

// What one scan has met so far: the folders it entered, by device and inode (a folder that
// links lead to again is scanned once), and the refusals of the images it left out because a
// project file could not hold their names, one a line.
struct TorxFolderScanState
{
    std::set<std::pair<std::uint64_t, std::uint64_t>> enteredFolders;
    wxString refusals;
};

// Groups the images of folder, then scans its subfolders, each list in UTF-16 code-unit order
// of the paths; projects are appended to found under lock. A folder that cannot be read
// throws "未能读取文件夹: " followed by the folder with its trailing '/'.
void ScanSourceFolder(TvkMultiLevelProgress* progress, const TorxBatchFinderSettings& settings,
                      TorxBatchBuilderProjects& found, wxString folder, int depth, std::recursive_mutex& lock,
                      TorxFolderScanState& scan);

// Appends the projects the settings' mode makes of one folder's sorted images to found.
void GroupImagesIntoProjects(TvkMultiLevelProgress* progress, const TorxBatchFinderSettings& settings,
                             TorxBatchBuilderProjects& found, const std::vector<wxString>& imageFiles,
                             std::recursive_mutex& lock);
