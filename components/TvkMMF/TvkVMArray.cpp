// The paged array: rows of one bitmap's pixel data in chunks that move between memory and swap files.
#include "TvkVMArray.h"

#include "TvkByteRangeSet.h"
#include "TvkVMAccessor.h"
#include "TvkVMAssert.h"
#include "TvkVMChunkBuffer.h"
#include "TvkVMTempFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// Files are filled with whole chunks up to 512 MiB; a single chunk larger than that still gets a
// file of its own.
constexpr std::int64_t kFileLimitBytes = 536870912;
constexpr std::int64_t kLargestInt32 = std::numeric_limits<std::int32_t>::max();
}

// Holds the resize lock exclusively for changes of geometry or content and shared for write-backs.
// SetSize holds it while Reset and FreeAllChunks take it again, so exclusive use has to nest on
// one thread.
class TvkVMArray::ResizeLockScope
{
public:
    ResizeLockScope(TbqReadWriteLock& lock, bool write) : m_Lock(lock), m_Write(write)
    {
        if (m_Write)
            m_Lock.BeginWrite();
        else
            m_Lock.BeginRead();
    }
    ~ResizeLockScope() { m_Lock.End(m_Write); }
    ResizeLockScope(const ResizeLockScope&) = delete;
    ResizeLockScope& operator=(const ResizeLockScope&) = delete;

private:
    TbqReadWriteLock& m_Lock;
    bool m_Write;
};

// Works in 64 bits and returns nothing when a stride or chunk would not fit 32 bits. For 1000 rows
// of 3000 bytes, alignment 4096 and target 65536, the stride is 3024, 21 rows make a chunk of
// 63504 bytes rounded up to 65536, and 48 chunks share one file.
std::optional<TvkVMChunkGeometry> FitChunkGeometry(std::int32_t rows, std::int32_t rowBytes, std::int32_t alignment,
                                                   std::int32_t targetChunkBytes)
{
    TvkVMChunkGeometry geometry;
    // Zero rows or zero bytes give an empty geometry, not a failure, so Reset can clear the array
    // through SetGeometry(0, 0).
    if (rows == 0 || rowBytes == 0)
        return geometry;
    // The stride is a multiple of 16 that leaves 16 to 31 spare bytes after each row: 16 bytes
    // become 32, and 17 become 48.
    const std::int64_t stride = (std::int64_t{rowBytes} + 31) & ~std::int64_t{15};
    if (stride > kLargestInt32)
        return std::nullopt;
    // A row wider than the target still gets a chunk of its own, and a target below the alignment
    // is raised to it.
    const std::int64_t rowsPerChunk =
        std::max<std::int64_t>(std::min<std::int64_t>(std::max(alignment, targetChunkBytes) / stride, rows), 1);
    const std::int64_t chunkBytes = alignment * ((stride * rowsPerChunk - 1) / alignment + 1);
    if (chunkBytes > kLargestInt32)
        return std::nullopt;
    const std::int64_t chunks = (rows - 1) / rowsPerChunk + 1;
    const std::int64_t chunksPerFile = std::max<std::int64_t>(std::min(kFileLimitBytes / chunkBytes, chunks), 1);
    // A remainder of zero means that the last file is full: with 4 chunks per file, 10 chunks
    // leave 2 in the third file, while 8 leave 4 in the second.
    const std::int64_t rest = chunks % chunksPerFile;
    const std::int64_t chunksInLastFile = rest == 0 ? chunksPerFile : rest;
    const std::int64_t files = (chunks - 1) / chunksPerFile + 1;

    geometry.rowStride = static_cast<std::int32_t>(stride);
    geometry.rowsPerChunk = static_cast<std::int32_t>(rowsPerChunk);
    geometry.chunkBytes = static_cast<std::int32_t>(chunkBytes);
    geometry.numChunks = static_cast<std::int32_t>(chunks);
    geometry.chunksPerFile = static_cast<std::int32_t>(chunksPerFile);
    geometry.numFiles = static_cast<std::int32_t>(files);
    geometry.fileBytes = chunksPerFile * chunkBytes;
    geometry.lastFileBytes = chunksInLastFile * chunkBytes;
    geometry.totalBytes = geometry.lastFileBytes + (files - 1) * geometry.fileBytes;
    return geometry;
}

// For callers to whom a size that does not fit is an error; CanHold asks the same question without
// asserting.
TvkVMChunkGeometry ComputeChunkGeometry(std::int32_t rows, std::int32_t rowBytes, std::int32_t alignment,
                                        std::int32_t targetChunkBytes)
{
    const std::optional<TvkVMChunkGeometry> geometry = FitChunkGeometry(rows, rowBytes, alignment, targetChunkBytes);
    TVK_VM_ASSERT(geometry.has_value());
    return *geometry;
}

