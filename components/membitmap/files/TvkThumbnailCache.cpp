// The thumbnail cache and its pool of workers, one per processor, made on first need.
#include "TvkThumbnailCache.h"

#include "TvkException.h"
#include "TvkFileThumbnail.h"
#include "TvkThreadPool.h"

#include <wx/app.h>

// Keeps thumbnails by file name and lets pool workers make them. PrioritizeFiles fills the queue,
// workers take names from it with TakeNextName, and MakeAndStore puts the result into m_Results
// and the name into m_Ready. One pending event then brings the GUI thread to OnThumbnailsReady,
// which hands the collected names to the callback. All of this state is guarded by m_Lock, while
// the pool is woken only with that lock released.
wxDEFINE_EVENT(vkEVT_THUMBNAILCACHE_DONE, wxThreadEvent);

namespace
{
// The unit the cache's assertion messages have always named.
const char kSource[] = "components\\misc\\TvkThumbnailCache";
} // namespace

// A job is one file name.
class TvkThumbnailCacheThreadPool : public TvkThreadPool<TbqThreadSafeString>
{
public:
    explicit TvkThumbnailCacheThreadPool(TvkThumbnailCache& cache) : m_Cache(cache) { SetPoolName("ThumbnailCache"); }
    // The workers call this object's jobs: they end before it goes.
    ~TvkThumbnailCacheThreadPool() override { StopThreads(); }

    void GetNextJob(TbqThreadSafeString& job, bool* noMoreJobs) override { *noMoreJobs = !m_Cache.TakeNextName(job); }
    void DoJob(const TbqThreadSafeString& job, TvkMultiLevelProgress* progress) override
    {
        m_Cache.MakeAndStore(job, progress);
    }

private:
    TvkThumbnailCache& m_Cache;
};

TvkThumbnailCache::TvkThumbnailCache() : TvkThumbnailCache(MakeFileThumbnail) {}

TvkThumbnailCache::TvkThumbnailCache(Maker maker) : m_Maker(std::move(maker))
{
    Bind(vkEVT_THUMBNAILCACHE_DONE, &TvkThumbnailCache::OnThumbnailsReady, this);
}

TvkThumbnailCache::~TvkThumbnailCache()
{
    // Waits for running jobs, which still store into this cache.
    m_Pool.reset();
}

// Only counts references: a name gets into the queue through PrioritizeFiles, not here.
void TvkThumbnailCache::AddFiles(const std::vector<wxString>& names)
{
    bool added = false;
    {
        std::scoped_lock lock(m_Lock);
        for (const wxString& name : names)
            added = m_Filenames[TbqThreadSafeString(name)]++ == 0 || added;
    }
    if (added)
        WakePool();
}

void TvkThumbnailCache::AddFile(const wxString& name)
{
    AddFiles({name});
}

// A name listed twice gives back two references. A job already queued or running for a dropped
// name is not stopped; MakeAndStore discards its result.
void TvkThumbnailCache::RemoveFiles(const std::vector<wxString>& names)
{
    std::scoped_lock lock(m_Lock);
    for (const wxString& name : names)
    {
        const TbqThreadSafeString key(name);
        const auto it = m_Filenames.find(key);
        if (it == m_Filenames.end())
            ThrowAssertionFailure("it != m_Filenames.end()", kSource, __LINE__);
        int& counter = it->second;
        if (!(counter > 0))
            ThrowAssertionFailure("counter > 0", kSource, __LINE__);
        if (--counter == 0)
        {
            m_Filenames.erase(it);
            m_Results.erase(key);
        }
    }
}

void TvkThumbnailCache::RemoveFile(const wxString& name)
{
    RemoveFiles({name});
}

void TvkThumbnailCache::PrioritizeFiles(const std::vector<wxString>& names)
{
    bool queued = false;
    {
        std::scoped_lock lock(m_Lock);
        NameSet wanted;
        for (const wxString& name : names)
            wanted.insert(TbqThreadSafeString(name));
        if (m_Results.size() > m_ResultLimit)
        {
            std::erase_if(m_Results, [&](const auto& result) { return !wanted.contains(result.first); });
            // A name whose thumbnail was just dropped must not be reported to the callback as
            // ready.
            std::erase_if(m_Ready, [&](const TbqThreadSafeString& name) { return !wanted.contains(name); });
        }
        // Replaces only what is still waiting; jobs already taken by a worker go on.
        m_Queue.clear();
        NameSet inQueue;
        for (const wxString& name : names)
        {
            TbqThreadSafeString key(name);
            // Skips finished names and repeats, so a, b, a queues a and b.
            if (m_Results.contains(key) || !inQueue.insert(key).second)
                continue;
            m_Queue.push_back(key);
            queued = true;
        }
    }
    if (queued)
        WakePool();
}

