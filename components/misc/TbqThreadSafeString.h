// A string handed between threads by deep copies made under one process-wide lock.
#pragma once

#include <wx/string.h>

#include <cstdint>

// wxString copies may share a buffer with a non-atomic count, so a text that one
// thread writes and another reads lives here, in a private buffer.
class TbqThreadSafeString
{
public:
    TbqThreadSafeString() = default;
    explicit TbqThreadSafeString(const wxString& text);
    TbqThreadSafeString(const TbqThreadSafeString& other);
    TbqThreadSafeString& operator=(const TbqThreadSafeString& other);
    ~TbqThreadSafeString();

    void Set(const wxString& text);
    void SetChars(const wchar_t* text);
    void Copy(const TbqThreadSafeString& other);
    // A fresh string, never sharing its buffer.
    wxString Get() const;
    bool Equals(const wxString& text) const;
    // Compares and assigns under one hold of the string lock; whether the text changed.
    bool SetIfDifferent(const wxString& text);

private:
    void Resize(std::int32_t length);  // with the string lock held; contents are not kept
    void Assign(const wchar_t* units, std::int32_t length);

    wchar_t* m_Chars = nullptr;
    std::int32_t m_Length = 0;
};
