// A set of indices 0..n-1 with constant-time select, deselect, membership and enumeration.
#include "TvkIndexSelection.h"

#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <new>

// Holds the set in two arrays that mirror each other: for a selected index i,
// m_Items[m_Positions[i]] is i. Init must come before any selection, and Select and Deselect
// update both arrays together.
void TvkIndexSelection::Init(std::int32_t n)
{
    TVK_ASSERT(n >= 0);
    Clear();
    m_Items = new (std::nothrow) std::int32_t[n];
    m_Positions = new (std::nothrow) std::int32_t[n];
    // Both allocations report failure as null, so one check covers them and Clear frees whichever
    // succeeded.
    if (m_Items == nullptr || m_Positions == nullptr)
    {
        Clear();
        throw TvkException(TranslateText(wxString::FromUTF8("内存溢出")));
    }
    std::fill_n(m_Positions, n, n);
    m_Size = n;
}

void TvkIndexSelection::Clear()
{
    delete[] m_Items;
    delete[] m_Positions;
    m_Items = nullptr;
    m_Positions = nullptr;
    m_Count = 0;
    m_Size = 0;
}

void TvkIndexSelection::CheckIndex(std::int32_t index) const
{
    TVK_ASSERT(index >= 0 && index < m_Size);
}

void TvkIndexSelection::Select(std::int32_t index)
{
    CheckIndex(index);
    // Rejecting a second selection also keeps m_Count from exceeding m_Size.
    TVK_ASSERT(m_Positions[index] == m_Size);
    m_Items[m_Count] = index;
    m_Positions[index] = m_Count;
    ++m_Count;
}

void TvkIndexSelection::Deselect(std::int32_t index)
{
    CheckIndex(index);
    const std::int32_t place = m_Positions[index];
    TVK_ASSERT(place != m_Size);
    // With items 4, 7, 2, deselecting 4 leaves 2, 7.
    const std::int32_t last = m_Items[--m_Count];
    m_Items[place] = last;
    m_Positions[last] = place;
    // Must come last: if index is itself the last item, the line before has just written its old
    // place back.
    m_Positions[index] = m_Size;
}

bool TvkIndexSelection::IsSelected(std::int32_t index) const
{
    CheckIndex(index);
    return m_Positions[index] != m_Size;
}

std::int32_t TvkIndexSelection::GetSelectedElement(std::int32_t k) const
{
    TVK_ASSERT(k >= 0 && k < m_Count);
    return m_Items[k];
}
