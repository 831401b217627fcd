// Derived facts about the open project, kept current by a one-worker background pool:
// control-point counts and image groups, the largest control-point distance, the control-point
// types in use, the overlaps of the main preview and the images' exposure values.
#pragma once

#include "TorxCallbackList.h"
#include "TorxExposureInfo.h"
#include "TvkThreadPool.h"

#include <wx/event.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TorxProject;
class TorxProjectBitmapCollection;
class TorxProjectStats;
class TvkMemBitmap;
class TvkMultiLevelProgress;

// Posted to the statistics themselves, at most once until handled: results changed.
wxDECLARE_EVENT(orxEVT_PROJECTSTATS_CHANGED, wxThreadEvent);

// The pause after every pass of the worker. It must throw TvkAbort soon after progress is
// aborted, which is how Stop ends it; tests put their own in.
using TorxStatsPause = std::function<void(TvkMultiLevelProgress* progress)>;
// 200 ms, ended at once by an abort (PauseUnlessAborted).
void PauseBetweenStatsPasses(TvkMultiLevelProgress* progress);

struct TorxImagePair
{
    int i = 0;
    int j = 0;

    bool operator==(const TorxImagePair&) const = default;
};

// A warped preview and its place in the canvas.
struct TorxPlacedPreview
{
    int image = 0;
    int x = 0;
    int y = 0;
    TvkMemBitmap* bitmap = nullptr;
};

// n x n bytes, element [i + j n] set where images i and j share more than 20 percent of the
// smaller one's covered pixels. A pixel of the canvas (from 0, 0) belongs to a preview inside
// its span whose alpha byte is not 0; previews must be 8-bit RGBA and open for reading.
std::vector<std::uint8_t> ComputeOverlapMatrix(int n, const std::vector<TorxPlacedPreview>& previews);

// The single worker of the statistics ("ProjectStats"): one job while any statistic is dirty.
class TorxProjectStatsThreadPool : public TvkThreadPool<int>
{
public:
    explicit TorxProjectStatsThreadPool(TorxProjectStats& stats);
    ~TorxProjectStatsThreadPool() override;

    // Under the pool lock; takes the statistics lock.
    void GetNextJob(int& job, bool* noMoreJobs) override;
    void DoJob(const int& job, TvkMultiLevelProgress* progress) override;

private:
    TorxProjectStats& m_Stats;
};

// Lock order: the project's read lock and the collection's lock come before the statistics
// lock, which comes before nothing; the pool's lock comes before the statistics lock, so the
// pool is woken only after the statistics lock is let go.
class TorxProjectStats : public wxEvtHandler
{
public:
    // Windows add and remove their entries directly; told 0 on the GUI thread.
    TorxCallbackList typesCallbacks;
    TorxCallbackList countsCallbacks;
    TorxCallbackList overlapCallbacks;
    TorxCallbackList exposureCallbacks;

    // Listens to both at once; the worker sleeps until the first event. An empty pause is
    // PauseBetweenStatsPasses.
    TorxProjectStats(TorxProject& project, TorxProjectBitmapCollection& bitmaps, TorxStatsPause pause = {});
    ~TorxProjectStats() override;
    TorxProjectStats(const TorxProjectStats&) = delete;
    TorxProjectStats& operator=(const TorxProjectStats&) = delete;

    // Ends the worker, waiting for it; the results stay as they are. Safe to call twice.
    void Stop();

    // Queries, each a copy taken under the statistics lock.
    // 0 for an index outside the images counted.
    int GetControlPointCount(int i, int j, bool stacked);
    // The image's control-point total; the flag changes nothing.
    int GetImageStat(int image, bool flag);
    void GetImageGroups(std::vector<std::vector<int>>& groups);
    bool HasSeveralImageGroups();
    // -1 when no control point has a distance (0 before the first computation).
    double GetMaxControlPointDistance();
    // 0, 1, 2, the line groups in use and the next new line group.
    void GetControlPointTypes(std::vector<int>& types);
    int GetControlPointCountOfType(int type);
    // i < j, by i, then j.
    void GetOverlappingPairs(std::vector<TorxImagePair>& pairs);
    void GetExposureInfo(TorxExposureInfo& info);

    // The listeners: they only mark statistics dirty and wake the worker.
    static void OnProjectStructureChanged(void* stats, int event, int a, int b);
    // Direct delivery: called under the collection's lock in the thread of the change.
    static void OnBitmapsChanged(void* stats, int bitmapType, int firstImage, int endImage, int collectionIndex);

private:
    friend class TorxProjectStatsThreadPool;
    // Reads the dirty flags and the pool for tests.
    friend struct TorxProjectStatsInternals;

    // The statistics in the order a pass computes them.
    enum Statistic
    {
        kCounts,
        kMaxDistance,
        kTypes,
        kOverlap,
        kExposure,
        kStatisticCount
    };
    enum Notification
    {
        kTypesChanged,
        kCountsChanged,
        kOverlapChanged,
        kExposureChanged,
        kNotificationCount
    };
    using NotificationSet = std::array<bool, kNotificationCount>;

    void MarkDirty(std::initializer_list<Statistic> statistics);
    bool AnyDirty() const;
    // Clears the flag and tells whether it was set.
    bool TakeDirty(Statistic statistic);
    void RunPass();

    // The computations (TorxProjectStatsCompute.cpp): each builds its result outside the
    // statistics lock and stores it only when it differs.
    void ComputeControlPointCounts();
    void ComputeMaxControlPointDistance();
    void ComputeControlPointTypes();
    void ComputeOverlapPairs();
    void ComputeExposureInfo();

    void SetPendingNotifications(Notification notification);
    void OnStatsChanged(wxThreadEvent& event);
    // Writes the stored exposure values into the project.
    void ApplyExposureInfo();

    TorxProject& m_Project;
    TorxProjectBitmapCollection& m_Bitmaps;
    TorxStatsPause m_Pause;
    int m_LinkFieldId = 0;

    // The statistics lock guards every member below.
    mutable std::recursive_mutex m_Lock;
    std::shared_ptr<TorxProjectStatsThreadPool> m_Pool;
    NotificationSet m_Pending = {};
    std::array<bool, kStatisticCount> m_Dirty = {};
    int m_ImageCount = 0;
    std::vector<int> m_Counts;
    std::vector<int> m_StackCounts;
    std::vector<std::vector<int>> m_Groups;
    std::vector<int> m_ImageTotals;
    std::map<int, int> m_CountsByType;
    std::vector<int> m_Types;
    double m_MaxDistance = 0;
    std::vector<std::uint8_t> m_Overlap;
    int m_OverlapImageCount = 0;
    std::vector<TorxImagePair> m_OverlappingPairs;
    TorxExposureInfo m_ExposureInfo;
};
