// A bitmap handle's view of a paged array: row pointers of the chunks it has mapped and its write marks.
#pragma once

#include "TvkIndexSelection.h"

#include <cstdint>
#include <memory>

class TvkVMArray;

// Mapping a chunk locks it in the array, so its row pointers stay valid until it is
// unmapped; unmapping hands the rows marked as written to the array, which makes them
// dirty. Belongs to one handle and is used by one thread at a time.
class TvkVMAccessor
{
public:
    TvkVMAccessor() = default;
    TvkVMAccessor(const TvkVMAccessor&) = delete;
    TvkVMAccessor& operator=(const TvkVMAccessor&) = delete;
    ~TvkVMAccessor() { Release(); }

    // Views array (null detaches); nothing may be mapped when the array changes.
    void Attach(TvkVMArray* array);
    // Rebuilds the tables for the array's current geometry; nothing may be mapped when it changes.
    void Resize();

    // Each returns the accounted bytes of the chunk.
    std::int64_t MapLine(std::int32_t row);
    std::int64_t MapChunk(std::int32_t chunk);
    void MapAll();
    std::int64_t UnmapChunk(std::int32_t chunk);
    void UnmapAll();
    // Unmaps every chunk but a and b (-1 = none).
    void UnmapAllExcept(std::int32_t a, std::int32_t b);
    // Keeps only the chunks of the two rows (negative = none).
    void KeepRowsMapped(std::int32_t row1, std::int32_t row2);
    // Keeps only chunks that start before end and hold a row first + k x step (k >= 0).
    void KeepRowProgressionMapped(std::int32_t first, std::int32_t step, std::int32_t end);

    std::int64_t GetMappedBytes() const { return m_MappedBytes; }
    // Unmaps everything and detaches; never throws.
    void Release();

    // The row's start, or null while its chunk is not mapped.
    std::uint8_t* GetRowPointer(std::int32_t row) const { return m_RowPointers[row]; }
    // The handle wrote the row; the mark goes to the array when the chunk is unmapped.
    void MarkRowDirty(std::int32_t row) { m_DirtyMarks[row] = 1; }
    TvkVMArray* GetArray() const { return m_VMArray; }
    const TvkIndexSelection& GetMappedChunks() const { return m_MappedChunks; }

private:
    // Leaves the array, which must have nothing mapped, and empties the tables.
    void Detach();

    TvkVMArray* m_VMArray = nullptr;
    TvkIndexSelection m_MappedChunks;
    std::unique_ptr<std::uint8_t[]> m_DirtyMarks;
    std::unique_ptr<std::uint8_t*[]> m_RowPointers;
    std::int32_t m_CachedRows = 0;
    std::int64_t m_MappedBytes = 0;
};
