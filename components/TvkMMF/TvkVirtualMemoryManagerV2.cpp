// The virtual-memory manager: budget, swap folders, registry of paged arrays and the choice of chunks to page out.
#include "TvkVirtualMemoryManagerV2.h"

#include "TbqFileSystem.h"
#include "TvkException.h"
#include "TvkTranslation.h"
#include "TvkVMArray.h"
#include "TvkVMAssert.h"
#include "TvkVMChunkBuffer.h"
#include "TvkVMLazyWriterThreadPool.h"
#include "TvkVMTempFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Physical memory from which swap files may use the system cache (6000 MiB).
constexpr std::uint64_t kLargeMemoryBytes = 6291456000ull;
// Every handle may keep this much mapped, and a swap folder must keep this much free.
constexpr std::int64_t kHundredMiB = 104857600;
constexpr std::int32_t kUnknownSectorSize = 65536;

// Truncation toward zero into 0..INT64_MAX; NaN gives 0.
std::int64_t ToByteCount(double bytes)
{
    if (!(bytes > 0))
        return 0;
    // The largest 64-bit value is about 9.223e18. Converting a larger double is undefined
    // behaviour, so anything from 9.2e18 up is cut to the maximum before the cast.
    if (bytes >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(bytes);
}
}

TvkVirtualMemoryManagerV2::TvkVirtualMemoryManagerV2(TvkVMServices services) : m_Services(std::move(services))
{
    m_DefaultFolder = m_Services.defaultFolder;
    {
        std::scoped_lock lock(m_ManagerLock);
        UpdateAlignment();
    }
    SetMemoryFraction(0.5);
    // value_or evaluates its argument in any case, so the physical memory is asked for even when
    // largeMemory is set. At 6291456000 bytes or more the cache is allowed.
    m_LargeMemory = m_Services.largeMemory.value_or(m_Services.totalPhysicalMemory() >= kLargeMemoryBytes);
}

TvkVirtualMemoryManagerV2::~TvkVirtualMemoryManagerV2()
{
    try
    {
        // The pool was made with a reference to this manager, so its workers must end before the
        // members go.
        StopLazyWriter();
    }
    catch (...)
    {
    }
    std::scoped_lock kept(m_KeptLock);
    if (m_KeptBuffersLeftToExit)
        m_KeptBuffers.ForgetPages();
}

void TvkVirtualMemoryManagerV2::LeaveKeptBuffersToProcessExit()
{
    std::scoped_lock kept(m_KeptLock);
    m_KeptBuffersLeftToExit = true;
}

TvkVirtualMemoryManagerV2& TvkVirtualMemoryManagerV2::Global()
{
    static TvkVirtualMemoryManagerV2 manager;
    return manager;
}

// With 16 GiB of memory, a fraction of 0.5 and a far larger address space the budget is 8 GiB and
// the half budget 4 GiB. Chunks in memory are not evicted here; later ReserveChunkBuffer calls
// make the room.
void TvkVirtualMemoryManagerV2::SetMemoryFraction(double fraction)
{
    const double physical = static_cast<double>(m_Services.totalPhysicalMemory()) * fraction;
    const double addressSpace = static_cast<double>(m_Services.totalVirtualMemory()) * 0.7;
    const double budget = addressSpace < physical ? addressSpace : physical;
    std::scoped_lock kept(m_KeptLock);
    {
        TbqSpinLockHolder lock(m_StatisticsLock);
        m_HalfBudget = ToByteCount(budget * 0.5);
        m_Budget = ToByteCount(budget);
    }
    // Kept buffers hold no rows: a lower budget frees them now rather than at a load of
    // another size, which may never come.
    auto overBudget = [this] {
        TbqSpinLockHolder lock(m_StatisticsLock);
        return m_Counters.mapped + m_Reserved + m_KeptBuffers.GetKeptBytes() > m_Budget;
    };
    // The statistics word is released between the check and FreeOne. The loop ends within the
    // budget or when nothing is kept: with budget 1000, mapped 700, reserved 100 and kept 400,
    // buffers go until at most 200 is kept.
    while (overBudget() && m_KeptBuffers.FreeOne() > 0)
        continue;
}

