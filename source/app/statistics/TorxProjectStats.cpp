// The project statistics: their worker, listeners, queries and the notification of the windows.
#include "TorxProjectStats.h"

#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TvkMultiLevelProgress.h"

#include <wx/app.h>

#include <chrono>

// Changes of the project and of the bitmaps set dirty flags and wake one worker, which recomputes
// the flagged statistics and notes what changed as pending notifications. A single queued event
// then brings these to OnStatsChanged, which tells the callback lists. Flags, results, the pending
// set and the pool pointer share one lock, but waking or stopping the pool and calling listeners
// happen outside it. A query computes nothing: it hands out the last stored result, which can lag
// behind the project until the next pass.
wxDEFINE_EVENT(orxEVT_PROJECTSTATS_CHANGED, wxThreadEvent);

void PauseBetweenStatsPasses(TvkMultiLevelProgress* progress)
{
    // Stopping the worker ends the pause at once.
    PauseUnlessAborted(progress, std::chrono::milliseconds(200));
}

TorxProjectStatsThreadPool::TorxProjectStatsThreadPool(TorxProjectStats& stats) : m_Stats(stats)
{
    SetPoolName("ProjectStats");
}

// The worker calls this class's GetNextJob and DoJob, which are gone once the base destructor
// runs, so it has to end here.
TorxProjectStatsThreadPool::~TorxProjectStatsThreadPool()
{
    // The worker runs the statistics' passes: it ends before this object goes.
    StopThreads();
}

void TorxProjectStatsThreadPool::GetNextJob(int& job, bool* noMoreJobs)
{
    // The job number carries nothing; what there is to do stands in the dirty flags.
    job = 0;
    *noMoreJobs = !m_Stats.AnyDirty();
}

void TorxProjectStatsThreadPool::DoJob(const int&, TvkMultiLevelProgress* progress)
{
    m_Stats.RunPass();
    // The pause limits how often passes run: changes that arrive during it gather in the flags and
    // share the next pass.
    m_Stats.m_Pause(progress);
}

TorxProjectStats::TorxProjectStats(TorxProject& project, TorxProjectBitmapCollection& bitmaps, TorxStatsPause pause)
    : m_Project(project), m_Bitmaps(bitmaps), m_Pause(pause ? std::move(pause) : PauseBetweenStatsPasses)
{
    // An image without a project, needed just to turn the member's address into the field id that
    // event 4 passes in b.
    const TorxImage probe(nullptr);
    m_LinkFieldId = probe.GetFieldId(&probe.linkToPrevious);
    // With all flags set, the first pass computes all five statistics, whichever event brings it.
    m_Dirty.fill(true);
    Bind(orxEVT_PROJECTSTATS_CHANGED, &TorxProjectStats::OnStatsChanged, this);
    // The worker exists before the first event can ask for it; it sleeps until woken.
    m_Pool = std::make_shared<TorxProjectStatsThreadPool>(*this);
    m_Pool->CreateThreads(1);
    m_Bitmaps.AddObserver(this, OnBitmapsChanged, false);
    m_Project.AddStructureListener(this, OnProjectStructureChanged);
}

TorxProjectStats::~TorxProjectStats()
{
    // The worker ends before the listeners are removed. An event in between still sets its flags,
    // but finds no pool to wake.
    Stop();
    m_Bitmaps.RemoveObserver(this, OnBitmapsChanged);
    m_Project.RemoveStructureListener(this, OnProjectStructureChanged);
}

void TorxProjectStats::Stop()
{
    std::shared_ptr<TorxProjectStatsThreadPool> pool;
    {
        std::scoped_lock lock(m_Lock);
        // The swap leaves m_Pool empty, so a second call gets a null pointer and does nothing.
        pool.swap(m_Pool);
    }
    // Outside the statistics lock: the stopping worker asks for its next job under it.
    if (pool)
        pool->StopThreads();
}

void TorxProjectStats::MarkDirty(std::initializer_list<Statistic> statistics)
{
    std::shared_ptr<TorxProjectStatsThreadPool> pool;
    {
        std::scoped_lock lock(m_Lock);
        for (const Statistic statistic : statistics)
            m_Dirty[statistic] = true;
        // The copy keeps the pool alive through the wake-up below, even if Stop empties m_Pool
        // meanwhile.
        pool = m_Pool;
    }
    if (pool)
        pool->WakeAllThreads();
}

bool TorxProjectStats::AnyDirty() const
{
    std::scoped_lock lock(m_Lock);
    for (const bool dirty : m_Dirty)
        if (dirty)
            return true;
    return false;
}

bool TorxProjectStats::TakeDirty(Statistic statistic)
{
    std::scoped_lock lock(m_Lock);
    const bool dirty = m_Dirty[statistic];
    // Cleared before the computation reads its data. Clearing it afterwards would wipe out a
    // change reported in between, and the stored result would stay old.
    m_Dirty[statistic] = false;
    return dirty;
}

void TorxProjectStats::RunPass()
{
    // A flag set again while its computation runs brings another pass.
    if (TakeDirty(kCounts))
        ComputeControlPointCounts();
    if (TakeDirty(kMaxDistance))
        ComputeMaxControlPointDistance();
    if (TakeDirty(kTypes))
        ComputeControlPointTypes();
    if (TakeDirty(kOverlap))
        ComputeOverlapPairs();
    if (TakeDirty(kExposure))
        ComputeExposureInfo();
}

