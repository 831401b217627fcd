// The blank-separated words of the settings records' one-line text forms.
#include "TorxTextWords.h"

#include "TbqNumberText.h"
#include "TbqStringSplitting.h"
#include "TvkException.h"

// Splits a settings record's one-line text into words and joins words into such a line. The reader
// keeps the unread rest and Next shortens it, so callers must read fields in the order they were
// written.
wxString TorxWordReader::Next()
{
    wxString word;
    ExtractFirstArgument(m_Rest, word);
    return word;
}

bool TorxWordReader::HasMore() const
{
    return !TrimString(m_Rest).empty();
}

void ReadOptionalDouble(TorxWordReader& words, double& field)
{
    const wxString word = words.Next();
    if (!word.empty())
        field = StringToDouble(word);
}

wxString JoinWords(std::initializer_list<wxString> words)
{
    wxString text;
    bool first = true;
    for (const wxString& word : words)
    {
        if (!first)
            text += ' ';
        text += word;
        first = false;
    }
    return text;
}

bool TryStringToInt(const wxString& word, int& value)
{
    // Empty text is refused before any conversion, and a failed conversion throws before the
    // assignment, so value stays untouched on false.
    if (word.empty())
        return false;
    try
    {
        value = StringToInt(word);
        return true;
    }
    catch (const TvkException&)
    {
        return false;
    }
}