void TvkVirtualMemoryManagerV2::SetSwapFolders(const std::vector<wxString>& folders,
                                               const std::vector<bool>& preferred)
{
    TVK_VM_ASSERT(folders.size() == preferred.size());
    std::scoped_lock lock(m_ManagerLock);
    m_SwapFolders = folders;
    m_PreferredFolders = preferred;
    UpdateAlignment();
}

// Takes the largest sector size of the default folder and the existing swap folders: 512 and 4096
// give 4096. One failing query discards the others' results, and 65536 is used instead.
void TvkVirtualMemoryManagerV2::UpdateAlignment()
{
    std::int32_t size = 0;
    try
    {
        size = m_Services.volumeSectorSize(m_DefaultFolder);
        for (const wxString& folder : m_SwapFolders)
            if (DirExists(folder))
                size = std::max(size, m_Services.volumeSectorSize(folder));
    }
    catch (...)
    {
        size = 0;
    }
    m_Alignment = size > 0 ? size : kUnknownSectorSize;
}

wxString TvkVirtualMemoryManagerV2::SwapFolderLocked(int index)
{
    if (index < 0)
        return m_DefaultFolder;
    TVK_VM_ASSERT(index < static_cast<int>(m_SwapFolders.size()));
    return m_SwapFolders[index];
}

void TvkVirtualMemoryManagerV2::GetSwapFolder(int index, TbqThreadSafeString& folder)
{
    std::scoped_lock lock(m_ManagerLock);
    folder.Set(SwapFolderLocked(index));
}

// Folders with the file size plus 100 MiB free come first, preferred ones ahead of others, then
// those too small. For a 1024 MiB file the limit is 1124 MiB: folder 0 with 2000 MiB free,
// preferred folder 1 with 1500 and preferred folder 2 with 500 give the order 1, 0, 2, -1.
std::vector<int> TvkVirtualMemoryManagerV2::SwapFolderOrderLocked(std::int64_t required)
{
    struct Candidate
    {
        int index;
        std::int64_t freeBytes;
    };
    const std::int64_t limit = required + kHundredMiB;
    std::vector<Candidate> preferred, others, tooSmall;
    for (int i = 0; i < static_cast<int>(m_SwapFolders.size()); ++i)
    {
        const Candidate candidate{i, m_Services.folderFreeBytes(m_SwapFolders[i])};
        if (candidate.freeBytes < limit)
            tooSmall.push_back(candidate);
        else if (m_PreferredFolders[i])
            preferred.push_back(candidate);
        else
            others.push_back(candidate);
    }
    std::vector<int> order;
    for (std::vector<Candidate>* group : {&preferred, &others, &tooSmall})
    {
        // Most free space first; the stable sort keeps the order of the folder list between
        // equals, such as several folders whose free space is unknown and counts as 0.
        std::stable_sort(group->begin(), group->end(),
                         [](const Candidate& a, const Candidate& b) { return a.freeBytes > b.freeBytes; });
        for (const Candidate& candidate : *group)
            order.push_back(candidate.index);
    }
    // The default folder ends the list without being asked: it is the last resort.
    order.push_back(-1);
    return order;
}

void TvkVirtualMemoryManagerV2::GetSwapFolderOrder(std::int64_t required, std::vector<int>& order)
{
    std::scoped_lock lock(m_ManagerLock);
    order = SwapFolderOrderLocked(required);
}

std::vector<TvkVirtualMemoryManagerV2::FolderChoice> TvkVirtualMemoryManagerV2::SwapFolderChoices(
    std::int64_t required)
{
    std::scoped_lock lock(m_ManagerLock);
    std::vector<FolderChoice> choices;
    for (int index : SwapFolderOrderLocked(required))
        choices.push_back({index, SwapFolderLocked(index)});
    return choices;
}

wxString TvkVirtualMemoryManagerV2::GetBestSwapFolder(std::int64_t required)
{
    return SwapFolderChoices(required).front().folder;
}

void TvkVirtualMemoryManagerV2::GetStatistics(std::int64_t& allocated, std::int64_t& mapped, std::int64_t& dirty,
                                              std::int64_t& onDisk, std::int64_t& locked)
{
    const TvkVMStatistics statistics = GetStatistics();
    allocated = statistics.allocated;
    mapped = statistics.mapped;
    dirty = statistics.dirty;
    onDisk = statistics.onDisk;
    locked = statistics.locked;
}

