// A string handed between threads by deep copies made under one process-wide lock.
#include "TbqThreadSafeString.h"

#include "TbqSpinLock.h"

#include <algorithm>
#include <cwchar>

namespace
{
wxCriticalSection& StringLock()
{
    // Built on first use, so a global string constructed during static initialisation in another
    // source file already finds a working lock.
    static wxCriticalSection section;
    return section;
}
}

TbqThreadSafeString::TbqThreadSafeString(const wxString& text)
{
    Set(text);
}

TbqThreadSafeString::TbqThreadSafeString(const TbqThreadSafeString& other)
{
    // The members already hold null and 0 from their initialisers, so the delete[] in Resize has
    // nothing to free.
    Copy(other);
}

TbqThreadSafeString& TbqThreadSafeString::operator=(const TbqThreadSafeString& other)
{
    Copy(other);
    return *this;
}

TbqThreadSafeString::~TbqThreadSafeString()
{
    delete[] m_Chars;
}

void TbqThreadSafeString::Set(const wxString& text)
{
    const wchar_t* units = text.wc_str();
    Assign(units, static_cast<std::int32_t>(text.length()));
}

void TbqThreadSafeString::SetChars(const wchar_t* text)
{
    // Stops at the first zero unit, so text must be non-null and terminated; Set instead keeps
    // embedded zeros.
    Assign(text, static_cast<std::int32_t>(std::wcslen(text)));
}

void TbqThreadSafeString::Copy(const TbqThreadSafeString& other)
{
    // Resize would free the source characters before they are copied.
    if (this == &other)
        return;
    // Both objects share this lock, so a = b and b = a on two threads cannot deadlock.
    TbqScopedLock lock(&StringLock());
    Resize(other.m_Length);
    std::copy_n(other.m_Chars, other.m_Length, m_Chars);
}

wxString TbqThreadSafeString::Get() const
{
    TbqScopedLock lock(&StringLock());
    // The result is built before the lock is released.
    return m_Length ? wxString(m_Chars, m_Length) : wxString();
}

bool TbqThreadSafeString::Equals(const wxString& text) const
{
    const wchar_t* units = text.wc_str();
    const auto length = static_cast<std::int32_t>(text.length());
    TbqScopedLock lock(&StringLock());
    return length == m_Length && std::equal(m_Chars, m_Chars + m_Length, units);
}

bool TbqThreadSafeString::SetIfDifferent(const wxString& text)
{
    const wchar_t* units = text.wc_str();
    const auto length = static_cast<std::int32_t>(text.length());
    TbqScopedLock lock(&StringLock());
    // Lengths are compared first, so units is not read past its end.
    if (length == m_Length && std::equal(m_Chars, m_Chars + m_Length, units))
        return false;
    Resize(length);
    std::copy_n(units, length, m_Chars);
    return true;
}

void TbqThreadSafeString::Assign(const wchar_t* units, std::int32_t length)
{
    TbqScopedLock lock(&StringLock());
    Resize(length);
    std::copy_n(units, length, m_Chars);
}

void TbqThreadSafeString::Resize(std::int32_t length)
{
    delete[] m_Chars;
    // Emptied before allocating: if new throws, the object is a valid empty string, not a dangling
    // pointer.
    m_Chars = nullptr;
    m_Length = 0;
    if (length > 0)
    {
        // Length 3 allocates 4 units, with the terminator at index 3 left out of m_Length.
        m_Chars = new wchar_t[length + 1];
        m_Chars[length] = 0;
        m_Length = length;
    }
}