TvkVMArray::TvkVMArray(TvkVirtualMemoryManagerV2& manager) : m_Manager(manager) {}

TvkVMArray::~TvkVMArray()
{
    // An exception leaving a destructor would end the program, so none gets out.
    try
    {
        Reset();
        TVK_VM_ASSERT(m_Accessors.size() == 0);
    }
    catch (...)
    {
    }
}

// Sets numbers only: tables, files, counters and accessors are left to the callers. The geometry
// is computed before the first member changes. m_NumFiles is the number of files wanted; m_Files
// stays empty until CreateFiles runs.
void TvkVMArray::SetGeometry(std::int32_t rows, std::int32_t rowBytes)
{
    std::scoped_lock lock(m_Lock);
    const TvkVMChunkGeometry geometry = ComputeChunkGeometry(rows, rowBytes, m_Alignment, m_TargetChunkBytes);
    // An array with no rows or no row bytes stores 0 for both.
    m_NumRows = geometry.numChunks > 0 ? rows : 0;
    m_RowBytes = geometry.numChunks > 0 ? rowBytes : 0;
    m_RowStride = geometry.rowStride;
    m_RowsPerChunk = geometry.rowsPerChunk;
    m_ChunkBytes = geometry.chunkBytes;
    m_NumChunks = geometry.numChunks;
    m_ChunksPerFile = geometry.chunksPerFile;
    m_NumFiles = geometry.numFiles;
    m_FileBytes = geometry.fileBytes;
    m_LastFileBytes = geometry.lastFileBytes;
    m_TotalBytes = geometry.totalBytes;
}

// Asks with the manager's current alignment, which SetSize would adopt, and not with the one this
// array was built with.
bool TvkVMArray::CanHold(std::int32_t rows, std::int32_t rowBytes)
{
    std::scoped_lock lock(m_Lock);
    return FitChunkGeometry(rows, rowBytes, m_Manager.GetAlignment(), m_TargetChunkBytes).has_value();
}

// A new size discards the old pixels, and the new rows read as zeros. The same size keeps
// everything. No chunk may be locked.
void TvkVMArray::SetSize(std::int32_t rows, std::int32_t rowBytes)
{
    TVK_VM_ASSERT(rows >= 0);
    TVK_VM_ASSERT(rowBytes >= 0);
    {
        // This scope ends before the resize lock is taken: FlushChunk takes the resize lock first
        // and m_Lock inside it, and the opposite order here could deadlock with it.
        std::scoped_lock lock(m_Lock);
        TVK_VM_ASSERT(m_NumLocks == 0);
        if (rows == m_NumRows && rowBytes == m_RowBytes)
            return;
    }
    ResizeLockScope resizing(m_ResizeLock, true);
    Reset();
    std::int64_t total = 0;
    try
    {
        std::scoped_lock lock(m_Lock);
        m_Alignment = m_Manager.GetAlignment();
        SetGeometry(rows, rowBytes);
        m_DirtyRows.assign(m_NumRows, 0);
        m_Chunks.reset(new TvkVMChunk[m_NumChunks]());
        // The amount reported to the manager is remembered, so that Reset later takes back exactly
        // that much.
        m_CountedTotalBytes = total = m_TotalBytes;
    }
    catch (...)
    {
        // The array was emptied above and nothing was counted yet: only the new geometry and
        // whatever table was made go. Reset would walk the new chunk count over a missing table.
        std::scoped_lock lock(m_Lock);
        m_DirtyRows.clear();
        m_Chunks.reset();
        SetGeometry(0, 0);
        throw;
    }
    m_Manager.ChangeCounters({.allocated = total});
    // Accessors read the geometry back from the array, so they are resized only once it is final.
    ResizeAccessors();
}

// The chunks go first, because freeing them needs the chunk count and row stride that
// SetGeometry(0, 0) wipes. Accessors are not resized here; SetSize and TakeOver do that when their
// new geometry stands.
void TvkVMArray::Reset()
{
    ResizeLockScope resizing(m_ResizeLock, true);
    FreeAllChunks();
    std::int64_t counted;
    {
        std::scoped_lock lock(m_Lock);
        counted = m_CountedTotalBytes;
        // Zeroed as it is read, so a second Reset subtracts nothing.
        m_CountedTotalBytes = 0;
        m_DirtyRows.clear();
        m_Chunks.reset();
        SetGeometry(0, 0);
    }
    FreeFiles();
    m_Manager.ChangeCounters({.allocated = -counted});
}