TvkVMStatistics TvkVirtualMemoryManagerV2::GetStatistics()
{
    TbqSpinLockHolder lock(m_StatisticsLock);
    return m_Counters;
}

std::int64_t TvkVirtualMemoryManagerV2::GetMappedAllowance(std::int64_t mappedByCaller)
{
    TbqSpinLockHolder lock(m_StatisticsLock);
    // The caller may keep what it has plus half of the dirty room left, less all locked bytes. In
    // MiB, 300 mapped, a half budget of 1000, 200 dirty and 100 locked give 300 + 400 - 100 = 600.
    // With 1400 dirty and nothing mapped or locked the sum is -200 and the 100 MiB floor applies.
    const std::int64_t allowance = mappedByCaller + (m_HalfBudget - m_Counters.dirty) / 2 - m_Counters.locked;
    return std::max(allowance, kHundredMiB);
}

// One lock section covers all fields, so a budget check never sees a change half applied, such as
// bytes moved from reserved to mapped.
void TvkVirtualMemoryManagerV2::ChangeCounters(const TvkVMCounterChange& change)
{
    TbqSpinLockHolder lock(m_StatisticsLock);
    m_Counters.allocated += change.allocated;
    m_Counters.mapped += change.mapped;
    m_Counters.dirty += change.dirty;
    m_Counters.onDisk += change.onDisk;
    m_Counters.locked += change.locked;
    m_Reserved += change.reserved;
}

std::int32_t TvkVirtualMemoryManagerV2::GetAlignment()
{
    std::scoped_lock lock(m_ManagerLock);
    return m_Alignment;
}

std::int64_t TvkVirtualMemoryManagerV2::GetBudget()
{
    TbqSpinLockHolder lock(m_StatisticsLock);
    return m_Budget;
}

std::int64_t TvkVirtualMemoryManagerV2::GetHalfBudget()
{
    TbqSpinLockHolder lock(m_StatisticsLock);
    return m_HalfBudget;
}

void TvkVirtualMemoryManagerV2::CreateArray(TbqSmartPointer<TvkVMArray>& array)
{
    array = TbqSmartPointer<TvkVMArray>(new TvkVMArray(*this));
    {
        std::scoped_lock lock(m_ManagerLock);
        m_Arrays.insert(array);
    }
    // Outside the manager lock, because SetSelf is a call into the array and array locks come
    // before the manager lock.
    array->SetSelf(array);
}

void TvkVirtualMemoryManagerV2::UnregisterArray(const TbqSmartPointer<TvkVMArray>& array)
{
    // Under the array's lock, so that no index update slips in between.
    array->ReleaseSelf();
}

void TvkVirtualMemoryManagerV2::ForgetArray(const TbqSmartPointer<TvkVMArray>& array)
{
    std::scoped_lock lock(m_ManagerLock);
    m_CleanArrays.Remove(array);
    m_DirtyArrays.Remove(array);
    m_Arrays.erase(array);
}

TvkVirtualMemoryManagerV2::ArrayIndex& TvkVirtualMemoryManagerV2::IndexOf(TvkVMIndexKind which)
{
    return which == TvkVMIndexKind::Dirty ? m_DirtyArrays : m_CleanArrays;
}

bool TvkVirtualMemoryManagerV2::DirtyIndexIsEmpty()
{
    std::scoped_lock lock(m_ManagerLock);
    return m_DirtyArrays.IsEmpty();
}

void TvkVirtualMemoryManagerV2::UpdateArrayIndex(const TbqSmartPointer<TvkVMArray>& array, TvkVMIndexKind which,
                                                 std::int64_t stamp)
{
    bool startWriter;
    {
        std::scoped_lock lock(m_ManagerLock);
        ArrayIndex& index = IndexOf(which);
        if (stamp < 0)
            index.Remove(array);
        else
            index.Set(array, stamp);
        // Any dirty update that leaves the index non-empty wakes the writer, a removal included.
        // The wake waits until the manager lock is released, as the pool lock comes before it.
        startWriter = which == TvkVMIndexKind::Dirty && !index.IsEmpty();
    }
    if (startWriter)
        StartLazyWriter();
}

