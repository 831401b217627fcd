// The virtual-memory manager: budget, swap folders, registry of paged arrays and the choice of chunks to page out.
#pragma once

#include "TbqSmartPointer.h"
#include "TbqSpinLock.h"
#include "TbqThreadSafeString.h"
#include "TvkPriorityIndex.h"
#include "TvkVMKeptBuffers.h"
#include "TvkVMServices.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class TvkVMArray;
class TvkVMTempFile;
class TvkVMLazyWriterThreadPool;

// The five usage figures of the memory-statistics window.
struct TvkVMStatistics
{
    std::int64_t allocated = 0; // swap-file bytes of every sized array
    std::int64_t mapped = 0;    // accounted bytes of every chunk buffer in memory
    std::int64_t dirty = 0;     // row strides of every dirty row
    std::int64_t onDisk = 0;    // bytes of every swap file that exists
    std::int64_t locked = 0;    // accounted bytes of every chunk that an accessor holds
};

// Signed changes of the counters, applied together under the statistics lock.
struct TvkVMCounterChange
{
    std::int64_t allocated = 0;
    std::int64_t mapped = 0;
    std::int64_t dirty = 0;
    std::int64_t onDisk = 0;
    std::int64_t locked = 0;
    std::int64_t reserved = 0; // memory promised to chunk loads under way
};

// Arrays compare by identity in the registry and the indices.
struct TvkVMArrayIdentityLess
{
    bool operator()(const TbqSmartPointer<TvkVMArray>& a, const TbqSmartPointer<TvkVMArray>& b) const
    {
        return std::less<TvkVMArray*>()(a.Get(), b.Get());
    }
};

enum class TvkVMIndexKind
{
    Clean,
    Dirty,
};

// One global instance serves the program (Global()); tests make their own with services
// they control. Lock order, outermost first: an array's resize lock, the array's lock,
// the manager lock, a swap file's lock; the kept buffers' lock and the statistics word
// are innermost, in that order.
class TvkVirtualMemoryManagerV2
{
public:
    explicit TvkVirtualMemoryManagerV2(TvkVMServices services = TvkVMServices::System());
    TvkVirtualMemoryManagerV2(const TvkVirtualMemoryManagerV2&) = delete;
    TvkVirtualMemoryManagerV2& operator=(const TvkVirtualMemoryManagerV2&) = delete;
    // Stops the lazy writer. Arrays still registered are not written back.
    ~TvkVirtualMemoryManagerV2();

    static TvkVirtualMemoryManagerV2& Global();

    // Configuration and information.
    // Budget = min(physical memory x fraction, 0.7 x the address space).
    void SetMemoryFraction(double fraction);
    void SetSwapFolders(const std::vector<wxString>& folders, const std::vector<bool>& preferred);
    // index -1 is the default folder; any other must be an index of the folder list.
    void GetSwapFolder(int index, TbqThreadSafeString& folder);
    // Folder indices in order of use for a file of required bytes; -1 always comes last.
    void GetSwapFolderOrder(std::int64_t required, std::vector<int>& order);
    wxString GetBestSwapFolder(std::int64_t required);
    void GetStatistics(std::int64_t& allocated, std::int64_t& mapped, std::int64_t& dirty, std::int64_t& onDisk,
                       std::int64_t& locked);
    TvkVMStatistics GetStatistics();
    // How much a bitmap handle may keep mapped: at least 100 MiB.
    std::int64_t GetMappedAllowance(std::int64_t mappedByCaller);
    void StopLazyWriter();
    // For a manager that lasts until the process ends: its destruction leaves the buffers in
    // whole pages kept for reuse to the end of the process, which returns them at once,
    // instead of unmapping them one by one; kept heap blocks are freed as before. Buffers are
    // still kept, and reused, until then.
    void LeaveKeptBuffersToProcessExit();