// Drops every buffer without writing it back, so unsaved rows are lost. The geometry and the swap
// files stay.
void TvkVMArray::FreeAllChunks()
{
    // Write-backs hold this lock shared until they finish, so none is under way once it is held
    // exclusively.
    ResizeLockScope resizing(m_ResizeLock, true);
    std::int64_t mapped = 0;
    std::int64_t dirty = 0;
    // Buffers are collected under m_Lock and handed to the manager after it is released.
    std::vector<TvkVMKeptBuffers::Buffer> buffers;
    {
        std::scoped_lock lock(m_Lock);
        TVK_VM_ASSERT(m_NumLocks == 0);
        for (std::int32_t c = 0; c < m_NumChunks; ++c)
        {
            TvkVMChunk& vmchunk = m_Chunks[c];
            TVK_VM_ASSERT(vmchunk.m_LockCount == 0);
            TVK_VM_ASSERT(!vmchunk.m_IsBeingFlushed);
            if (vmchunk.m_Buffer)
            {
                buffers.push_back(ChunkBuffer(vmchunk.m_Buffer));
                vmchunk.m_Buffer = nullptr;
                mapped += GetAccountedChunkBytes();
            }
            vmchunk.m_IsDirty = false;
        }
        // The dirty counter runs in strides of dirty rows, not in chunks: three dirty rows of
        // stride 3024 take off 9072.
        for (std::uint8_t& rowIsDirty : m_DirtyRows)
        {
            if (rowIsDirty)
                dirty += m_RowStride;
            rowIsDirty = 0;
        }
        LeaveManagerIndices();
        m_CleanChunks.Clear();
        m_DirtyChunks.Clear();
    }
    m_Manager.ChangeCounters({.mapped = -mapped, .dirty = -dirty});
    for (const TvkVMKeptBuffers::Buffer& buffer : buffers)
        m_Manager.ReleaseChunkBuffer(buffer);
}

// A stamp of -1 tells the manager that the array has no chunk of that kind. An array without
// m_Self reports no stamps, so there is nothing to withdraw.
void TvkVMArray::LeaveManagerIndices()
{
    if (m_Self.IsEmpty())
        return;
    m_Manager.UpdateArrayIndex(m_Self, TvkVMIndexKind::Clean, -1);
    m_Manager.UpdateArrayIndex(m_Self, TvkVMIndexKind::Dirty, -1);
}

void TvkVMArray::FreeFiles()
{
    std::vector<TbqSmartPointer<TvkVMTempFile>> files;
    std::int64_t bytes = 0;
    {
        std::scoped_lock lock(m_Lock);
        for (const TbqSmartPointer<TvkVMTempFile>& file : m_Files)
        {
            TVK_VM_ASSERT_TEXT(file.Get() != nullptr, "((TvkVMTempFile*)m_Files[i]) != NULL");
            // The sizes come from the files themselves, since Reset has already cleared the
            // geometry by now.
            bytes += file->GetFileSize();
        }
        files.swap(m_Files);
        m_NumFiles = 0;
    }
    // The files close, and vanish, when these last references go.
    files.clear();
    m_Manager.ChangeCounters({.onDisk = -bytes});
}

// Files are made on the first write-back, so an array that is never flushed has none. If one
// cannot be created, those made before it go with the local vector, m_Files stays empty and
// nothing is counted, so a later call starts afresh.
void TvkVMArray::CreateFiles()
{
    std::int64_t bytes = 0;
    {
        // Held during creation: the array's other users wait for the files.
        std::scoped_lock lock(m_Lock);
        if (!m_Files.empty() || m_NumFiles <= 0)
            return;
        std::vector<TbqSmartPointer<TvkVMTempFile>> files;
        for (std::int32_t i = 0; i < m_NumFiles; ++i)
        {
            const std::int64_t size = i == m_NumFiles - 1 ? m_LastFileBytes : m_FileBytes;
            TbqSmartPointer<TvkVMTempFile> file(
                new TvkVMTempFile(m_Manager.GetFileLayer(), !m_Manager.IsLargeMemory()));
            m_Manager.CreateSwapFile(*file, size);
            files.push_back(file);
            bytes += size;
        }
        m_Files.swap(files);
    }
    m_Manager.ChangeCounters({.onDisk = bytes});
}

