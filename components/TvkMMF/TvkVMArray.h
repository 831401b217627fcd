// The paged array: rows of one bitmap's pixel data in chunks that move between memory and swap files.
#pragma once

#include "TbqReadWriteLock.h"
#include "TbqSmartPointer.h"
#include "TvkPriorityIndex.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class TvkByteRangeSet;
class TvkVMAccessor;
class TvkVMTempFile;

// One chunk of rows. It sits in one of the array's two maps only while it is in memory,
// unlocked and not being written back: in the dirty map when m_IsDirty, else the clean one.
// A write-back needs the chunk unlocked to start, and locks wait until it has ended.
struct TvkVMChunk
{
    std::uint8_t* m_Buffer = nullptr; // m_ChunkBytes at the alignment unit; null when not in memory
    bool m_OnDisk = false;            // the swap file holds a valid copy of the whole chunk
    std::int32_t m_LockCount = 0;     // accessors that have it mapped
    bool m_IsBeingFlushed = false;
    bool m_IsDirty = false;
};

// How rows are cut into chunks and chunks into swap files of at most 512 MiB.
struct TvkVMChunkGeometry
{
    std::int32_t rowStride = 0; // 16 to 31 bytes after each row, every row 16-byte aligned
    std::int32_t rowsPerChunk = 0;
    std::int32_t chunkBytes = 0; // a multiple of the alignment unit
    std::int32_t numChunks = 0;
    std::int32_t chunksPerFile = 0;
    std::int32_t numFiles = 0;
    std::int64_t fileBytes = 0;     // every file but the last
    std::int64_t lastFileBytes = 0;
    std::int64_t totalBytes = 0;
};

// Rows or row bytes of 0 give the empty geometry. Nothing when a stride or a chunk, rounded
// up to the alignment unit, would not fit 32 bits.
std::optional<TvkVMChunkGeometry> FitChunkGeometry(std::int32_t rows, std::int32_t rowBytes, std::int32_t alignment,
                                                   std::int32_t targetChunkBytes);
// The same, failing an assertion where FitChunkGeometry gives nothing.
TvkVMChunkGeometry ComputeChunkGeometry(std::int32_t rows, std::int32_t rowBytes, std::int32_t alignment,
                                        std::int32_t targetChunkBytes);

// Rows are reached through accessors (TvkVMAccessor), which lock the chunks they map. Chunks
// that were never written read as zeros; swap files are made at the first write-back.
class TvkVMArray
{
public:
    // What a test sees of one chunk.
    struct ChunkState
    {
        bool inMemory;
        bool onDisk;
        bool dirty;
        bool beingFlushed;
        std::int32_t lockCount;
    };

    explicit TvkVMArray(TvkVirtualMemoryManagerV2& manager);
    TvkVMArray(const TvkVMArray&) = delete;
    TvkVMArray& operator=(const TvkVMArray&) = delete;
    ~TvkVMArray();

    // Whether SetSize(rows, rowBytes) finds a geometry at the present alignment unit and
    // chunk target, so that a caller can refuse a size before changing anything.
    bool CanHold(std::int32_t rows, std::int32_t rowBytes);
    // New geometry and zero contents; only while no chunk is locked. The same size keeps
    // everything.
    void SetSize(std::int32_t rows, std::int32_t rowBytes);
    // Frees memory and files and leaves no rows. Attached accessors are resized by the
    // SetSize or TakeOver that follows.
    void Reset();
    // Moves the source's rows, chunks, files and stamps here and leaves the source empty.
    void TakeOver(TvkVMArray& source);
    void SetTargetChunkBytes(std::int32_t bytes);
    std::int32_t GetTargetChunkBytes();

    // Locks chunk c in memory, loading it when needed; returns its buffer.
    std::uint8_t* LockChunk(std::int32_t c);
    // marks (one byte per row of the array, may be null) name the rows the accessor wrote.
    void UnlockChunk(std::int32_t c, const std::uint8_t* marks);
    // Writes back the least recently used dirty chunk; returns the row bytes cleaned.
    std::int64_t FlushOldestChunk(bool& written);
    // Frees the least recently used clean chunk; returns its accounted bytes.
    std::int64_t FreeOldestCleanChunk(bool& freed);
    // Puts every unlocked chunk in memory before all others in the eviction order.
    void MarkForEviction();

    // Held by an accessor while it joins or leaves: resizes rebuild the tables of the
    // attached accessors under the same lock.
    std::unique_lock<std::recursive_mutex> LockArray() { return std::unique_lock(m_Lock); }
    void AddAccessor(TvkVMAccessor* accessor);
    void RemoveAccessor(TvkVMAccessor* accessor);
    void ResizeAccessors();
    void SetSelf(const TbqSmartPointer<TvkVMArray>& self);
    // Leaves the manager's registry and indices and drops the own reference.
    void ReleaseSelf();

