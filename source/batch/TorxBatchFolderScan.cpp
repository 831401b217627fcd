// The batch builder's job on the worker thread: a folder tree scanned, and the images of each
// folder grouped into proposed projects per folder, by count or by capture time and EXIF values.
#include "TorxBatchFolderScan.h"

#include "TbqFileSystem.h"
#include "TbqPaths.h"
#include "TorxImageInfo.h"
#include "TorxImageMetadata.h"
#include "TorxTranslateUtf8.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace
{
using Groups = std::vector<std::vector<wxString>>;

// Lets unique_ptr close the directory on every way out of ReadFolder, exceptions included; it is
// not called for a null pointer.
struct DirectoryCloser
{
    void operator()(DIR* directory) const { closedir(directory); }
};

[[noreturn]] void ThrowCannotReadFolder(const wxString& folder)
{
    throw TvkException(TranslateUtf8("未能读取文件夹: ") + folder);
}

// The subfolders and the image files of one folder, hidden ones included.
struct FolderEntries
{
    std::vector<wxString> subfolders;
    std::vector<wxString> images;
};

// false when the folder was entered before.
bool ReadFolder(const wxString& folder, const TorxBatchFinderSettings& settings, TorxFolderScanState& scan,
                FolderEntries& entries)
{
    // A path without a native form comes out empty here and is reported like a folder that opendir
    // refuses.
    const std::string native = NativePath(folder);
    std::unique_ptr<DIR, DirectoryCloser> directory(native.empty() ? nullptr : opendir(native.c_str()));
    struct stat self{};
    // The identity is taken from the open descriptor, not from the path, so it belongs to the very
    // directory that is read below.
    if (!directory || fstat(dirfd(directory.get()), &self) != 0)
        ThrowCannotReadFolder(folder);
    // The insertion tests and records in one step. A link inside a folder that leads back to a
    // parent finds the parent's device and inode already present, which ends the recursion.
    if (!scan.enteredFolders.insert({self.st_dev, self.st_ino}).second)
        return false;
    for (;;)
    {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared before each call because fstatat may have set it for the entry before, for
        // instance on a dangling link.
        errno = 0;
        const dirent* entry = readdir(directory.get());
        if (!entry)
            break;
        // Following ".." would lead the scan out of the source folder into its parent.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const wxString name = PathFromNative(entry->d_name);
        struct stat info{};
        // Links are followed: a link to a folder is a folder. Pipes, sockets and devices are
        // no images: opening a pipe to read its camera data would block.
        const bool known = fstatat(dirfd(directory.get()), entry->d_name, &info, 0) == 0;
        // An entry that fstatat cannot resolve is neither taken as a folder nor skipped here; its
        // extension alone decides.
        if (known && S_ISDIR(info.st_mode))
            entries.subfolders.push_back(folder + name);
        else if (known && !S_ISREG(info.st_mode))
            continue;
        else if (settings.imageExtensions.count(ExtractFileExt(name).Lower()) != 0)
            entries.images.push_back(folder + name);
    }
    if (errno != 0)
        ThrowCannotReadFolder(folder);
    // readdir promises no order. SplitByCount cuts the list as it stands and ReadShots keeps it
    // for equal times, so sorting makes the proposals repeatable.
    std::sort(entries.subfolders.begin(), entries.subfolders.end(), TbqUtf16Less());
    std::sort(entries.images.begin(), entries.images.end(), TbqUtf16Less());
    // Done before any grouping, so that the images left out do not count towards the size of a
    // project.
    LeaveOutUnstorableImages(entries.images, scan.refusals);
    return true;
}

// Cuts the sorted list into consecutive runs and keeps a shorter last one: 10 files at 4 per
// project give 4, 4 and 2. perProject must be at least 1, or the loop would not advance;
// GroupImagesIntoProjects sees to that.
Groups SplitByCount(const std::vector<wxString>& files, int perProject)
{
    Groups groups;
    const std::size_t count = files.size();
    for (std::size_t first = 0; first < count; first += static_cast<std::size_t>(perProject))
    {
        // The smaller of the two lengths keeps the end inside the list: the last run of 10 files
        // starts at 8 and ends at 8 + min(4, 2) = 10.
        const std::size_t end = first + std::min(static_cast<std::size_t>(perProject), count - first);
        groups.emplace_back(files.begin() + static_cast<std::ptrdiff_t>(first),
                            files.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return groups;
}

// The values EndsGroup compares, with the capture time in milliseconds. index is the position in
// the file list, so the path is still found after sorting.
struct Shot
{
    std::int64_t captureTime;
    double focalLength;
    double exposureTime;
    double aperture;
    double iso;
    std::size_t index;
};

// A negative focal length is an unknown one and fails as soon as either bound is set. With a
// minimum of 24 and no maximum, 24 passes while 23.9 and -1 do not; without bounds everything
// passes.
bool IsOutsideFocalRange(const TorxBatchFinderSettings& settings, double focalLength)
{
    if (settings.minFocalLength >= 0 && (focalLength < 0 || focalLength < settings.minFocalLength))
        return true;
    return settings.maxFocalLength >= 0 && (focalLength < 0 || focalLength > settings.maxFocalLength);
}

// Whether shot cannot join the group that previous ends.
bool EndsGroup(const TorxBatchFinderSettings& settings, const Shot& previous, const Shot& shot)
{
    // The division drops the fraction: with a limit of 20, a gap of 20999 ms still counts as 20
    // and stays, while 21000 ms ends the group. The gap runs from the preceding shot, so a whole
    // group may span far more than the limit.
    if ((shot.captureTime - previous.captureTime) / 1000 > settings.secondsBetweenShots)
        return true;
    return (settings.sameFocalLength && shot.focalLength != previous.focalLength) ||
           (settings.sameExposureTime && shot.exposureTime != previous.exposureTime) ||
           (settings.sameAperture && shot.aperture != previous.aperture) ||
           (settings.sameIso && shot.iso != previous.iso);
}

// The dated shots in ascending capture time; equal times keep the path order.
std::vector<Shot> ReadShots(TvkMultiLevelProgress* progress, const std::vector<wxString>& files)
{
    std::vector<Shot> shots;
    TvkProgressLevelScope level(progress, static_cast<int>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        level.StepToItem(static_cast<int>(i));
        TorxImageMetadata metadata;
        GetImageInfo(files[i], nullptr, nullptr, nullptr, false, &metadata);
        // An image without a capture time is left out here and so appears in no project of mode 2.
        if (metadata.captureTime != -1)
            shots.push_back({metadata.captureTime, metadata.focalLength, metadata.exposureTime, metadata.aperture,
                             metadata.iso, i});
    }
    // The sort must be stable, because the files arrive in path order and that order has to
    // survive among equal times.
    std::stable_sort(shots.begin(), shots.end(),
                     [](const Shot& a, const Shot& b) { return a.captureTime < b.captureTime; });
    return shots;
}

// Walks the shots by time and starts a new group wherever EndsGroup says so. With a least size of
// 4, a limit of 20 seconds and equal camera values, shots at 0, 5, 10, 15, 60 and 65 seconds give
// one project of the first four; the gap of 45 ends it, and the last two are dropped as too few.
Groups GroupByCaptureTime(TvkMultiLevelProgress* progress, const TorxBatchFinderSettings& settings,
                          const std::vector<wxString>& files, int leastImages)
{
    Groups groups;
    std::vector<wxString> group;
    // Clears the group whether it was kept or was too small. leastImages is at least 1, so an
    // empty group is never kept.
    const auto close = [&] {
        if (static_cast<int>(group.size()) >= leastImages)
            groups.push_back(group);
        group.clear();
    };
    const Shot* previous = nullptr;
    // previous points into this vector, which must therefore stay unchanged during the loop.
    const std::vector<Shot> shots = ReadShots(progress, files);
    for (const Shot& shot : shots)
    {
        // A skipped shot does not become previous, so the next gap is measured from the last shot
        // that was accepted.
        if (IsOutsideFocalRange(settings, shot.focalLength))
            continue;
        if (!group.empty() && EndsGroup(settings, *previous, shot))
            close();
        group.push_back(files[shot.index]);
        previous = &shot;
    }
    // No later shot ends the last group, so it is closed here.
    close();
    return groups;
}
}

void ScanSourceFolder(TvkMultiLevelProgress* progress, const TorxBatchFinderSettings& settings,
                      TorxBatchBuilderProjects& found, wxString folder, int depth, std::recursive_mutex& lock,
                      TorxFolderScanState& scan)
{
    wxLogNull noLibraryMessages;
    folder = IncludeTrailingBackslash(folder);
    FolderEntries entries;
    if (!ReadFolder(folder, settings, scan, entries))
        return;
    const bool hasImages = !entries.images.empty();
    // The folder's own images take one step, and only when there are some: with images and three
    // subfolders there are four steps, 0 for the images and 1 to 3 for the subfolders.
    const int count = static_cast<int>(entries.subfolders.size()) + (hasImages ? 1 : 0);
    if (count == 0)
        return;
    TvkProgressLevelScope level(progress, count);
    if (hasImages)
    {
        level.StepToItem(0);
        GroupImagesIntoProjects(progress, settings, found, entries.images, lock);
    }
    for (std::size_t i = 0; i < entries.subfolders.size(); ++i)
    {
        level.StepToItem(static_cast<int>(i) + (hasImages ? 1 : 0));
        ScanSourceFolder(progress, settings, found, entries.subfolders[i], depth + 1, lock, scan);
    }
}

void GroupImagesIntoProjects(TvkMultiLevelProgress* progress, const TorxBatchFinderSettings& settings,
                             TorxBatchBuilderProjects& found, const std::vector<wxString>& imageFiles,
                             std::recursive_mutex& lock)
{
    if (imageFiles.empty())
        return;
    // Settings that did not pass through LoadBatchFinderSettings may hold 0 or less, with which
    // SplitByCount would never end.
    const int perProject = std::max(settings.numImagesPerProject, 1);
    Groups groups;
    if (settings.mode == 0)
        groups.push_back(imageFiles);
    else if (settings.mode == 1)
        groups = SplitByCount(imageFiles, perProject);
    else
        groups = GroupByCaptureTime(progress, settings, imageFiles, perProject);

    // Taken only after the grouping, which in mode 2 reads every image file, so other users of the
    // lock wait for the insertions alone.
    std::scoped_lock hold(lock);
    for (const std::vector<wxString>& files : groups)
    {
        TorxBatchBuilderProjects::Item project(new TorxBatchBuilderProject);
        project->Assign(files);
        found.Insert(found.NumElements(), project);
    }
}