// Takes effect when the geometry is next computed. Existing chunks keep their size, and SetSize
// with unchanged dimensions does not apply it.
void TvkVMArray::SetTargetChunkBytes(std::int32_t bytes)
{
    std::scoped_lock lock(m_Lock);
    m_TargetChunkBytes = bytes;
}

std::int32_t TvkVMArray::GetTargetChunkBytes()
{
    std::scoped_lock lock(m_Lock);
    return m_TargetChunkBytes;
}

void TvkVMArray::CheckChunk(std::int32_t c) const
{
    TVK_VM_ASSERT(c >= 0 && c < m_NumChunks);
}

// The last chunk may be short: with 1000 rows and 21 per chunk, chunk 47 starts at row 987 and
// ends at 1000, not 1008.
std::int32_t TvkVMArray::EndRow(std::int32_t c) const
{
    return std::min(m_NumRows, FirstRow(c) + m_RowsPerChunk);
}

// Pins the chunk and returns its buffer, which stays valid until the matching UnlockChunk because
// FreeChunkMemory refuses locked chunks. Locks nest and may come from several accessors.
std::uint8_t* TvkVMArray::LockChunk(std::int32_t c)
{
    bool firstLock;
    {
        std::unique_lock lock(m_Lock);
        CheckChunk(c);
        // A write-back reads the buffer without the lock; rows written meanwhile would race with it.
        m_FlushDone.wait(lock, [&] { return !m_Chunks[c].m_IsBeingFlushed; });
        ++m_NumLocks;
        firstLock = m_Chunks[c].m_LockCount++ == 0;
        if (firstLock)
        {
            // A locked chunk stands in neither map, so the searches for the oldest chunk to write
            // or free do not meet it.
            RemoveChunkPriority(c, TvkVMIndexKind::Clean);
            RemoveChunkPriority(c, TvkVMIndexKind::Dirty);
        }
    }
    // Nested locks count the chunk's bytes once, and the last unlock takes them off.
    if (firstLock)
        m_Manager.ChangeCounters({.locked = GetAccountedChunkBytes()});
    try
    {
        // The load may read from disk, so it runs without m_Lock; the lock count raised above
        // already protects the chunk.
        return LoadChunk(c);
    }
    catch (...)
    {
        // Null marks make no row dirty, and a chunk left without a buffer enters neither map.
        UnlockChunk(c, nullptr);
        throw;
    }
}

// Returns the buffer the chunk has, or fills one from its swap slot or with zeros. The caller must
// have raised the lock count, or the buffer could be freed before it is used.
std::uint8_t* TvkVMArray::LoadChunk(std::int32_t c)
{
    if (m_ChunkBytes <= 0)
        return nullptr;
    TbqSmartPointer<TvkVMTempFile> file;
    {
        std::scoped_lock lock(m_Lock);
        if (m_Chunks[c].m_Buffer)
            return m_Chunks[c].m_Buffer;
        // Without a completed write-back the slot holds nothing valid; file then stays empty and
        // the chunk starts as zeros.
        if (m_Chunks[c].m_OnDisk)
            file = m_Files[c / m_ChunksPerFile];
    }
    const std::int32_t accounted = static_cast<std::int32_t>(GetAccountedChunkBytes());
    // A kept buffer holds another chunk's bytes: it is cleared or read over; a new one comes zeroed.
    std::uint8_t* buffer = m_Manager.ReserveChunkBuffer(m_ChunkBytes, m_Alignment, accounted);
    const bool kept = buffer != nullptr;
    try
    {
        if (!kept)
            buffer = NewChunkBuffer(m_ChunkBytes, m_Alignment);
        // With 4 chunks per file, chunk 10 lies in file 2 at slot 2, that is, at twice the chunk
        // size.
        if (!file.IsEmpty())
            file->Read(std::int64_t{c % m_ChunksPerFile} * m_ChunkBytes, m_ChunkBytes, buffer);
        else if (kept)
            std::memset(buffer, 0, m_ChunkBytes);
    }
    catch (...)
    {
        // The reservation is returned even when no buffer could be made.
        m_Manager.ReleaseReservation(accounted);
        if (buffer)
            m_Manager.ReleaseChunkBuffer(ChunkBuffer(buffer));
        throw;
    }
    std::int64_t mapped = 0;
    std::uint8_t* unused = nullptr;
    {
        std::scoped_lock lock(m_Lock);
        // Another thread may have loaded the chunk meanwhile; its buffer wins.
        if (m_Chunks[c].m_Buffer == nullptr)
        {
            m_Chunks[c].m_Buffer = buffer;
            mapped = accounted;
        }
        else
        {
            unused = buffer;
            buffer = m_Chunks[c].m_Buffer;
        }
    }
    // The reservation ends in either case, but only the thread whose buffer was installed turns it
    // into mapped bytes.
    m_Manager.ChangeCounters({.mapped = mapped, .reserved = -accounted});
    if (unused)
        m_Manager.ReleaseChunkBuffer(ChunkBuffer(unused));
    return buffer;
}

