// Where a line may break besides at white space: between CJK characters and next to them, never
// inside Latin words and numbers, never before closing or after opening punctuation, never beside
// a no-break space nor before a combining mark.
#include "TbqLineBreaks.h"

#include <gtest/gtest.h>

namespace
{
struct Pair
{
    const char* before;
    const char* after;
    bool mayBreak;
};

wxUniChar Character(const char* utf8)
{
    const wxString text = wxString::FromUTF8(utf8);
    EXPECT_EQ(text.length(), 1u) << utf8;
    return text.empty() ? wxUniChar(0) : text[0];
}

TEST(LineBreaks, BetweenTwoCharacters)
{
    const Pair pairs[] = {
        {"中", "文", true},   // two ideographs
        {"按", "N", true},    // a Latin word after Chinese
        {"t", "继", true},    // and before it
        {"共", "4", true},    // a number after Chinese
        {"4", "个", true},
        {"a", "b", false},    // inside a Latin word
        {"5", ".", false},    // inside a number
        {".", "9", false},
        {"-", "3", false},
        {"像", "，", false},  // a fullwidth comma never begins a line
        {"，", "我", true},
        {"题", "。", false},
        {"作", "!", false},   // nor a halfwidth stop
        {"!", "你", true},
        {"址", "(", true},    // a bracket opens after Chinese
        {"(", "可", false},   // and never ends a line
        {"选", ")", false},
        {"）", "中", true},
        {"中", "（", true},
        {"（", "中", false},
        {"“", "中", false},
        {"中", "”", false},
        {"《", "书", false},
        {"书", "》", false},
        {"字", "…", false},
        {"カ", "ッ", false},  // a small kana stays with its syllable
        {"ア", "イ", true},   // kana
        {"한", "글", true},   // Hangul syllables
        {"𠀀", "中", true},   // an ideograph beyond the basic plane
        {"中", ":", false},
        {"%", "中", true},
        {"中", "\u00A0", false}, // a no-break space holds its neighbours together
        {"\u00A0", "中", false},
        {"中", "\u2060", false}, // and so does a word joiner
        {"\u2060", "中", false},
        {"か", "\u3099", false}, // a combining mark stays with the character it marks
        {"中", "\u0301", false},
        {"葛", "\U000E0100", false}, // as does a variation selector
    };
    for (const Pair& pair : pairs)
    {
        SCOPED_TRACE(std::string(pair.before) + " | " + pair.after);
        EXPECT_EQ(MayBreakBetween(Character(pair.before), Character(pair.after)), pair.mayBreak);
    }
}
}
