// Encoding of texts for URLs, query strings and HTML.
#include "TbqWebEncoding.h"

#include "TbqStringSplitting.h"

#include <cstring>
#include <vector>

namespace
{
bool IsUrlSafe(std::uint8_t byte)
{
    // strchr also finds the terminating zero, so byte 0 must be excluded first or it would pass as
    // unchanged.
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           (byte != 0 && std::strchr("!$'()*-._", byte) != nullptr);
}

int HexDigitValue(wxUniChar ch)
{
    const auto value = ch.GetValue();
    if (value >= '0' && value <= '9')
        return static_cast<int>(value - '0');
    if (value >= 'a' && value <= 'f')
        return static_cast<int>(value - 'a' + 10);
    if (value >= 'A' && value <= 'F')
        return static_cast<int>(value - 'A' + 10);
    return -1;
}
}

// "a b&" becomes "a+b%26". A '+' in the input is not in the unchanged set and becomes "%2B", which
// keeps it distinct from an encoded blank. A count of 0 gives an empty text without reading bytes.
wxString UrlEncode(const std::uint8_t* bytes, std::size_t count)
{
    wxString text;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint8_t byte = bytes[i];
        if (byte == ' ')
            text += '+';
        else if (IsUrlSafe(byte))
            text += static_cast<char>(byte);
        else
            text += wxString::Format("%%%02X", static_cast<unsigned>(byte));
    }
    return text;
}

wxString UrlEncodeString(const wxString& text, const wxMBConv& conversion)
{
    std::vector<std::uint8_t> bytes;
    for (wxUniChar ch : text)
    {
        // U+0000 bypasses the conversion and ends up as "%00".
        if (ch.GetValue() == 0)
        {
            bytes.push_back(0);
            continue;
        }
        const wchar_t single[2] = {static_cast<wchar_t>(ch.GetValue()), 0};
        char converted[20];
        // The source length of 1 keeps the terminating zero out of the converted bytes.
        const size_t length = conversion.FromWChar(converted, sizeof converted, single, 1);
        // A character the conversion cannot encode is skipped.
        if (length == wxCONV_FAILED)
            continue;
        bytes.insert(bytes.end(), converted, converted + length);
    }
    return UrlEncode(bytes.data(), bytes.size());
}

wxString UrlDecode(const wxString& text)
{
    wxString decoded;
    const size_t length = text.length();
    for (size_t i = 0; i < length; ++i)
    {
        const wxUniChar ch = text[i];
        // Both digits must exist: "%41" becomes "A", while the '%' of a final "%4" is kept by the
        // last branch.
        if (ch == '+')
            decoded += ' ';
        else if (ch == '%' && i + 2 < length)
        {
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            // Not an escape of two hexadecimal digits: keep the '%' and go on.
            if (high < 0 || low < 0)
                decoded += ch;
            else
            {
                // Each escape becomes a character of its own from 0 to 255; bytes are not joined
                // into UTF-8, so "%C3%A9" gives the two characters U+00C3 and U+00A9.
                decoded += wxUniChar(high * 16 + low);
                // Skips the two digits; the loop itself steps over the '%'.
                i += 2;
            }
        }
        else
            decoded += ch;
    }
    return decoded;
}

wxString HtmlEscape(const wxString& text)
{
    // Built in a single pass over the source, so the '&' of an inserted entity is not escaped
    // again.
    wxString escaped;
    for (wxUniChar ch : text)
    {
        // Control characters other than the line feed become numeric references: a tab gives
        // "&#9;", and "\r\n" gives "&#13;<br>".
        const auto value = ch.GetValue();
        if (ch == '"')
            escaped += "&quot;";
        else if (ch == '&')
            escaped += "&amp;";
        else if (ch == '<')
            escaped += "&lt;";
        else if (ch == '>')
            escaped += "&gt;";
        else if (ch == '\n')
            escaped += "<br>";
        else if (value < 0x20)
            escaped += wxString::Format("&#%d;", static_cast<int>(value));
        else
            escaped += ch;
    }
    return escaped;
}

void ParseQueryString(const wxString& text, std::map<wxString, wxString>& values)
{
    values.clear();
    std::vector<wxString> items;
    // The check below reads items.back(), so it relies on the split yielding at least one item,
    // even for an empty text.
    SplitString(text, '&', items, false);
    // A final '&' (or an empty text) adds no item.
    if (items.back().empty() && (text.empty() || text.Last() == '&'))
        items.pop_back();
    for (const wxString& item : items)
    {
        // Only the first '=' divides: "a=b=c" is key "a" with value "b=c", and an item without '='
        // gets an empty value. Decoding comes after the splitting, so "%26" and "%3D" remain data.
        const size_t equals = item.find('=');
        const wxString key = equals == wxString::npos ? item : item.substr(0, equals);
        const wxString value = equals == wxString::npos ? wxString() : item.substr(equals + 1);
        values[UrlDecode(key)] = UrlDecode(value);
    }
}