// Drops one lock and takes over the caller's write marks, which are indexed by row of the whole
// array, not of the chunk. Null means that nothing was written.
void TvkVMArray::UnlockChunk(std::int32_t c, const std::uint8_t* marks)
{
    std::int64_t newlyDirty = 0;
    bool lastUnlock;
    {
        std::scoped_lock lock(m_Lock);
        CheckChunk(c);
        TvkVMChunk& chunk = m_Chunks[c];
        TVK_VM_ASSERT(chunk.m_LockCount > 0);
        --m_NumLocks;
        if (marks)
            for (std::int32_t row = FirstRow(c); row < EndRow(c); ++row)
            {
                if (!marks[row])
                    continue;
                chunk.m_IsDirty = true;
                // A row may still be dirty from an earlier unlock or another accessor; only the
                // change from clean to dirty is counted.
                if (!m_DirtyRows[row])
                {
                    m_DirtyRows[row] = 1;
                    newlyDirty += m_RowStride;
                }
            }
        lastUnlock = --chunk.m_LockCount == 0;
        // The last unlock stamps the chunk with the present time, so the chunks unused for longest
        // come up first. A chunk with dirty rows from any earlier unlock goes to the dirty map.
        if (lastUnlock && chunk.m_Buffer)
            SetChunkPriority(c, m_Manager.Now(), chunk.m_IsDirty ? TvkVMIndexKind::Dirty : TvkVMIndexKind::Clean);
    }
    m_Manager.ChangeCounters({.dirty = newlyDirty, .locked = lastUnlock ? -GetAccountedChunkBytes() : 0});
}

// Returns the bytes of the rows made clean, counted in strides, not the bytes transferred: a first
// write sends the whole chunk even for one dirty row. If the chunk cannot be written now, it
// returns 0 and written stays false.
std::int64_t TvkVMArray::FlushChunk(std::int32_t c, bool& written)
{
    // Called before the resize lock is held, so the array may change in between; BeginWriteBack
    // checks the files again.
    CreateFiles();
    written = false;
    // Shared, so several write-backs can run together while a resize waits for them.
    ResizeLockScope writeBack(m_ResizeLock, false);
    TvkByteRangeSet ranges;
    std::vector<std::int32_t> clearedRows;
    std::int64_t stamp = 0;
    std::uint8_t* buffer = BeginWriteBack(c, ranges, clearedRows, stamp);
    if (buffer == nullptr)
        return 0;
    // The write runs without m_Lock. Meanwhile m_IsBeingFlushed makes LockChunk wait and
    // FreeChunkMemory refuse, so the buffer neither changes nor goes away.
    try
    {
        WriteRanges(c, ranges, buffer);
    }
    catch (...)
    {
        RestoreAfterFailedWrite(c, clearedRows, stamp);
        throw;
    }
    const std::int64_t cleaned = std::int64_t{m_RowStride} * static_cast<std::int64_t>(clearedRows.size());
    // The counter falls only after a successful write; a failure leaves it as it was, matching the
    // restored rows.
    m_Manager.ChangeCounters({.dirty = -cleaned});
    {
        std::scoped_lock lock(m_Lock);
        written = true;
        // Set only now, since from here on LoadChunk may read the slot. The chunk keeps its old
        // stamp, so being written does not make it look recently used.
        m_Chunks[c].m_OnDisk = true;
        EndWriteBack(c, stamp, TvkVMIndexKind::Clean);
    }
    return cleaned;
}