void TorxProjectStats::OnProjectStructureChanged(void* object, int event, int /*a*/, int b)
{
    auto& stats = *static_cast<TorxProjectStats*>(object);
    // The overlaps are not marked here, since they come from the previews and OnBitmapsChanged
    // marks them.
    switch (event)
    {
    case 0:
        stats.MarkDirty({kCounts, kMaxDistance, kTypes, kExposure});
        break;
    case 1:
    case 3:
        stats.MarkDirty({kExposure});
        break;
    case 4:
        // The link field decides the stacks, so a change of it alters the stacked counts;
        // kAllFields may include it. Another field leaves the counts alone.
        if (b == stats.m_LinkFieldId || b == TorxImage::kAllFields)
            stats.MarkDirty({kCounts, kExposure});
        else
            stats.MarkDirty({kExposure});
        break;
    case 5:
    case 6:
    case 7:
        stats.MarkDirty({kCounts, kMaxDistance, kTypes});
        break;
    case 8:
        stats.MarkDirty({kMaxDistance});
        break;
    default:
        // 2: the removal that follows sends its own events.
        break;
    }
}

void TorxProjectStats::OnBitmapsChanged(void* object, int bitmapType, int, int, int collectionIndex)
{
    // Only the main window's preview counts for the overlaps.
    if (bitmapType == TorxProjectBitmapCollection::Warped && collectionIndex == 1)
        static_cast<TorxProjectStats*>(object)->MarkDirty({kOverlap});
}

int TorxProjectStats::GetControlPointCount(int i, int j, bool stacked)
{
    std::scoped_lock lock(m_Lock);
    // m_ImageCount is 0 until the first pass, so early queries end here instead of reading an
    // empty matrix.
    if (i < 0 || j < 0 || i >= m_ImageCount || j >= m_ImageCount)
        return 0;
    const std::vector<int>& matrix = stacked ? m_StackCounts : m_Counts;
    // With 3 images, i = 1 and j = 2 read element 1 + 2 * 3 = 7. Stacked counts lie in the cells
    // of the stack leaders; other members of a stack read 0.
    return matrix[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * m_ImageCount];
}

int TorxProjectStats::GetImageStat(int image, bool /*flag*/)
{
    std::scoped_lock lock(m_Lock);
    if (image < 0 || image >= static_cast<int>(m_ImageTotals.size()))
        return 0;
    return m_ImageTotals[image];
}

void TorxProjectStats::GetImageGroups(std::vector<std::vector<int>>& groups)
{
    std::scoped_lock lock(m_Lock);
    groups = m_Groups;
}

bool TorxProjectStats::HasSeveralImageGroups()
{
    std::scoped_lock lock(m_Lock);
    return m_Groups.size() > 1;
}

double TorxProjectStats::GetMaxControlPointDistance()
{
    std::scoped_lock lock(m_Lock);
    return m_MaxDistance;
}

void TorxProjectStats::GetControlPointTypes(std::vector<int>& types)
{
    std::scoped_lock lock(m_Lock);
    types = m_Types;
}

int TorxProjectStats::GetControlPointCountOfType(int type)
{
    std::scoped_lock lock(m_Lock);
    // Looked up with find, so asking for an unused type adds no entry to the map.
    const auto found = m_CountsByType.find(type);
    return found == m_CountsByType.end() ? 0 : found->second;
}

void TorxProjectStats::GetOverlappingPairs(std::vector<TorxImagePair>& pairs)
{
    std::scoped_lock lock(m_Lock);
    pairs = m_OverlappingPairs;
}

void TorxProjectStats::GetExposureInfo(TorxExposureInfo& info)
{
    std::scoped_lock lock(m_Lock);
    info = m_ExposureInfo;
}

void TorxProjectStats::SetPendingNotifications(Notification notification)
{
    bool post = false;
    {
        std::scoped_lock lock(m_Lock);
        // Tested before the flag is set. If counts and then types change before the handler runs,
        // the second call finds the set not empty and adds its flag without posting.
        post = m_Pending == NotificationSet{};
        m_Pending[notification] = true;
    }
    // One event at a time: changes before the handler runs ride on the queued one.
    if (post && wxTheApp)
        AddPendingEvent(wxThreadEvent(orxEVT_PROJECTSTATS_CHANGED));
}

void TorxProjectStats::OnStatsChanged(wxThreadEvent&)
{
    NotificationSet pending;
    {
        std::scoped_lock lock(m_Lock);
        // Taking and clearing under one lock loses nothing: a later change finds the set empty and
        // posts a new event.
        pending = m_Pending;
        m_Pending = {};
    }
    if (pending[kTypesChanged])
        typesCallbacks.Notify(0);
    if (pending[kCountsChanged])
        countsCallbacks.Notify(0);
    if (pending[kOverlapChanged])
        overlapCallbacks.Notify(0);
    if (pending[kExposureChanged])
    {
        // Written before the listeners are called, so they find the new values in the project.
        ApplyExposureInfo();
        exposureCallbacks.Notify(0);
    }
}

void TorxProjectStats::ApplyExposureInfo()
{
    // A copy, so that the project is written without the statistics lock held, as the lock order
    // demands.
    TorxExposureInfo info;
    GetExposureInfo(info);
    // Its event 4 brings one more computation, which finds the same values.
    WriteExposureValues(m_Project, info);
}
