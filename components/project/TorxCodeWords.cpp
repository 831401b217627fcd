// Fixed tables between integer codes and the words that stand for them in text files.
#include "TorxCodeWords.h"

wxString WordOfCode(std::span<const TorxCodeWord> table, int code, const char* fallback)
{
    for (const TorxCodeWord& entry : table)
        if (entry.code == code)
            return wxString::FromUTF8(entry.word);
    return wxString::FromUTF8(fallback);
}

bool CodeOfWord(std::span<const TorxCodeWord> table, const wxString& word, int& code)
{
    for (const TorxCodeWord& entry : table)
        if (word == wxString::FromUTF8(entry.word))
        {
            code = entry.code;
            return true;
        }
    return false;
}