// Claims the chunk for one write-back, or returns null if it is locked, already being written,
// clean or without files. The caller chose c under an earlier hold of m_Lock, so all of this is
// tested again.
std::uint8_t* TvkVMArray::BeginWriteBack(std::int32_t c, TvkByteRangeSet& ranges,
                                         std::vector<std::int32_t>& clearedRows, std::int64_t& stamp)
{
    std::scoped_lock lock(m_Lock);
    if (c < 0 || c >= m_NumChunks || m_NumFiles <= 0 || static_cast<std::int32_t>(m_Files.size()) != m_NumFiles)
        return nullptr;
    TvkVMChunk& chunk = m_Chunks[c];
    if (chunk.m_LockCount > 0 || chunk.m_IsBeingFlushed || !chunk.m_IsDirty)
        return nullptr;
    chunk.m_IsDirty = false;
    chunk.m_IsBeingFlushed = true;
    // The first write makes the chunk's slot valid, so it covers the whole chunk.
    if (!chunk.m_OnDisk)
        ranges.Add(0, m_ChunkBytes);
    // Each dirty row widened to whole alignment units, as unbuffered writes need.
    const std::int64_t unit = m_Alignment;
    for (std::int32_t row = FirstRow(c); row < EndRow(c); ++row)
    {
        if (!m_DirtyRows[row])
            continue;
        m_DirtyRows[row] = 0;
        // Remembered so that a failed write can mark the same rows again.
        clearedRows.push_back(row);
        const std::int64_t start = std::int64_t{row - FirstRow(c)} * m_RowStride;
        // With unit 4096 and stride 3024, the chunk's second row, bytes 3024 to 6048, widens to
        // [0, 8192), and the third to [4096, 12288); the two merge into one write. The end stays
        // inside the chunk, whose size is a multiple of the same unit.
        ranges.Add(static_cast<std::int32_t>(unit * (start / unit)),
                   static_cast<std::int32_t>(unit * ((start + m_RowStride - 1) / unit + 1)));
    }
    // Read before the removal below, which erases the stamp.
    m_DirtyChunks.Find(c, stamp);
    RemoveChunkPriority(c, TvkVMIndexKind::Dirty);
    return chunk.m_Buffer;
}

// Ends a write-back, successful or not; the caller holds m_Lock.
void TvkVMArray::EndWriteBack(std::int32_t c, std::int64_t stamp, TvkVMIndexKind which)
{
    // Nobody could lock the chunk during the write, so it goes straight back into a map.
    m_Chunks[c].m_IsBeingFlushed = false;
    SetChunkPriority(c, stamp, which);
    // Waiting threads may want different chunks, so all of them wake and test their own.
    m_FlushDone.notify_all();
}

// Only the file reference is fetched under m_Lock; the writes run without it. A range has the same
// offset in the buffer as in the chunk's slot.
void TvkVMArray::WriteRanges(std::int32_t c, const TvkByteRangeSet& ranges, std::uint8_t* buffer)
{
    TbqSmartPointer<TvkVMTempFile> file;
    {
        std::scoped_lock lock(m_Lock);
        file = m_Files[c / m_ChunksPerFile];
    }
    TVK_VM_ASSERT_TEXT(file.Get() != nullptr, "((TvkVMTempFile*)m_Files[fileindex]) != NULL");
    const std::int64_t slot = std::int64_t{c % m_ChunksPerFile} * m_ChunkBytes;
    for (const auto& [start, end] : ranges.GetRanges())
        file->Write(slot + start, end - start, buffer + start);
}

void TvkVMArray::RestoreAfterFailedWrite(std::int32_t c, const std::vector<std::int32_t>& clearedRows,
                                         std::int64_t stamp)
{
    // The rows were not written: they stay dirty (Dirty still counts them) and the chunk
    // returns to its old place in the write-back order. m_OnDisk is unchanged: a failed
    // first write leaves no valid slot.
    std::scoped_lock lock(m_Lock);
    for (std::int32_t row : clearedRows)
        m_DirtyRows[row] = 1;
    m_Chunks[c].m_IsDirty = true;
    EndWriteBack(c, stamp, TvkVMIndexKind::Dirty);
}

// Tries the oldest chunk until the action succeeds or the map is empty, when done stays false.
// Another thread may lock or write the chosen chunk between the look-up and the action; it has
// then left the map, and the next turn finds another.
template <class Action>
std::int64_t TvkVMArray::ActOnOldestChunk(TvkVMIndexKind which, bool& done, Action action)
{
    done = false;
    std::int64_t bytes = 0;
    for (;;)
    {
        std::int32_t c;
        std::int64_t stamp;
        {
            std::scoped_lock lock(m_Lock);
            if (!MapOf(which).Top(c, stamp))
                return bytes;
        }
        bytes += action(c, done);
        if (done)
            return bytes;
    }
}

std::int64_t TvkVMArray::FlushOldestChunk(bool& written)
{
    return ActOnOldestChunk(TvkVMIndexKind::Dirty, written,
                            [this](std::int32_t c, bool& done) { return FlushChunk(c, done); });
}

std::int64_t TvkVMArray::FreeOldestCleanChunk(bool& freed)
{
    return ActOnOldestChunk(TvkVMIndexKind::Clean, freed,
                            [this](std::int32_t c, bool& done) { return FreeChunkMemory(c, done); });
}

