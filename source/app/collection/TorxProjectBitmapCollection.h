// The one cache of a project's source, scaled, thumbnail, warped and blended preview bitmaps,
// named by content stamps and kept current in the background by the collection's pools.
#pragma once

#include "TbqSmartPointer.h"
#include "TbqThreadSafeString.h"
#include "TbqVariant.h"
#include "TorxSourceBitmapQuery.h"
#include "TvkMemBitmap.h"
#include "TvkThreadPool.h"

#include <wx/event.h>
#include <wx/string.h>

#include <compare>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

class TorxImage;
class TorxProject;
class TorxProjectBitmapCollection;
class TvkMultiLevelProgress;
class TorxBitmapCollectionThreadPool;
class TvkpbcBlendThreadPool;
class TvkpbcSourceFileTimeStampThreadPool;
class TorxFileClock;

// Posted to the collection itself: observers registered for posted delivery are told.
wxDECLARE_EVENT(orxEVT_BITMAPCOLLECTION_CHANGED, wxThreadEvent);
// Posted to the collection itself: a source file changed on disk.
wxDECLARE_EVENT(orxEVT_BITMAPCOLLECTION_FILES_CHANGED, wxThreadEvent);
// For the preview windows: a refresh was asked for, and again once it is complete.
wxDECLARE_EVENT(orxEVT_BITMAPCOLLECTION_PREVIEW_REFRESH, wxThreadEvent);
// For the main window: a bitmap job failed; the message is the event's string.
wxDECLARE_EVENT(orxEVT_BITMAPCOLLECTION_ERROR, wxThreadEvent);

// One job of the bitmap pool: the slot it fills and the stamp that slot wanted when the job was
// chosen. Ordered by the three ints, then the stamp.
struct TorxBitmapJob
{
    int bitmaptype = 0;
    int imageindex = -1;
    int collectionindex = -1;
    std::uint32_t stamp = 0;

    auto operator<=>(const TorxBitmapJob&) const = default;
};

// Names one slot; collection is -1 for the per-image types. The order is the pool's scheduling
// order.
struct TvkpbcRequestKey
{
    int type = 0;
    int image = 0;
    int collection = -1;

    auto operator<=>(const TvkpbcRequestKey&) const = default;
};

// A place that shows one bitmap: which stamp it holds and which it wants.
struct TvkpbcSlot
{
    std::uint32_t presentStamp = 0;
    std::uint32_t wantedStamp = 0;
    bool present = false;
    bool wanted = false;

    bool IsSatisfied() const { return present && presentStamp == wantedStamp; }
    bool HasOpenRequest() const { return wanted && !IsSatisfied(); }
};

// A slot holding or wanting a stamp; the indexes are searched by stamp.
struct TvkpbcSlotUser
{
    std::uint32_t stamp = 0;
    TvkpbcRequestKey key;

    auto operator<=>(const TvkpbcSlotUser&) const = default;
};

// The source, scaled and thumbnail slots of one project image.
struct TvkpbcImageRecord
{
    TvkpbcSlot slots[3];
    // The project's image that the stamps of this index were last all made from. A swap, like
    // an insertion, is told only after the project's write lock is let go; meanwhile another
    // image stands at the index under unchanged stamps.
    const TorxImage* image = nullptr;
};

// Where and how a warped bitmap was made; the fast blend shifts it by what changed since.
struct TvkpbcWarpInfo
{
    int x = 0;
    int y = 0;
    double yaw = 0;
    double pitch = 0;
    double roll = 0;
    // When the warp job started, in milliseconds of the monotonic clock; 0 never warped.
    std::int64_t time = 0;
};

// One preview collection: a window's canvas with a warped slot per image and its blend.
struct TvkpbcPanoCollection
{
    int boxWidth = 10;
    int boxHeight = 10;
    int canvasWidth = 10;
    int canvasHeight = 10;
    bool uncropped = false;
    std::uint32_t checksum = 0;
    std::vector<TvkpbcSlot> warpedSlots;
    TvkMemBitmap blended;
    // 0 no blending, 1 the fast blend only, 2 the fast blend and then the high-quality one.
    int blendMode = 0;
    // Left out of the fast blend; -1 none.
    int excludedImage = -1;
    // A TvkpbcBlendThreadPool, made on the first restart that needs it; shared so that a
    // queued call outlives its removal.
    std::shared_ptr<TvkThreadPoolBase> blendPool;
};

