// Trimming, splitting and joining of texts, and reading them line by line.
#include "TbqStringSplitting.h"

// Cuts and joins texts by scanning with an index and copying the pieces out. The two splitters
// append to the caller's vector without clearing it, so several calls can gather into one list.
// ReadLine moves an index over an unchanged text, while SplitAtFirst and ExtractFirstArgument
// shorten the text itself; SplitArguments repeats the latter until nothing remains. White space
// means the blank and codes 9 to 13, so a no-break space is not trimmed.
bool IsWhiteSpace(wxUniChar ch)
{
    const auto value = ch.GetValue();
    return value == ' ' || (value >= '\t' && value <= '\r');
}

wxString TrimString(const wxString& text)
{
    size_t begin = 0;
    size_t end = text.length();
    while (begin < end && IsWhiteSpace(text[begin]))
        ++begin;
    // The bound is tested first, so a text of white space alone stops at begin and gives an empty
    // string.
    while (end > begin && IsWhiteSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

void SplitCommaList(const wxString& text, std::vector<wxString>& pieces, bool trim)
{
    size_t start = 0;
    while (start < text.length())
    {
        size_t comma = text.find(',', start);
        if (comma == wxString::npos)
            comma = text.length();
        const wxString piece = text.substr(start, comma - start);
        pieces.push_back(trim ? TrimString(piece) : piece);
        // For "a,,b," the pieces are "a", "" and "b": after the last comma start equals the length
        // and the loop ends.
        start = comma + 1;
    }
}

void SplitString(const wxString& text, wxUniChar separator, std::vector<wxString>& pieces, bool skipEmpty)
{
    size_t start = 0;
    for (;;)
    {
        size_t next = text.find(separator, start);
        const bool last = next == wxString::npos;
        if (last)
            next = text.length();
        // With "a;" and ';' the pieces are "a" and "", the second dropped under skipEmpty. An
        // empty text likewise gives one empty piece or none.
        if (!skipEmpty || next > start)
            pieces.push_back(text.substr(start, next - start));
        if (last)
            return;
        start = next + 1;
    }
}

wxString ReplaceChar(const wxString& text, wxUniChar from, wxUniChar to)
{
    wxString result = text;
    for (auto it = result.begin(); it != result.end(); ++it)
        if (*it == from)
            *it = to;
    return result;
}

wxString ReplaceAll(const wxString& text, const wxString& from, const wxString& to)
{
    // An empty pattern would be found at start again and again without advancing, so the loop
    // would never end.
    if (from.empty())
        return text;
    wxString result;
    size_t start = 0;
    for (;;)
    {
        const size_t found = text.find(from, start);
        if (found == wxString::npos)
            break;
        result += text.substr(start, found - start);
        result += to;
        start = found + from.length();
    }
    result += text.substr(start);
    return result;
}

wxString SplitAtFirst(wxString& text)
{
    const size_t lineFeed = text.find('\n');
    wxString first = lineFeed == wxString::npos ? text : text.substr(0, lineFeed);
    text = lineFeed == wxString::npos ? wxString() : text.substr(lineFeed + 1);
    first.Replace("\r", "");
    return first;
}

wxString ReadLine(const wxString& text, size_t& position)
{
    if (position >= text.length())
        return wxString();
    const size_t start = position;
    size_t lineFeed = text.find('\n', start);
    position = lineFeed == wxString::npos ? text.length() : lineFeed + 1;
    // Walking back from behind the line feed strips "\r\n" as one break. A blank line and the end
    // of the text both return an empty string, so callers tell them apart by position.
    size_t end = position;
    while (end > start && (text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    return text.substr(start, end - start);
}

void ExtractFirstArgument(wxString& line, wxString& argument)
{
    line = TrimString(line);
    if (!line.empty() && line[0] == '"')
    {
        const size_t quote = line.find('"', 1);
        if (quote == wxString::npos)
        {
            argument = line.substr(1);
            line.clear();
        }
        else
        {
            // From "\"a b\" c" this takes a b and leaves " c", whose leading blank goes in the
            // next call's trim.
            argument = line.substr(1, quote - 1);
            line = line.substr(quote + 1);
        }
        return;
    }
    const size_t blank = line.find(' ');
    if (blank == wxString::npos)
    {
        argument = line;
        line.clear();
    }
    else
    {
        argument = line.substr(0, blank);
        line = line.substr(blank + 1);
    }
}

void SplitArguments(wxString line, std::vector<wxString>& arguments)
{
    // Each call trims the line and removes at least one character, so the loop ends.
    while (!line.empty())
    {
        wxString argument;
        ExtractFirstArgument(line, argument);
        arguments.push_back(argument);
    }
}

wxString QuoteCommandLineArgument(const wxString& text)
{
    wxString unquoted = text;
    unquoted.Replace("\"", wxString());
    return "\"" + unquoted + "\"";
}