// The queue is kept, and names still waiting are made in the new size. Names whose thumbnails are
// dropped here load again only once PrioritizeFiles names them.
void TvkThumbnailCache::SetThumbnailSize(int width, int height)
{
    {
        std::scoped_lock lock(m_Lock);
        if (width == m_Width && height == m_Height)
            return;
        m_Width = width;
        m_Height = height;
        m_Results.clear();
    }
    WakePool();
}

bool TvkThumbnailCache::GetThumbnail(const wxString& name, TvkMemBitmap& bitmap)
{
    std::scoped_lock lock(m_Lock);
    const auto it = m_Results.find(TbqThreadSafeString(name));
    if (it == m_Results.end())
        return false;
    bitmap = it->second;
    return true;
}

void TvkThumbnailCache::SetCallback(Callback callback, void* userData)
{
    std::scoped_lock lock(m_Lock);
    m_Callback = callback;
    m_CallbackData = userData;
}

void TvkThumbnailCache::WakePool()
{
    if (!m_Pool)
    {
        // m_Pool is set only after the threads exist, so if creating them throws, the next call
        // starts afresh.
        auto pool = std::make_unique<TvkThumbnailCacheThreadPool>(*this);
        pool->CreateThreads();
        m_Pool = std::move(pool);
    }
    m_Pool->WakeAllThreads();
}

// When it returns false, name may hold the last name that was skipped.
bool TvkThumbnailCache::TakeNextName(TbqThreadSafeString& name)
{
    std::scoped_lock lock(m_Lock);
    // A name asked for again while its job ran was queued without a thumbnail; the job may
    // have stored one since.
    while (!m_Queue.empty())
    {
        name = m_Queue.front();
        m_Queue.pop_front();
        if (!m_Results.contains(name))
            return true;
    }
    return false;
}

void TvkThumbnailCache::MakeAndStore(const TbqThreadSafeString& name, TvkMultiLevelProgress* progress)
{
    int width = 0;
    int height = 0;
    {
        // Copies the size and lets go of the lock, so the GUI thread is not held up while the file
        // loads.
        std::scoped_lock lock(m_Lock);
        width = m_Width;
        height = m_Height;
    }
    TvkMemBitmap thumbnail;
    try
    {
        m_Maker(name.Get(), width, height, progress, thumbnail);
    }
    catch (const TvkAbort&)
    {
        // A cancelled job stored nothing: the name is loaded when asked for again.
        throw;
    }
    catch (...)
    {
        // A failed file is stored as an empty bitmap. The entry counts as finished, which keeps
        // PrioritizeFiles from queueing the file again and again.
        thumbnail = TvkMemBitmap();
    }
    std::scoped_lock lock(m_Lock);
    // Made for a size or a name that is gone: nobody wants it any more.
    if (width != m_Width || height != m_Height || !m_Filenames.contains(name))
        return;
    m_Results[name] = thumbnail;
    m_Ready.insert(name);
    // While an event is pending, further names just join m_Ready and travel with it. Without an
    // application object none is posted.
    if (!m_NotificationPending && wxTheApp)
    {
        m_NotificationPending = true;
        AddPendingEvent(wxThreadEvent(vkEVT_THUMBNAILCACHE_DONE));
    }
}

void TvkThumbnailCache::OnThumbnailsReady(wxThreadEvent&)
{
    std::vector<wxString> names;
    Callback callback = nullptr;
    void* userData = nullptr;
    {
        std::scoped_lock lock(m_Lock);
        // Clearing the flag and m_Ready under one lock means a worker that stores afterwards posts
        // a new event, and no name is lost.
        m_NotificationPending = false;
        for (const TbqThreadSafeString& name : m_Ready)
            names.push_back(name.Get());
        m_Ready.clear();
        callback = m_Callback;
        userData = m_CallbackData;
    }
    // Called with the lock released, so the callback may call PrioritizeFiles, which wakes the
    // pool and must not do so under the cache lock.
    if (!names.empty() && callback)
        callback(userData, names);
}
