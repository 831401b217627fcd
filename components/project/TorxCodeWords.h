// Fixed tables between integer codes and the words that stand for them in text files.
#pragma once

#include <wx/string.h>

#include <span>

struct TorxCodeWord
{
    int code;
    const char* word; // UTF-8
};

// The word of the code, or the fallback word when the table has no such code.
wxString WordOfCode(std::span<const TorxCodeWord> table, int code, const char* fallback);
// The code of the word (exact, case-sensitive); false when the table has no such word.
bool CodeOfWord(std::span<const TorxCodeWord> table, const wxString& word, int& code);
