// A bitmap handle's view of a paged array: row pointers of the chunks it has mapped and its write marks.
#include "TvkVMAccessor.h"

#include "TvkVMArray.h"
#include "TvkVMAssert.h"

#include <algorithm>

void TvkVMAccessor::Attach(TvkVMArray* array)
{
    if (array == m_VMArray)
        return;
    Detach();
    if (array == nullptr)
        return;
    // Joined and sized in one critical section: a resize on another thread rebuilds the
    // tables of every attached accessor.
    const auto lock = array->LockArray();
    m_VMArray = array;
    m_VMArray->AddAccessor(this);
    Resize();
}

void TvkVMAccessor::Detach()
{
    if (m_VMArray == nullptr)
        return;
    {
        const auto lock = m_VMArray->LockArray();
        TVK_VM_ASSERT(m_MappedChunks.GetNumSelectedElements() == 0);
        m_VMArray->RemoveAccessor(this);
    }
    // No resize of the array reaches the tables any more.
    m_VMArray = nullptr;
    Resize();
}

void TvkVMAccessor::Resize()
{
    const std::int32_t rows = m_VMArray ? m_VMArray->GetNumRows() : 0;
    const std::int32_t chunks = m_VMArray ? m_VMArray->GetNumChunks() : 0;
    // The chunk count is compared too: another array with as many rows may cut them into
    // more chunks than the selection has room for.
    if (rows == m_CachedRows && chunks == m_MappedChunks.GetSize())
        return;
    TVK_VM_ASSERT(m_MappedChunks.GetNumSelectedElements() == 0);
    m_CachedRows = rows;
    m_MappedChunks.Init(chunks);
    m_DirtyMarks.reset();
    m_RowPointers.reset();
    if (rows > 0)
    {
        m_DirtyMarks.reset(new std::uint8_t[rows]());
        m_RowPointers.reset(new std::uint8_t*[rows]());
    }
}

std::int64_t TvkVMAccessor::MapLine(std::int32_t row)
{
    TVK_VM_ASSERT(m_VMArray != NULL);
    TVK_VM_ASSERT(row >= 0 && row < m_CachedRows);
    return MapChunk(row / m_VMArray->GetRowsPerChunk());
}

std::int64_t TvkVMAccessor::MapChunk(std::int32_t chunk)
{
    TVK_VM_ASSERT(!m_MappedChunks.IsSelected(chunk));
    std::uint8_t* buffer = m_VMArray->LockChunk(chunk);
    m_MappedChunks.Select(chunk);
    const std::int32_t first = chunk * m_VMArray->GetRowsPerChunk();
    const std::int32_t end = std::min(m_CachedRows, first + m_VMArray->GetRowsPerChunk());
    const std::int32_t stride = m_VMArray->GetRowStride();
    for (std::int32_t row = first; row < end; ++row)
        m_RowPointers[row] = buffer + static_cast<std::ptrdiff_t>(row - first) * stride;
    const std::int64_t accounted = m_VMArray->GetAccountedChunkBytes();
    m_MappedBytes += accounted;
    return accounted;
}

void TvkVMAccessor::MapAll()
{
    TVK_VM_ASSERT(m_VMArray != NULL);
    const std::int32_t rowsPerChunk = m_VMArray->GetRowsPerChunk();
    for (std::int32_t chunk = 0; chunk < m_VMArray->GetNumChunks(); ++chunk)
        if (m_RowPointers[chunk * rowsPerChunk] == nullptr)
            MapChunk(chunk);
}

std::int64_t TvkVMAccessor::UnmapChunk(std::int32_t chunk)
{
    TVK_VM_ASSERT(m_MappedChunks.IsSelected(chunk));
    m_VMArray->UnlockChunk(chunk, m_DirtyMarks.get());
    m_MappedChunks.Deselect(chunk);
    const std::int32_t first = chunk * m_VMArray->GetRowsPerChunk();
    const std::int32_t end = std::min(m_CachedRows, first + m_VMArray->GetRowsPerChunk());
    std::fill(m_RowPointers.get() + first, m_RowPointers.get() + end, nullptr);
    std::fill(m_DirtyMarks.get() + first, m_DirtyMarks.get() + end, 0);
    const std::int64_t accounted = m_VMArray->GetAccountedChunkBytes();
    m_MappedBytes -= accounted;
    return accounted;
}

void TvkVMAccessor::UnmapAll()
{
    while (m_MappedChunks.GetNumSelectedElements() > 0)
        UnmapChunk(m_MappedChunks.GetSelectedElement(0));
}

void TvkVMAccessor::UnmapAllExcept(std::int32_t a, std::int32_t b)
{
    // Unmapping moves the last selected chunk into the freed place, which is looked at next.
    std::int32_t k = 0;
    while (k < m_MappedChunks.GetNumSelectedElements())
    {
        const std::int32_t chunk = m_MappedChunks.GetSelectedElement(k);
        if (chunk == a || chunk == b)
            ++k;
        else
            UnmapChunk(chunk);
    }
}

void TvkVMAccessor::KeepRowsMapped(std::int32_t row1, std::int32_t row2)
{
    const std::int32_t rowsPerChunk = m_VMArray ? m_VMArray->GetRowsPerChunk() : 1;
    // An array without rows has no chunk that could hold either row.
    if (rowsPerChunk <= 0)
    {
        UnmapAllExcept(-1, -1);
        return;
    }
    UnmapAllExcept(row1 >= 0 ? row1 / rowsPerChunk : -1, row2 >= 0 ? row2 / rowsPerChunk : -1);
}

void TvkVMAccessor::KeepRowProgressionMapped(std::int32_t first, std::int32_t step, std::int32_t end)
{
    if (m_MappedChunks.GetNumSelectedElements() == 0)
        return;
    const std::int64_t stride = std::max(step, 1);
    const std::int64_t rowsPerChunk = m_VMArray->GetRowsPerChunk();
    auto holdsWantedRow = [&](std::int32_t chunk) {
        const std::int64_t start = chunk * rowsPerChunk;
        const std::int64_t finish = std::min<std::int64_t>(m_CachedRows, start + rowsPerChunk);
        if (finish <= first || start >= end)
            return false;
        // The first row of the progression at or after the chunk's start.
        const std::int64_t row = first >= start ? first : first + (start - first + stride - 1) / stride * stride;
        return row < finish;
    };
    std::int32_t k = 0;
    while (k < m_MappedChunks.GetNumSelectedElements())
    {
        const std::int32_t chunk = m_MappedChunks.GetSelectedElement(k);
        if (holdsWantedRow(chunk))
            ++k;
        else
            UnmapChunk(chunk);
    }
}

void TvkVMAccessor::Release()
{
    try
    {
        if (m_VMArray)
        {
            const auto lock = m_VMArray->LockArray();
            UnmapAll();
            Detach();
        }
    }
    catch (...)
    {
    }
    m_MappedChunks.Clear();
}
