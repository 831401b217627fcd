// The ring of recent rows that filter nodes of the line pipeline keep.
#include "TvkBitmapStreamer.h"

#include "TbqAlignedMemory.h"
#include "TvkException.h"

#include <cstring>

// Holds the last rows in one block of equal strides and moves a newest-slot index round it, so
// taking in a row overwrites the oldest one instead of shifting the rest.
void TvkBitmapLineRing::Reset()
{
    m_NumLines = 0;
    m_RowBytes = 0;
    m_Stride = 16;
    m_Newest = 0;
    m_Rows = nullptr;
}

void TvkBitmapLineRing::Allocate(int numLines, int rowBytes)
{
    if (numLines == 0)
        rowBytes = 0;
    if (numLines == m_NumLines && rowBytes == m_RowBytes)
        return;
    Free();
    // Rounds up to a multiple of 16 so that every row starts aligned: 20 bytes take a stride of
    // 32.
    const int stride = rowBytes <= 0 ? 16 : (rowBytes + 15) / 16 * 16;
    if (numLines > 0)
        m_Rows = static_cast<std::uint8_t*>(AlignedMalloc(std::size_t(numLines) * std::size_t(stride), 16));
    m_NumLines = numLines > 0 ? numLines : 0;
    m_RowBytes = rowBytes;
    m_Stride = stride;
    m_Newest = 0;
}

void TvkBitmapLineRing::CheckIndex(int index) const
{
    TVK_ASSERT((index <= 0) && (index > (-m_NumLines)));
}

std::uint8_t* TvkBitmapLineRing::GetLine(int index)
{
    CheckIndex(index);
    // Adding m_NumLines keeps the dividend from going negative: with 3 rows and m_Newest 0, index
    // -1 gives slot 2.
    const int slot = (m_Newest + index + m_NumLines) % m_NumLines;
    return m_Rows + std::size_t(slot) * std::size_t(m_Stride);
}

void TvkBitmapLineRing::Push(const void* row)
{
    CheckIndex(0); // an empty ring has no row to move to
    m_Newest = m_Newest + 1 == m_NumLines ? 0 : m_Newest + 1;
    if (row)
        std::memcpy(GetLine(0), row, std::size_t(m_RowBytes));
}

void TvkBitmapLineRing::Free()
{
    if (m_Rows)
        AlignedFree(m_Rows);
    Reset();
}
