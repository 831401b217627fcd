// The capture time of an image file and the other photographs of the same series.
#include "TorxRelatedImages.h"

#include "TbqFileSystem.h"
#include "TbqFileUtilities.h"
#include "TbqPaths.h"
#include "TvkCameraMetadata.h"

#include <map>

namespace
{
using TimeIndex = std::multimap<std::int64_t, wxString>;

// Covers both failure values of GetFileTime, -1 for EXIF and 0 for the modification time. A file
// truly dated at the epoch counts as unreadable too.
bool IsReadableTime(std::int64_t time)
{
    return time != -1 && time != 0;
}

// Equal times keep the order of the folder listing: a multimap inserts behind equal keys.
void IndexFolder(const wxString& imagePath, bool useExif, TimeIndex& index)
{
    // A bare file name has no folder part and means the current folder.
    wxString folder = ExtractFilePath(imagePath);
    folder = folder.empty() ? wxString("./") : IncludeTrailingBackslash(folder);
    std::vector<wxString> files;
    ListFiles(folder, "*" + GetDottedExtension(imagePath), files, false, true);
    for (const wxString& file : files)
    {
        const std::int64_t time = GetFileTime(file, useExif);
        if (IsReadableTime(time))
            index.emplace(time, file);
    }
}

void Append(const wxString& imagePath, const wxString& file, std::vector<wxString>& related)
{
    if (!IsSameFile(file, imagePath))
        related.push_back(file);
}
}

std::int64_t GetFileTime(const wxString& path, bool useExif)
{
    if (!useExif)
        return GetFileTimeMicroseconds(path) / 1000;
    // Turning the exception into -1 lets IndexFolder skip one file without EXIF data; otherwise
    // that file would end the whole search.
    try
    {
        return ReadExifDateTime(path);
    }
    catch (...)
    {
        return -1;
    }
}

void FindRelatedImages(const wxString& imagePath, std::vector<wxString>& related, int gapSeconds, bool useExif)
{
    try
    {
        const std::int64_t own = GetFileTime(imagePath, useExif);
        if (!IsReadableTime(own))
            return;
        TimeIndex index;
        IndexFolder(imagePath, useExif, index);
        // The first entry with the image's own time: files of equal time all fall to the forward
        // walk, and the backward walk meets strictly earlier ones.
        const auto start = index.lower_bound(own);
        if (start == index.end() || start->first != own)
            return;
        // Widened before the multiplication, since 3,000,000 seconds in milliseconds no longer fit
        // 32 bits.
        const std::int64_t gap = static_cast<std::int64_t>(gapSeconds) * 1000;
        std::int64_t previous = own;
        // The gap is measured from the file before, not from the image. With a gap of 5 s, files 4
        // s and 8 s later belong to the run, and one 14 s later ends it.
        for (auto entry = start; entry != index.end() && entry->first - previous <= gap; ++entry)
        {
            Append(imagePath, entry->second, related);
            previous = entry->first;
        }
        // The forward walk has moved previous to the end of the run, so the backward walk must
        // start from the image's time again.
        previous = own;
        for (auto entry = start; entry != index.begin();)
        {
            --entry;
            if (previous - entry->first > gap)
                break;
            Append(imagePath, entry->second, related);
            previous = entry->first;
        }
    }
    catch (...)
    {
        // A folder that cannot be listed or a file that vanished ends the search.
    }
}