// Tries the cheapest room first: a kept buffer of the right size, free budget, other kept buffers,
// clean chunks and last a write-back. Each success starts the loop again, since another thread may
// have taken the room meanwhile.
std::uint8_t* TvkVirtualMemoryManagerV2::ReserveChunkBuffer(std::int32_t bytes, std::int32_t alignment,
                                                           std::int32_t accounted)
{
    for (;;)
    {
        {
            std::scoped_lock kept(m_KeptLock);
            // A kept buffer's bytes move from the kept ones to the reserved ones: no memory is
            // added (a larger chunk of the same span counts a little more of what it holds).
            std::uint8_t* buffer = m_KeptBuffers.Take(bytes, alignment).data;
            TbqSpinLockHolder lock(m_StatisticsLock);
            // Check and reservation share one lock section, so two loads cannot claim the same
            // room. The total must stay below the budget: with budget 1000, mapped 700, reserved
            // 100 and kept 50, a load of 149 passes and one of 150 first tries to free something.
            if (buffer || m_Counters.mapped - m_Budget + m_Reserved + m_KeptBuffers.GetKeptBytes() + accounted < 0)
            {
                m_Reserved += accounted;
                return buffer;
            }
        }
        // The kept lock is free again here: FreeKeptBuffer takes it itself, and evictions call
        // arrays, whose locks come before it.
        if (FreeKeptBuffer())
            continue;
        bool freed = false;
        EvictOldestCleanChunk(freed);
        if (freed)
            continue;
        bool written = false;
        FlushOldestDirtyChunk(written);
        if (!written)
            break;
    }
    // Everything in memory is locked: the load goes over the budget.
    TbqSpinLockHolder lock(m_StatisticsLock);
    m_Reserved += accounted;
    return nullptr;
}

void TvkVirtualMemoryManagerV2::ReleaseReservation(std::int32_t accounted)
{
    ChangeCounters({.reserved = -accounted});
}

void TvkVirtualMemoryManagerV2::ReleaseChunkBuffer(const TvkVMKeptBuffers::Buffer& buffer)
{
    {
        std::scoped_lock kept(m_KeptLock);
        bool keep;
        {
            TbqSpinLockHolder lock(m_StatisticsLock);
            // With budget 1000, mapped 600, reserved 100 and kept 200, a buffer of 100 is kept and
            // one of 101 is freed.
            keep = m_Counters.mapped + m_Reserved + m_KeptBuffers.GetKeptBytes() + buffer.accounted <= m_Budget;
        }
        try
        {
            if (keep)
            {
                // If Keep throws, the buffer must still be the caller's, as it is then freed
                // below.
                m_KeptBuffers.Keep(buffer);
                return;
            }
        }
        catch (...)
        {
            // No memory for the list's entry: the buffer is freed instead.
        }
    }
    FreeChunkBuffer(buffer.data, buffer.bytes);
}

bool TvkVirtualMemoryManagerV2::FreeKeptBuffer()
{
    std::scoped_lock kept(m_KeptLock);
    return m_KeptBuffers.FreeOne() > 0;
}

std::int64_t TvkVirtualMemoryManagerV2::GetKeptBufferBytes()
{
    std::scoped_lock kept(m_KeptLock);
    return m_KeptBuffers.GetKeptBytes();
}

TvkVirtualMemoryManagerV2::ArrayPointer TvkVirtualMemoryManagerV2::OldestArray(TvkVMIndexKind which)
{
    std::scoped_lock lock(m_ManagerLock);
    ArrayPointer array;
    std::int64_t stamp;
    IndexOf(which).Top(array, stamp);
    return array;
}

// An action that reports not done must have changed the array's place in the index, or the same
// array is picked again. Other threads may change the index between rounds, so each round asks for
// the oldest anew.
template <class Action>
std::int64_t TvkVirtualMemoryManagerV2::ActOnOldestArray(TvkVMIndexKind which, bool& done, Action action)
{
    done = false;
    std::int64_t bytes = 0;
    while (!done)
    {
        // The counted reference keeps the array alive after the manager lock is gone; the
        // manager never calls an array while holding its lock.
        const ArrayPointer array = OldestArray(which);
        if (array.IsEmpty())
            break;
        bytes += action(*array, done);
    }
    return bytes;
}