    std::int32_t GetNumRows() const { return m_NumRows; }
    std::int32_t GetRowBytes() const { return m_RowBytes; }
    std::int32_t GetRowStride() const { return m_RowStride; }
    std::int32_t GetRowsPerChunk() const { return m_RowsPerChunk; }
    std::int32_t GetNumChunks() const { return m_NumChunks; }
    std::int32_t GetChunkBytes() const { return m_ChunkBytes; }
    std::int32_t GetAlignment() const { return m_Alignment; }
    std::int32_t GetNumFiles() const { return m_NumFiles; }
    std::int64_t GetTotalBytes() const { return m_TotalBytes; }
    // The bytes a chunk buffer counts for in the statistics.
    std::int64_t GetAccountedChunkBytes() const { return m_ChunkBytes + m_Alignment / 2; }

    ChunkState GetChunkState(std::int32_t c);
    bool IsRowDirty(std::int32_t row);
    bool FindChunkStamp(TvkVMIndexKind which, std::int32_t c, std::int64_t& stamp);
    std::vector<TbqSmartPointer<TvkVMTempFile>> GetFiles();

private:
    using ChunkMap = TvkPriorityIndex<std::int32_t>;

    // Geometry fields; needs m_Lock.
    void SetGeometry(std::int32_t rows, std::int32_t rowBytes);
    void FreeAllChunks();
    void FreeFiles();
    void CreateFiles();
    std::uint8_t* LoadChunk(std::int32_t c);
    // A chunk buffer of this array as the manager keeps it; needs m_Lock or the resize lock.
    TvkVMKeptBuffers::Buffer ChunkBuffer(std::uint8_t* data) const
    {
        return {data, m_ChunkBytes, m_Alignment, GetAccountedChunkBytes()};
    }
    std::int64_t FlushChunk(std::int32_t c, bool& written);
    // Marks the chunk as being written back and collects its ranges; null when there is
    // nothing to write (locked, clean, already being written, or no files).
    std::uint8_t* BeginWriteBack(std::int32_t c, TvkByteRangeSet& ranges, std::vector<std::int32_t>& clearedRows,
                                 std::int64_t& stamp);
    void WriteRanges(std::int32_t c, const TvkByteRangeSet& ranges, std::uint8_t* buffer);
    // Needs m_Lock: the chunk leaves the write-back and enters the map of which.
    void EndWriteBack(std::int32_t c, std::int64_t stamp, TvkVMIndexKind which);
    void RestoreAfterFailedWrite(std::int32_t c, const std::vector<std::int32_t>& clearedRows, std::int64_t stamp);
    std::int64_t FreeChunkMemory(std::int32_t c, bool& freed);
    // Runs action on the oldest chunk of a map until it reports done or the map is empty:
    // another thread may take the chunk between the look and the action. Sums the results.
    template <class Action>
    std::int64_t ActOnOldestChunk(TvkVMIndexKind which, bool& done, Action action);
    void CheckChunk(std::int32_t c) const;
    std::int32_t FirstRow(std::int32_t c) const { return c * m_RowsPerChunk; }
    std::int32_t EndRow(std::int32_t c) const;
    ChunkMap& MapOf(TvkVMIndexKind which);
    // Chunk maps and the manager's view of them; need m_Lock.
    void SetChunkPriority(std::int32_t c, std::int64_t stamp, TvkVMIndexKind which);
    void RemoveChunkPriority(std::int32_t c, TvkVMIndexKind which);
    void PushOldestStamp(TvkVMIndexKind which);
    void LeaveManagerIndices();

    // Holds the resize lock for its lifetime: for writing while memory or files are torn
    // down or moved, for reading during a write-back.
    class ResizeLockScope;

    std::int32_t m_NumRows = 0;
    std::int32_t m_RowBytes = 0;
    std::int32_t m_ChunkBytes = 0;
    std::int32_t m_RowStride = 0;
    std::int32_t m_RowsPerChunk = 0;
    std::int32_t m_NumChunks = 0;
    std::int32_t m_ChunksPerFile = 0;
    std::int32_t m_NumFiles = 0;
    std::int32_t m_Alignment = 0;
    std::int32_t m_TargetChunkBytes = 2000000;
    std::int64_t m_FileBytes = 0;
    std::int64_t m_LastFileBytes = 0;
    std::int64_t m_TotalBytes = 0;
    // What this array has added to Allocated; a failed SetSize never added its total.
    std::int64_t m_CountedTotalBytes = 0;
    std::vector<TbqSmartPointer<TvkVMTempFile>> m_Files;
    std::vector<std::uint8_t> m_DirtyRows;
    std::unique_ptr<TvkVMChunk[]> m_Chunks;
    std::int32_t m_NumLocks = 0;
    ChunkMap m_CleanChunks;
    ChunkMap m_DirtyChunks;
    std::recursive_mutex m_Lock;
    // Signalled when a write-back ends; chunk locks wait for it.
    std::condition_variable_any m_FlushDone;
    TbqReadWriteLock m_ResizeLock;
    std::set<TvkVMAccessor*> m_Accessors;
    TbqSmartPointer<TvkVMArray> m_Self;
    TvkVirtualMemoryManagerV2& m_Manager;
};
