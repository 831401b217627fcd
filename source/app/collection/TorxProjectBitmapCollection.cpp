// The collection's lifetime, its lock with the pool calls queued behind it, and its observers.
#include "TorxProjectBitmapCollection.h"

#include "TorxProject.h"
#include "TvkJobFailure.h"
#include "TvkLZWCodec.h"

#include <algorithm>

wxDEFINE_EVENT(orxEVT_BITMAPCOLLECTION_CHANGED, wxThreadEvent);
wxDEFINE_EVENT(orxEVT_BITMAPCOLLECTION_FILES_CHANGED, wxThreadEvent);
wxDEFINE_EVENT(orxEVT_BITMAPCOLLECTION_PREVIEW_REFRESH, wxThreadEvent);
wxDEFINE_EVENT(orxEVT_BITMAPCOLLECTION_ERROR, wxThreadEvent);

TorxProjectBitmapCollection::TorxProjectBitmapCollection() : TorxProjectBitmapCollection(DefaultPools()) {}

TorxProjectBitmapCollection::TorxProjectBitmapCollection(const TvkpbcPoolMakers& pools)
    : m_FileTimes(new TvkpbcFileTimeTable), m_PoolMakers(pools)
{
    InitCRC32Table(m_CrcTable);
    Bind(orxEVT_BITMAPCOLLECTION_CHANGED, &TorxProjectBitmapCollection::OnChangeEvent, this);
    if (m_PoolMakers.bitmapPool)
        m_BitmapPool = m_PoolMakers.bitmapPool(*this);
    if (m_PoolMakers.timeStampPool)
        m_TimeStampPool = m_PoolMakers.timeStampPool(*this);
}

TorxProjectBitmapCollection::~TorxProjectBitmapCollection()
{
    // The pools' workers call back into this object: they end before anything else goes.
    std::shared_ptr<TvkThreadPoolBase> timeStamps;
    std::shared_ptr<TvkThreadPoolBase> bitmaps;
    {
        Lock lock(*this);
        timeStamps = m_TimeStampPool;
    }
    if (timeStamps)
        timeStamps->StopThreads();
    {
        Lock lock(*this);
        m_TimeStampPool.reset();
        bitmaps = m_BitmapPool;
    }
    timeStamps.reset();
    if (bitmaps)
        bitmaps->StopThreads();
    {
        Lock lock(*this);
        m_BitmapPool.reset();
    }
    bitmaps.reset();
    try
    {
        SetPanoCollectionCount(0);
        SetProject(nullptr);
    }
    catch (...)
    {
        // Letting go of the project reads no file and makes no bitmap; nothing is left to report to.
    }
}

TorxProjectBitmapCollection::Lock::Lock(const TorxProjectBitmapCollection& collection)
    : m_Collection(const_cast<TorxProjectBitmapCollection&>(collection))
{
    m_Collection.m_Mutex.lock();
    ++m_Collection.m_LockDepth;
}

TorxProjectBitmapCollection::Lock::~Lock()
{
    TorxProjectBitmapCollection& collection = m_Collection;
    if (--collection.m_LockDepth > 0 || (collection.m_QueuedPoolCalls.empty() && !collection.m_WakeQueued))
    {
        collection.m_Mutex.unlock();
        return;
    }
    std::vector<std::function<void()>> calls;
    calls.swap(collection.m_QueuedPoolCalls);
    std::shared_ptr<TvkThreadPoolBase> bitmaps;
    std::shared_ptr<TvkThreadPoolBase> timeStamps;
    if (std::exchange(collection.m_WakeQueued, false))
    {
        bitmaps = collection.m_BitmapPool;
        timeStamps = collection.m_TimeStampPool;
    }
    collection.m_Mutex.unlock();
    // Each call on its own: one pool that fails leaves the others woken and restarted.
    const auto make = [&collection](const std::function<void()>& call) {
        try
        {
            call();
        }
        catch (...)
        {
            // A pool that could not start a worker: the windows hear of it, the caller goes on.
            const TvkJobOutcome outcome = DescribeJobFailure(std::current_exception());
            if (!outcome.aborted)
                collection.PostError(outcome.error);
        }
    };
    if (bitmaps)
        make([&bitmaps]() { bitmaps->WakeAllThreads(); });
    if (timeStamps)
        make([&timeStamps]() { timeStamps->WakeAllThreads(); });
    for (const auto& call : calls)
        make(call);
}