// File name to modification time (microseconds since 1601; 0 none), by UTF-16 code units.
struct TvkpbcFileNameLess
{
    bool operator()(const TbqThreadSafeString& first, const TbqThreadSafeString& second) const
    {
        return TbqUtf16Less()(first.Get(), second.Get());
    }
};
using TvkpbcFileTimeTable = std::map<TbqThreadSafeString, std::int64_t, TvkpbcFileNameLess>;

// The changed bitmaps since the last delivery, as one half-open range per type.
struct TvkpbcChangeRanges
{
    std::pair<int, int> images[4] = {};
    std::pair<int, int> warpedCollections = {};
    std::pair<int, int> blendedCollections = {};
};

// How the collection makes its pools; tests put their own in.
struct TvkpbcPoolMakers
{
    std::function<std::shared_ptr<TvkThreadPoolBase>(TorxProjectBitmapCollection&)> bitmapPool;
    std::function<std::shared_ptr<TvkThreadPoolBase>(TorxProjectBitmapCollection&)> timeStampPool;
    std::function<std::shared_ptr<TvkThreadPoolBase>(TorxProjectBitmapCollection&, int collection)> blendPool;
    // Aborts a running high-quality blend and asks for a fast blend and then a new one.
    std::function<void(TvkThreadPoolBase& blendPool)> restartBlendPool;
};

// Lock order: the project's read lock, then this collection's lock, then a pool's or the
// statistics' lock. Every pool's job choice takes this collection's lock under its pool lock, so
// the collection calls no pool while holding its own lock: such calls are queued and made when
// the outermost holder lets go.
class TorxProjectBitmapCollection : public wxEvtHandler, public TorxSourceBitmapQuery
{
public:
    enum BitmapType
    {
        Source = 0,
        Scaled = 1,
        Thumbnail = 2,
        Warped = 3,
        Blended = 4
    };

    // Told which bitmaps changed: of type bitmapType, images [firstImage, endImage), in
    // preview collection collectionIndex (-1 for types that belong to no collection).
    using ObserverCallback = void (*)(void* object, int bitmapType, int firstImage, int endImage,
                                      int collectionIndex);

    TorxProjectBitmapCollection();
    explicit TorxProjectBitmapCollection(const TvkpbcPoolMakers& pools);
    ~TorxProjectBitmapCollection() override;
    TorxProjectBitmapCollection(const TorxProjectBitmapCollection&) = delete;
    TorxProjectBitmapCollection& operator=(const TorxProjectBitmapCollection&) = delete;

    // The pools of the running program.
    static TvkpbcPoolMakers DefaultPools();

    // --- Lifetime ---
    // The project whose bitmaps are kept; null lets go of it. The collection does not own it.
    void SetProject(TorxProject* project);
    TorxProject* GetProject() const;
    // Gives the bitmap pool its workers; called once, after the options were applied.
    void Start();
    bool IsStarted() const;
    // Stops the pools and lets go of the project, before the project's owner deletes it.
    void Detach();

    // --- Settings and the update ---
    // Which bitmaps stay in memory although no window shows them.
    void SetPreviewOptions(bool keepSource, bool keepScaled, bool keepThumbnails);
    void GetPreviewOptions(bool& keepSource, bool& keepScaled, bool& keepThumbnails) const;
    // Type Scaled sets the scaled box, Thumbnail the thumbnail box, Warped the box of
    // preview collection `collection` (ignored while that collection does not exist);
    // other types are ignored.
    void SetBitmapSize(int type, int collection, int width, int height);
    void GetScaledBox(int& width, int& height) const;
    void GetThumbnailBox(int& width, int& height) const;
    void SetPanoCollectionUncropped(int collection, bool uncropped);
    // Source images of 16 bits per channel are loaded as 8-bit images.
    void SetLoad16BitAs8Bit(bool flag);
    bool GetLoad16BitAs8Bit() const;
    // Workers of the bitmap pool from the next start; 0 or less means one per processor.
    void SetNumThreads(int count);
    int GetNumThreads() const;
    // Whether source files changed on disk are noticed and loaded again.
    void SetCheckFileTimestamps(bool flag);
    bool GetCheckFileTimestamps() const;
    void SetPreviewEnabled(bool flag);
    // Recomputes the wanted stamps of image (-1 all); forceChecksums recomputes the image checksums.
    void Update(int image, bool forceChecksums);