// A clean chunk can be dropped without writing: LoadChunk reads it back from its slot or, if it
// was never written, fills it with zeros again.
std::int64_t TvkVMArray::FreeChunkMemory(std::int32_t c, bool& freed)
{
    freed = false;
    TvkVMKeptBuffers::Buffer buffer;
    {
        std::scoped_lock lock(m_Lock);
        // The array may have been resized since c was chosen.
        if (c >= m_NumChunks)
            return 0;
        TvkVMChunk& chunk = m_Chunks[c];
        if (chunk.m_LockCount != 0 || chunk.m_IsDirty || chunk.m_IsBeingFlushed || chunk.m_Buffer == nullptr)
            return 0;
        // The size of the buffer: once the lock is gone, the owner may resize.
        buffer = ChunkBuffer(chunk.m_Buffer);
        chunk.m_Buffer = nullptr;
        RemoveChunkPriority(c, TvkVMIndexKind::Clean);
        freed = true;
    }
    m_Manager.ChangeCounters({.mapped = -buffer.accounted});
    m_Manager.ReleaseChunkBuffer(buffer);
    return buffer.accounted;
}

// Gives all unlocked chunks in memory stamp 0, so among them the lowest index goes first. Locked
// chunks are in neither map and get a fresh stamp at their last unlock.
void TvkVMArray::MarkForEviction()
{
    std::scoped_lock lock(m_Lock);
    for (TvkVMIndexKind which : {TvkVMIndexKind::Dirty, TvkVMIndexKind::Clean})
    {
        ChunkMap& map = MapOf(which);
        if (map.IsEmpty())
            continue;
        map.SetAll(0);
        if (!m_Self.IsEmpty())
            m_Manager.UpdateArrayIndex(m_Self, which, 0);
    }
}

// Moves the source's buffers, files and marks here without copying pixels and leaves the source
// empty. Neither array may have a locked chunk. The manager's counters need no change after Reset,
// because the same bytes exist as before.
void TvkVMArray::TakeOver(TvkVMArray& source)
{
    TVK_VM_ASSERT(&source != this);
    ResizeLockScope resizing(m_ResizeLock, true);
    Reset();
    {
        std::scoped_lock lock(m_Lock);
        TVK_VM_ASSERT(m_NumLocks == 0);
        ResizeLockScope sourceResizing(source.m_ResizeLock, true);
        std::scoped_lock sourceLock(source.m_Lock);
        TVK_VM_ASSERT_TEXT(source.m_NumLocks == 0, "source->m_NumLocks == 0");
        // The source is withdrawn before its chunks move, or the manager would go on listing it as
        // having some.
        source.LeaveManagerIndices();

        m_NumRows = source.m_NumRows;
        m_RowBytes = source.m_RowBytes;
        m_ChunkBytes = source.m_ChunkBytes;
        m_RowStride = source.m_RowStride;
        m_RowsPerChunk = source.m_RowsPerChunk;
        m_NumChunks = source.m_NumChunks;
        m_ChunksPerFile = source.m_ChunksPerFile;
        m_NumFiles = source.m_NumFiles;
        // Taken along because the chunks and files were laid out for this alignment.
        m_Alignment = source.m_Alignment;
        m_FileBytes = source.m_FileBytes;
        m_LastFileBytes = source.m_LastFileBytes;
        m_TotalBytes = source.m_TotalBytes;
        // The duty to subtract these bytes moves here too; the source's count is zeroed below so
        // that they are not subtracted twice.
        m_CountedTotalBytes = source.m_CountedTotalBytes;
        m_Files = std::move(source.m_Files);
        m_DirtyRows = std::move(source.m_DirtyRows);
        m_Chunks = std::move(source.m_Chunks);
        m_CleanChunks = source.m_CleanChunks;
        m_DirtyChunks = source.m_DirtyChunks;
        // Announces the adopted chunks under this array's own entry in the manager.
        PushOldestStamp(TvkVMIndexKind::Clean);
        PushOldestStamp(TvkVMIndexKind::Dirty);

        source.SetGeometry(0, 0);
        source.m_CountedTotalBytes = 0;
        source.m_Files.clear();
        source.m_DirtyRows.clear();
        source.m_Chunks.reset();
        source.m_CleanChunks.Clear();
        source.m_DirtyChunks.Clear();
        // Both arrays have their final geometry here, so their accessors can rebuild their tables;
        // the source's end up with no rows.
        source.ResizeAccessors();
        ResizeAccessors();
    }
}

