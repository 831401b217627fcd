// Thumbnails of many image files, made in the background for a list that shows them: the
// list names its files (counted references), the rows it wants first and the box size.
#pragma once

#include "TbqThreadSafeString.h"
#include "TbqVariant.h"
#include "TvkMemBitmap.h"

#include <wx/event.h>
#include <wx/string.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class TvkMultiLevelProgress;
class TvkThumbnailCacheThreadPool;

// Posted by the workers to the cache when thumbnails are ready (once until it is handled).
wxDECLARE_EVENT(vkEVT_THUMBNAILCACHE_DONE, wxThreadEvent);

// File names in UTF-16 code-unit order, case-sensitive, a prefix first; never normalised.
struct TvkThumbnailNameLess
{
    bool operator()(const TbqThreadSafeString& first, const TbqThreadSafeString& second) const
    {
        return CompareUtf16(first.Get(), second.Get()) < 0;
    }
};

// Public operations belong to the GUI thread. Workers take the cache lock only to read the
// size, to take a job and to store a result, never while loading; the pool's job choice takes
// it under the pool lock, so the cache wakes and creates the pool only after letting go.
class TvkThumbnailCache : public wxEvtHandler
{
public:
    // Told on the GUI thread which names got thumbnails since the last call, in name order.
    using Callback = void (*)(void* userData, const std::vector<wxString>& names);
    // Makes one file's thumbnail into the box (the workers' job, on a worker thread).
    using Maker = std::function<void(const wxString& fileName, int boxWidth, int boxHeight,
                                     TvkMultiLevelProgress* progress, TvkMemBitmap& thumbnail)>;

    TvkThumbnailCache();
    // Tests put their own maker in; the default is MakeFileThumbnail.
    explicit TvkThumbnailCache(Maker maker);
    ~TvkThumbnailCache() override;
    TvkThumbnailCache(const TvkThumbnailCache&) = delete;
    TvkThumbnailCache& operator=(const TvkThumbnailCache&) = delete;

    void AddFiles(const std::vector<wxString>& names);
    void AddFile(const wxString& name);
    // The last reference of a name drops its thumbnail. A name never added fails
    // "it != m_Filenames.end()".
    void RemoveFiles(const std::vector<wxString>& names);
    void RemoveFile(const wxString& name);
    // The names to load, in this order, replacing the earlier wish; names with a thumbnail are
    // not loaded again. Above the result limit, every thumbnail not named here is dropped.
    void PrioritizeFiles(const std::vector<wxString>& names);
    // A new size drops every thumbnail; jobs running for the old size are discarded.
    void SetThumbnailSize(int width, int height);
    // True with the thumbnail (sharing its pixels; empty for an unreadable file) when one is
    // ready.
    bool GetThumbnail(const wxString& name, TvkMemBitmap& bitmap);
    void SetCallback(Callback callback, void* userData);

private:
    friend class TvkThumbnailCacheThreadPool;
    using NameSet = std::set<TbqThreadSafeString, TvkThumbnailNameLess>;

    // On first use creates the pool and its workers, then wakes them. Outside the cache lock.
    void WakePool();
    void OnThumbnailsReady(wxThreadEvent& event);
    // The worker's side.
    bool TakeNextName(TbqThreadSafeString& name);
    void MakeAndStore(const TbqThreadSafeString& name, TvkMultiLevelProgress* progress);

    std::recursive_mutex m_Lock;
    std::map<TbqThreadSafeString, int, TvkThumbnailNameLess> m_Filenames;
    NameSet m_Ready;
    std::deque<TbqThreadSafeString> m_Queue;
    std::map<TbqThreadSafeString, TvkMemBitmap, TvkThumbnailNameLess> m_Results;
    std::unique_ptr<TvkThumbnailCacheThreadPool> m_Pool;
    int m_Width = 10;
    int m_Height = 10;
    bool m_NotificationPending = false;
    Callback m_Callback = nullptr;
    void* m_CallbackData = nullptr;
    std::size_t m_ResultLimit = 2000;
    Maker m_Maker;
};