    // --- Blends ---
    void SetPanoCollectionState(int collection, int blendMode, int excludedImage);
    void RestartBlends(int collection);

    // --- Source files ---
    // The file was rewritten in place: its bitmaps are dropped and it is loaded again.
    void InvalidateFile(const wxString& fileName);

    // --- Queries ---
    // The present bitmap of a slot (type Blended: the collection's blend), sharing the cached
    // pixels; false and bitmap untouched when there is none.
    bool GetBitmap(int type, int image, int collection, TvkMemBitmap& bitmap);
    // The loaded source of an image; empty for a placeholder, a failed load, a stale source or
    // none in memory.
    TvkMemBitmap GetSourceBitmap(int imageIndex) override;
    // Images whose source bitmap is not present.
    int CountImagesNotLoaded();
    // Waits until every source bitmap is present as its slot now wants it; a source that could
    // not be read then ends it with its reader's message. progress may be null.
    void LoadAllSourceImages(TvkMultiLevelProgress* progress);
    bool GetPanoCollectionInfo(int image, int collection, double& yaw, double& pitch, double& roll, int& x,
                               int& y);
    void GetWarpedImageOffset(int collection, int image, int& x, int& y);
    void GetPanoCollectionCanvasSize(int collection, int& width, int& height);
    void GetBitmapSizes(int type, std::vector<std::pair<int, int>>& sizes);
    int GetNumImages() const;
    bool IsPreviewEnabled() const;
    void RequestPreviewRefresh();
    bool IsPreviewRefreshRequested() const;
    void ClearPreviewRefresh();

    // --- Observers ---
    // posted: told later on the GUI thread; else at once in the thread that made the change,
    // with the collection's lock held.
    void AddObserver(void* object, ObserverCallback callback, bool posted);
    // Removes every entry of this object with this callback.
    void RemoveObserver(void* object, ObserverCallback callback);
    // Whether an entry of this object with this callback and delivery exists.
    bool HasObserver(void* object, ObserverCallback callback, bool posted) const;

    // --- Internal operations of the collection and its pools (each takes the lock itself) ---
    // The lock; a holder's queued pool calls are made when the outermost holder lets go.
    class Lock
    {
    public:
        explicit Lock(const TorxProjectBitmapCollection& collection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        TorxProjectBitmapCollection& m_Collection;
    };

    // Null for an index outside the records or the collections, and for type Blended.
    TvkpbcSlot* GetSlot(const TvkpbcRequestKey& key);
    void UpdateSlot(const TvkpbcRequestKey& key, std::uint32_t stamp, bool want, bool clear);
    // Whether the job's slot exists, still wants the job's stamp and does not hold it yet.
    bool IsJobWanted(const TorxBitmapJob& job);
    // failure: why a source became a placeholder or a job's bitmap is empty (the reader's
    // message, or that the file does not exist); empty for a good result.
    void StoreJobResult(const TorxBitmapJob& job, const TvkMemBitmap& bitmap, const wxString& failure = wxString());
    void DropBitmapsWithStamp(std::uint32_t stamp);
    void DropStaleImageBitmaps(int image);
    bool ResizeImageRecords();
    void RebuildIndexes();
    void PurgeReleasedBitmaps();
    void SetPanoCollectionCount(int count);
    int GetPanoCollectionCount() const;

    void RecordChange(int type, int firstImage, int endImage, int firstCollection, int endCollection);
    void RecordAllChanged(int firstImage, int endImage);
    void FlushNotifications();
    void PostError(const wxString& message);
    void PostPreviewRefresh();