void TvkVMArray::AddAccessor(TvkVMAccessor* accessor)
{
    std::scoped_lock lock(m_Lock);
    m_Accessors.insert(accessor);
}

void TvkVMArray::RemoveAccessor(TvkVMAccessor* accessor)
{
    std::scoped_lock lock(m_Lock);
    m_Accessors.erase(accessor);
    // Once the last accessor has left, no chunk may remain locked.
    if (m_Accessors.empty())
        TVK_VM_ASSERT(m_NumLocks == 0);
}

// Each accessor asserts that it has nothing mapped if its geometry changes.
void TvkVMArray::ResizeAccessors()
{
    std::scoped_lock lock(m_Lock);
    for (TvkVMAccessor* accessor : m_Accessors)
        accessor->Resize();
}

// The manager's index calls need a smart pointer to the array. Until one is set, stamps are kept
// here but not reported. The array then refers to itself, so ReleaseSelf must break the cycle.
void TvkVMArray::SetSelf(const TbqSmartPointer<TvkVMArray>& self)
{
    std::scoped_lock lock(m_Lock);
    m_Self = self;
}

void TvkVMArray::ReleaseSelf()
{
    std::scoped_lock lock(m_Lock);
    if (m_Self.IsEmpty())
        return;
    // Must come before the release, as it still needs the reference.
    m_Manager.ForgetArray(m_Self);
    // Not the last reference: whoever unregisters the array still holds one.
    m_Self.Release();
}

TvkVMArray::ChunkMap& TvkVMArray::MapOf(TvkVMIndexKind which)
{
    return which == TvkVMIndexKind::Dirty ? m_DirtyChunks : m_CleanChunks;
}

void TvkVMArray::PushOldestStamp(TvkVMIndexKind which)
{
    if (m_Self.IsEmpty())
        return;
    std::int32_t c;
    std::int64_t stamp;
    m_Manager.UpdateArrayIndex(m_Self, which, MapOf(which).Top(c, stamp) ? stamp : -1);
}

// The chunk must not be in the map yet; LockChunk and BeginWriteBack remove it first. The manager
// then needs telling only of a new oldest stamp: with 40 as the oldest, adding 55 reports nothing
// and adding 30 reports 30.
void TvkVMArray::SetChunkPriority(std::int32_t c, std::int64_t stamp, TvkVMIndexKind which)
{
    ChunkMap& map = MapOf(which);
    std::int32_t top = -1;
    std::int64_t topStamp = 0;
    const bool hadTop = map.Top(top, topStamp);
    map.Set(c, stamp);
    if ((!hadTop || stamp < topStamp) && !m_Self.IsEmpty())
        m_Manager.UpdateArrayIndex(m_Self, which, stamp);
}

void TvkVMArray::RemoveChunkPriority(std::int32_t c, TvkVMIndexKind which)
{
    ChunkMap& map = MapOf(which);
    std::int32_t top = -1;
    // The oldest chunk is looked up before the removal, to tell afterwards whether it was the one
    // removed.
    std::int64_t topStamp = 0;
    if (!map.Contains(c) || !map.Top(top, topStamp))
        return;
    map.Remove(c);
    // Only removing the oldest chunk changes the array's oldest stamp.
    if (top == c)
        PushOldestStamp(which);
}

// A snapshot: other threads may change the chunk as soon as the call returns.
TvkVMArray::ChunkState TvkVMArray::GetChunkState(std::int32_t c)
{
    std::scoped_lock lock(m_Lock);
    CheckChunk(c);
    const TvkVMChunk& chunk = m_Chunks[c];
    return {chunk.m_Buffer != nullptr, chunk.m_OnDisk, chunk.m_IsDirty, chunk.m_IsBeingFlushed, chunk.m_LockCount};
}

bool TvkVMArray::IsRowDirty(std::int32_t row)
{
    std::scoped_lock lock(m_Lock);
    TVK_VM_ASSERT(row >= 0 && row < m_NumRows);
    return m_DirtyRows[row] != 0;
}

// Finds nothing for a chunk that is locked, being written or without a buffer, as those stand in
// neither map.
bool TvkVMArray::FindChunkStamp(TvkVMIndexKind which, std::int32_t c, std::int64_t& stamp)
{
    std::scoped_lock lock(m_Lock);
    return MapOf(which).Find(c, stamp);
}

// The copied references keep the files open even if the array drops its own meanwhile.
std::vector<TbqSmartPointer<TvkVMTempFile>> TvkVMArray::GetFiles()
{
    std::scoped_lock lock(m_Lock);
    return m_Files;
}