    // Services of the arrays, accessors and lazy writer.
    void CreateArray(TbqSmartPointer<TvkVMArray>& array);
    // Called by the array's owner before it drops its own reference.
    void UnregisterArray(const TbqSmartPointer<TvkVMArray>& array);
    // Takes the array out of the registry and both indices; the array calls it while it
    // drops its own reference.
    void ForgetArray(const TbqSmartPointer<TvkVMArray>& array);
    // stamp < 0 removes the array from the index.
    void UpdateArrayIndex(const TbqSmartPointer<TvkVMArray>& array, TvkVMIndexKind which, std::int64_t stamp);
    // Reserves the accounted bytes of a chunk buffer of bytes at alignment for a load and
    // returns a kept buffer of that size, or null when the caller allocates one. Makes room by
    // freeing kept buffers, evicting and writing back chunks of any array; goes over the
    // budget when nothing can be freed.
    std::uint8_t* ReserveChunkBuffer(std::int32_t bytes, std::int32_t alignment, std::int32_t accounted);
    void ReleaseReservation(std::int32_t accounted);
    // Takes a chunk buffer that an array lets go of once it no longer counts as mapped or
    // reserved: kept for the next load of its size while the buffers in use and kept stay
    // within the budget, freed otherwise.
    void ReleaseChunkBuffer(const TvkVMKeptBuffers::Buffer& buffer);
    // Accounted bytes of the buffers kept for reuse.
    std::int64_t GetKeptBufferBytes();
    std::int64_t EvictOldestCleanChunk(bool& freed);
    std::int64_t FlushOldestDirtyChunk(bool& written);
    // Creates the file in the first folder of the order that takes it.
    void CreateSwapFile(TvkVMTempFile& file, std::int64_t size);
    void StartLazyWriter();
    void GetLazyWriterWork(bool& hasWork, bool& paced);
    void ChangeCounters(const TvkVMCounterChange& change);

    std::int32_t GetAlignment();
    std::int64_t GetBudget();
    std::int64_t GetHalfBudget();
    bool IsLargeMemory() const { return m_LargeMemory; }
    const std::shared_ptr<TvkVMFileLayer>& GetFileLayer() const { return m_Services.fileLayer; }
    std::int64_t Now() const { return m_Services.nowMilliseconds(); }
    void Sleep(int milliseconds) const { m_Services.sleep(milliseconds); }
    // Whether the lazy writer exists (tests).
    bool HasLazyWriter();

private:
    using ArrayPointer = TbqSmartPointer<TvkVMArray>;
    using ArrayIndex = TvkPriorityIndex<ArrayPointer, TvkVMArrayIdentityLess>;

    struct FolderChoice
    {
        int index;
        wxString folder;
    };

    // Needs the manager lock.
    void UpdateAlignment();
    std::vector<int> SwapFolderOrderLocked(std::int64_t required);
    wxString SwapFolderLocked(int index);
    // The order and the folder names in one lock section, so the list cannot change between.
    std::vector<FolderChoice> SwapFolderChoices(std::int64_t required);
    ArrayIndex& IndexOf(TvkVMIndexKind which);
    // A counted copy of the pool, taken under the manager lock; empty when none runs.
    std::shared_ptr<TvkVMLazyWriterThreadPool> LazyWriter();
    // The array with the oldest stamp of an index, with a counted reference; empty when none.
    ArrayPointer OldestArray(TvkVMIndexKind which);
    bool DirtyIndexIsEmpty();
    // Frees one kept buffer; false when none is kept.
    bool FreeKeptBuffer();
    // Runs action on the array with the oldest stamp of an index until it reports done or
    // the index is empty. Sums the results.
    template <class Action>
    std::int64_t ActOnOldestArray(TvkVMIndexKind which, bool& done, Action action);

    TvkVMServices m_Services;
    std::vector<wxString> m_SwapFolders;
    std::vector<bool> m_PreferredFolders;
    wxString m_DefaultFolder;
    TbqSpinWord m_StatisticsLock{0};
    std::recursive_mutex m_ManagerLock;
    std::set<ArrayPointer, TvkVMArrayIdentityLess> m_Arrays;
    ArrayIndex m_CleanArrays;
    ArrayIndex m_DirtyArrays;
    TvkVMStatistics m_Counters;
    std::int64_t m_Reserved = 0;
    // Taken after an array's lock, before the statistics word, and never around another lock.
    std::mutex m_KeptLock;
    TvkVMKeptBuffers m_KeptBuffers;
    bool m_KeptBuffersLeftToExit = false; // kept lock
    std::int64_t m_HalfBudget = 0;
    std::int64_t m_Budget = 0;
    // Manager lock. A start wakes the pool through a counted copy, so a concurrent stop
    // that drops this reference cannot delete it under the start.
    std::shared_ptr<TvkVMLazyWriterThreadPool> m_LazyWriter;
    std::int32_t m_Alignment = 65536;
    bool m_LargeMemory = false;
};