    // Made when the outermost lock holder lets go (outside the lock).
    void QueuePoolCall(std::function<void()> call);
    void QueueWakePools();

    // The pools (set at construction, null when a maker gave none).
    std::shared_ptr<TvkThreadPoolBase> GetBitmapPoolBase() const;
    std::shared_ptr<TvkThreadPoolBase> GetTimeStampPoolBase() const;

    // When the present warped bitmap of the slot was warped; 0 none.
    std::int64_t GetWarpTime(int collection, int image);
    // The file's modification time from the shared table, read from disk when it holds none.
    std::int64_t GetCachedFileTime(const wxString& fileName);

private:
    // The pools and the collection's own parts share the fields below, guarded by the lock.
    friend class TorxBitmapCollectionThreadPool;
    friend class TvkpbcBlendThreadPool;
    friend class TvkpbcSourceFileTimeStampThreadPool;
    // Reads the fields to check the invariants between operations.
    friend struct TvkpbcCollectionInternals;

    std::map<std::uint32_t, TvkMemBitmap> m_Cache;
    std::set<TvkpbcSlotUser> m_PresentUsers;
    std::set<TvkpbcSlotUser> m_WantedUsers;
    std::map<std::uint32_t, TvkpbcWarpInfo> m_WarpInfo;
    // Why a cached bitmap is a placeholder or empty; leaves with its cache entry.
    std::map<std::uint32_t, wxString> m_Failures;
    std::set<std::uint32_t> m_ReleasedStamps;
    std::set<TvkpbcRequestKey> m_Requests;
    std::vector<TvkpbcPanoCollection> m_PanoBitmapCollections;
    int m_ScaledWidth = 0;
    int m_ScaledHeight = 0;
    int m_ThumbnailWidth = 0;
    int m_ThumbnailHeight = 0;
    bool m_Load16BitAs8Bit = false;
    bool m_KeepSource = false;
    bool m_KeepScaled = false;
    bool m_KeepThumbnails = false;
    std::vector<TvkpbcImageRecord> m_ImageRecords;
    TbqSmartPointer<TvkpbcFileTimeTable> m_FileTimes;
    TorxProject* m_Project = nullptr;
    std::uint32_t m_CrcTable[256] = {};
    std::vector<std::uint32_t> m_ImageChecksums;
    TvkpbcChangeRanges m_PostedChanges;
    TvkpbcChangeRanges m_DirectChanges;
    bool m_PostedChangesPending = false;
    bool m_ChangeEventPosted = false;
    bool m_DirectChangesPending = false;
    int m_UpdateDepth = 0;
    bool m_PreviewEnabled = true;
    bool m_PreviewRefreshRequested = false;
    bool m_CheckFileTimestamps = false;
    int m_NumThreads = -1;
    bool m_Started = false;

    struct Observer
    {
        ObserverCallback callback;
        void* object;
        bool posted;
    };

    void OnChangeEvent(wxThreadEvent& event);
    void OnFilesChangedEvent(wxThreadEvent& event);
    void DeliverChanges(bool posted);
    // Skips an entry removed since the list was copied: a callback may remove another observer
    // that is deleted with it.
    void NotifyObservers(const std::vector<Observer>& observers, int type, std::pair<int, int> images,
                         std::pair<int, int> collections, int imageCount, int collectionCount) const;
    // Holds the update depth above 0 for its life; pending direct changes are delivered at its end.
    class DepthScope;
    void DropPresent(const TvkpbcRequestKey& key, TvkpbcSlot& slot);
    void AdoptPresent(const TvkpbcRequestKey& key, TvkpbcSlot& slot, std::uint32_t stamp);
    void RegisterSlot(const TvkpbcRequestKey& key, TvkpbcSlot& slot);
    void SetRequest(const TvkpbcRequestKey& key, const TvkpbcSlot& slot);
    void StopPools();
    void RunQueuedPoolCalls(std::vector<std::function<void()>> calls, bool wake);
    template <class Visit>
    void ForEachSlot(Visit visit);
    // SetBitmapSize for type Warped: the box of preview collection `collection`.
    void SetCanvasBox(int collection, int width, int height);

