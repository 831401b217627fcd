// The bytes of an embedded colour profile, carried with the pixels as an opaque block.
#include "TvkICCProfile.h"

#include "TvkException.h"
#include "TvkTranslation.h"

#include <cstring>
#include <new>

bool TvkICCProfile::IsEqual(const TvkICCProfile& other) const
{
    // Comparing sizes first keeps memcmp within both arrays, and the size test keeps the null
    // pointers of two empty records away from it.
    return m_Size == other.m_Size && (m_Size <= 0 || std::memcmp(m_Bytes.get(), other.m_Bytes.get(), m_Size) == 0);
}

void TvkICCProfile::Clear()
{
    m_Bytes.reset();
    m_Size = 0;
}

void TvkICCProfile::SetData(const void* source, std::int32_t n)
{
    Clear();
    if (n <= 0)
        return;
    m_Bytes.reset(new (std::nothrow) std::uint8_t[n]);
    if (!m_Bytes)
        throw TvkException(TranslateText(wxString::FromUTF8("内存溢出")));
    // Set only once the array exists, so the throw above leaves size 0 and no array.
    m_Size = n;
    if (source)
        std::memcpy(m_Bytes.get(), source, n);
}

void TvkICCProfile::Assign(const TvkICCProfile& other)
{
    if (&other != this)
        SetData(other.m_Bytes.get(), other.m_Size);
}