void TorxProjectBitmapCollection::QueuePoolCall(std::function<void()> call)
{
    Lock lock(*this);
    m_QueuedPoolCalls.push_back(std::move(call));
}

void TorxProjectBitmapCollection::QueueWakePools()
{
    Lock lock(*this);
    m_WakeQueued = true;
}

std::shared_ptr<TvkThreadPoolBase> TorxProjectBitmapCollection::GetBitmapPoolBase() const
{
    Lock lock(*this);
    return m_BitmapPool;
}

std::shared_ptr<TvkThreadPoolBase> TorxProjectBitmapCollection::GetTimeStampPoolBase() const
{
    Lock lock(*this);
    return m_TimeStampPool;
}

void TorxProjectBitmapCollection::SetProject(TorxProject* project)
{
    TorxProject* previous = nullptr;
    {
        Lock lock(*this);
        previous = std::exchange(m_Project, project);
    }
    // The project tells its listeners under its write lock; adding and removing them takes only
    // the project's list lock, so neither lock is held here.
    if (previous)
    {
        previous->RemoveStructureListener(this, &TorxProjectBitmapCollection::OnProjectStructureEvent);
        previous->RemoveListener(nullptr, &TorxProjectBitmapCollection::OnProjectFieldChanged, this);
    }
    if (project)
    {
        project->AddStructureListener(this, &TorxProjectBitmapCollection::OnProjectStructureEvent);
        project->AddListener(nullptr, &TorxProjectBitmapCollection::OnProjectFieldChanged, this);
    }
    // Without a project this only empties the records and lets go of their bitmaps.
    Update(-1, true);
}

TorxProject* TorxProjectBitmapCollection::GetProject() const
{
    Lock lock(*this);
    return m_Project;
}

void TorxProjectBitmapCollection::Start()
{
    std::shared_ptr<TvkThreadPoolBase> bitmaps;
    int count = 0;
    {
        Lock lock(*this);
        m_Started = true;
        bitmaps = m_BitmapPool;
        count = m_NumThreads;
    }
    if (bitmaps)
    {
        bitmaps->CreateThreads(count);
        // Requests opened before there were workers.
        bitmaps->WakeAllThreads();
    }
}

bool TorxProjectBitmapCollection::IsStarted() const
{
    Lock lock(*this);
    return m_Started;
}

void TorxProjectBitmapCollection::StopPools()
{
    std::shared_ptr<TvkThreadPoolBase> bitmaps;
    std::shared_ptr<TvkThreadPoolBase> timeStamps;
    {
        Lock lock(*this);
        m_Started = false;
        bitmaps = m_BitmapPool;
        timeStamps = m_TimeStampPool;
    }
    // Both pools' workers end together; then each is waited for.
    for (const auto& pool : {bitmaps, timeStamps})
        if (pool)
            pool->RequestStop();
    for (const auto& pool : {bitmaps, timeStamps})
        if (pool)
            pool->StopThreads();
}

void TorxProjectBitmapCollection::Detach()
{
    StopPools();
    SetPanoCollectionCount(0);
    SetProject(nullptr);
}

void TorxProjectBitmapCollection::AddObserver(void* object, ObserverCallback callback, bool posted)
{
    Lock lock(*this);
    m_Observers.push_back({callback, object, posted});
}

void TorxProjectBitmapCollection::RemoveObserver(void* object, ObserverCallback callback)
{
    Lock lock(*this);
    std::erase_if(m_Observers, [&](const Observer& entry) { return entry.object == object && entry.callback == callback; });
}

bool TorxProjectBitmapCollection::HasObserver(void* object, ObserverCallback callback, bool posted) const
{
    Lock lock(*this);
    return std::any_of(m_Observers.begin(), m_Observers.end(), [&](const Observer& entry) {
        return entry.object == object && entry.callback == callback && entry.posted == posted;
    });
}
