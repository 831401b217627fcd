// The blank-separated words of the settings records' one-line text forms.
#pragma once

#include <wx/string.h>

#include <initializer_list>

// Takes the words off a line one at a time; a missing word reads as empty text.
class TorxWordReader
{
public:
    explicit TorxWordReader(const wxString& text) : m_Rest(text) {}

    wxString Next();
    // Whether anything but blanks remains.
    bool HasMore() const;

private:
    wxString m_Rest;
};

// Reads the next word into the field when it is not empty; keeps the field otherwise.
void ReadOptionalDouble(TorxWordReader& words, double& field);

// The words joined by single blanks.
wxString JoinWords(std::initializer_list<wxString> words);

// Whether the word is a base-10 integer; the value only when it is.
bool TryStringToInt(const wxString& word, int& value);