    mutable std::recursive_mutex m_Mutex;
    // Outermost holder lets the queued calls run; guarded by m_Mutex.
    int m_LockDepth = 0;
    std::vector<std::function<void()>> m_QueuedPoolCalls;
    bool m_WakeQueued = false;
    // Signalled whenever a result is stored, for the wait for all sources.
    std::mutex m_StoredMutex;
    std::condition_variable m_Stored;
    std::uint64_t m_StoredCount = 0; // m_StoredMutex
    std::vector<Observer> m_Observers;
    std::shared_ptr<TvkThreadPoolBase> m_BitmapPool;
    std::shared_ptr<TvkThreadPoolBase> m_TimeStampPool;
    TvkpbcPoolMakers m_PoolMakers;

    // Waits for the next stored result, at most the time between two checks for cancelling.
    void WaitForStoredResult(std::uint64_t seen);
    std::uint64_t StoredResults();
    // Throws the reason of the first source shown as a placeholder.
    void ThrowFirstSourceFailure();
    // Present, cached, and the stamp the slot wants when it wants one.
    bool IsCurrent(const TvkpbcSlot& slot) const;
    // Sources not current: a stale one (another file's or an older version's pixels) is still
    // to come, so waiting for every source waits for it too.
    int CountSourcesNotCurrent();

    // --- Stamps and source-file times (TorxProjectBitmapCollectionUpdate.cpp, ...Times.cpp) ---
public:
    // Where file times, the current time and the rescan's pause come from; the system's unless
    // a pool maker set another before making the time-stamp pool.
    void SetFileClock(std::shared_ptr<TorxFileClock> clock);
    std::shared_ptr<TorxFileClock> GetFileClock() const;
    // What a project notification renews; the project's listeners call them.
    static void OnProjectStructureEvent(void* object, int event, int a, int b);
    static void OnProjectFieldChanged(void* object, const void* key);
    void UpdateCanvasSizes(int collection);

private:
    std::uint32_t GetWantedStamp(const TvkpbcRequestKey& key);
    void UpdateSourceStamps(int image, std::set<int>& changed);
    void UpdatePanoCollectionChecksums(int collection);
    void UpdateImageChecksums(int image);
    void UpdateWarpedStamps(int collection, int image);
    std::uint32_t GetFileGeneration(const wxString& fileName) const;

    std::shared_ptr<TorxFileClock> m_FileClock;
    // Per file, how often it was rewritten in place (InvalidateFile): its source stamp then
    // differs although name and time may not.
    std::map<wxString, std::uint32_t, TbqUtf16Less> m_FileGenerations;
};

// Holds the update depth above 0, so that direct observers hear of a whole operation at once;
// the changes are delivered when it ends, also when the operation threw.
class TorxProjectBitmapCollection::DepthScope
{
public:
    explicit DepthScope(TorxProjectBitmapCollection& collection) : m_Collection(collection), m_Lock(collection)
    {
        ++m_Collection.m_UpdateDepth;
    }
    ~DepthScope()
    {
        --m_Collection.m_UpdateDepth;
        try
        {
            m_Collection.FlushNotifications();
        }
        catch (...)
        {
            // A throwing observer already saw its change; the operation's own failure passes on.
        }
    }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    TorxProjectBitmapCollection& m_Collection;
    Lock m_Lock;
};

// Type-3 slots collection by collection, then the three slots of every image.
template <class Visit>
void TorxProjectBitmapCollection::ForEachSlot(Visit visit)
{
    for (int c = 0; c < static_cast<int>(m_PanoBitmapCollections.size()); ++c)
    {
        std::vector<TvkpbcSlot>& slots = m_PanoBitmapCollections[c].warpedSlots;
        for (int i = 0; i < static_cast<int>(slots.size()); ++i)
            visit(TvkpbcRequestKey{Warped, i, c}, slots[i]);
    }
    for (int i = 0; i < static_cast<int>(m_ImageRecords.size()); ++i)
        for (int type = Source; type <= Thumbnail; ++type)
            visit(TvkpbcRequestKey{type, i, -1}, m_ImageRecords[i].slots[type]);
}
