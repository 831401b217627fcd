// Where a line of text may break besides at white space.
#include "TbqLineBreaks.h"

#include <algorithm>
#include <iterator>

namespace
{
struct CodeRange
{
    wxUniChar::value_type first;
    wxUniChar::value_type last;
};

// The scripts written without spaces between words, each character a word of its own for line
// breaking: the CJK radicals, kana, bopomofo, the unified and compatibility ideographs with
// their extensions, Yi, Hangul syllables and the fullwidth letters and digits.
constexpr CodeRange kWideRanges[] = {
    {0x2E80, 0x2FFF},   {0x3040, 0x30FF},   {0x3100, 0x31FF},   {0x3200, 0x33FF}, {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7AF},   {0xF900, 0xFAFF}, {0xFF01, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x20000, 0x3FFFF},
};

// Ideographic punctuation, which sits among CJK characters like one of them.
constexpr CodeRange kWidePunctuation[] = {{0x3000, 0x303F}, {0xFE30, 0xFE4F}};

// What holds the characters on both its sides together: the no-break spaces ("&nbsp;"), the
// non-breaking hyphen, the joiners.
constexpr CodeRange kGlue[] = {{0x00A0, 0x00A0}, {0x2007, 0x2007}, {0x2011, 0x2011}, {0x200D, 0x200D},
                               {0x202F, 0x202F}, {0x2060, 0x2060}, {0xFEFF, 0xFEFF}};

// Marks drawn on or beside the character before them, which a line never begins with: the
// combining diacritics, the kana voicing marks and the variation selectors.
constexpr CodeRange kCombiningMarks[] = {{0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
                                         {0x20D0, 0x20FF}, {0x3099, 0x309A}, {0xFE00, 0xFE0F},
                                         {0xFE20, 0xFE2F}, {0xE0100, 0xE01EF}};

// What must not begin a line: closing brackets and quotes, stops, commas and colons, the
// iteration marks and small kana, in both widths.
const wxString& NoBreakBefore()
{
    static const wxString marks = wxString::FromUTF8(
        ")]}>,.;:?!%\u00B7\u2019\u201D\u2025\u2026\u2030\u3001\u3002\u3005\u3009\u300B\u300D\u300F\u3011\u3015"
        "\u3017\u3019\u301B\u301E\u301F\u303B\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u30A1"
        "\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6\u30FB\u30FC\uFE50\uFE51\uFE52\uFE54"
        "\uFE55\uFE56\uFE57\uFF01\uFF05\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1E\uFF1F\uFF3D\uFF5D\uFF60\uFF61\uFF63"
        "\uFF64\uFFE0");
    return marks;
}

// What must not end a line: opening brackets and quotes and the signs written before a number.
const wxString& NoBreakAfter()
{
    static const wxString marks = wxString::FromUTF8(
        "([{<$\u2018\u201C\u3008\u300A\u300C\u300E\u3010\u3014\u3016\u3018\u301A\u301D\uFF04\uFF08\uFF1C\uFF3B"
        "\uFF5B\uFF5F\uFF62\uFFE1\uFFE5");
    return marks;
}

bool InRanges(wxUniChar ch, const CodeRange* begin, const CodeRange* end)
{
    const wxUniChar::value_type code = ch.GetValue();
    return std::any_of(begin, end, [code](const CodeRange& range) { return code >= range.first && code <= range.last; });
}

bool IsWide(wxUniChar ch)
{
    return InRanges(ch, std::begin(kWideRanges), std::end(kWideRanges)) ||
           InRanges(ch, std::begin(kWidePunctuation), std::end(kWidePunctuation));
}

bool IsGlue(wxUniChar ch)
{
    return InRanges(ch, std::begin(kGlue), std::end(kGlue));
}
}

bool MayBreakBetween(wxUniChar before, wxUniChar after)
{
    if (!IsWide(before) && !IsWide(after))
        return false;
    if (IsGlue(before) || IsGlue(after) || InRanges(after, std::begin(kCombiningMarks), std::end(kCombiningMarks)))
        return false;
    return NoBreakAfter().Find(before) == wxNOT_FOUND && NoBreakBefore().Find(after) == wxNOT_FOUND;
}