std::int64_t TvkVirtualMemoryManagerV2::EvictOldestCleanChunk(bool& freed)
{
    return ActOnOldestArray(TvkVMIndexKind::Clean, freed,
                            [](TvkVMArray& array, bool& done) { return array.FreeOldestCleanChunk(done); });
}

std::int64_t TvkVirtualMemoryManagerV2::FlushOldestDirtyChunk(bool& written)
{
    return ActOnOldestArray(TvkVMIndexKind::Dirty, written,
                            [](TvkVMArray& array, bool& done) { return array.FlushOldestChunk(done); });
}

// Tries the folders in order with one and the same file object, which works because a failed
// Create leaves it unchanged. The errors of all folders are collected and thrown only when the
// last one, the default folder, has failed too.
void TvkVirtualMemoryManagerV2::CreateSwapFile(TvkVMTempFile& file, std::int64_t size)
{
    wxString attempts;
    for (const FolderChoice& choice : SwapFolderChoices(size))
    {
        const wxString name = MakeSwapFileName(choice.folder);
        wxString message;
        try
        {
            file.Create(name, size);
            return;
        }
        catch (const TvkException& error)
        {
            message = error.GetMessage();
        }
        catch (...)
        {
            message = "Unknown error";
        }
        attempts += "\nFile name: " + name + "\nError: " + message;
    }
    throw TvkException(wxString::Format(
        TranslateText("Failed to create a temporary file of %d MB. Please make sure that the destination folder "
                      "is writable.\n%s"),
        static_cast<int>(size / 1024 / 1024), attempts));
}

// With a half budget of 4 GiB, 50 MiB dirty is no work, 1 GiB is paced work and 5 GiB is work
// without pacing.
void TvkVirtualMemoryManagerV2::GetLazyWriterWork(bool& hasWork, bool& paced)
{
    {
        TbqSpinLockHolder lock(m_StatisticsLock);
        hasWork = m_Counters.dirty > kHundredMiB;
        paced = m_Counters.dirty < m_HalfBudget;
    }
    // Asked after the statistics word is released, because that lock is innermost and this call
    // takes the manager lock. With an empty index there is no array to write from, whatever the
    // counter says.
    if (hasWork && DirtyIndexIsEmpty())
        hasWork = paced = false;
}

std::shared_ptr<TvkVMLazyWriterThreadPool> TvkVirtualMemoryManagerV2::LazyWriter()
{
    std::scoped_lock lock(m_ManagerLock);
    return m_LazyWriter;
}

void TvkVirtualMemoryManagerV2::StartLazyWriter()
{
    std::shared_ptr<TvkVMLazyWriterThreadPool> pool = LazyWriter();
    if (!pool)
    {
        // Made outside the manager lock: the worker takes the pool lock and then the
        // manager lock, so the two are never taken the other way round.
        auto made = std::make_shared<TvkVMLazyWriterThreadPool>(*this);
        made->CreateThreads(1);
        // Declared after made, so it is released first: a pool that lost the race is let go
        // without the manager lock held.
        std::scoped_lock lock(m_ManagerLock);
        if (!m_LazyWriter)
            m_LazyWriter = made;
        // else another thread was quicker; this pool ends with its holder.
        pool = m_LazyWriter;
    }
    // Outside the manager lock, for the same order. A stop meanwhile ends the workers before
    // or after this wake; the pool itself lasts until its last holder lets go.
    pool->WakeAllThreads();
}

// The swap empties m_LazyWriter, so a second stop finds nothing, and a later dirty index update
// makes a new pool.
void TvkVirtualMemoryManagerV2::StopLazyWriter()
{
    std::shared_ptr<TvkVMLazyWriterThreadPool> pool;
    {
        std::scoped_lock lock(m_ManagerLock);
        pool.swap(m_LazyWriter);
    }
    // Outside the lock: a write-back under way may need it to finish.
    if (pool)
        pool->StopThreads();
}

bool TvkVirtualMemoryManagerV2::HasLazyWriter()
{
    return LazyWriter() != nullptr;
}
