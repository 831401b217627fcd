// Decoding of local 8-bit texts: valid UTF-8 survives, every stray byte becomes U+FFFD.
#include "TbqLocalText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A table pairs raw bytes with the UTF-8 text that decoding must give, and a parameterized test
// decodes each entry to a wxString and encodes it again for the comparison. A separate test covers
// the opposite direction, from wxString to bytes.
struct DecodeCase
{
    const char* name;
    std::string bytes;
    const char* expectedUtf8;
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

// In cut_sequence_inside, E4 B8 begins a three-byte sequence that the letter x breaks off. Each of
// the two bytes gives its own EF BF BD, and the x after them is kept.
const DecodeCase kDecodes[] = {
    {"ascii", "disk full", "disk full"},
    {"chinese", "内存溢出", "内存溢出"},
    {"four_bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"stray_byte", "bad \xFF byte", "bad \xEF\xBF\xBD byte"},
    {"cut_sequence_at_end", "a\xC3", "a\xEF\xBF\xBD"},
    {"cut_sequence_inside", "\xE4\xB8x", "\xEF\xBF\xBD\xEF\xBF\xBDx"},
    {"overlong_nul", std::string("\xC0\x80", 2), "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"overlong_three_bytes", "\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"beyond_10ffff", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"empty", "", ""},
};

class LocalTextDecode : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(LocalTextDecode, KeepsValidTextAndReplacesStrayBytes)
{
    EXPECT_EQ(LocalTextToString(GetParam().bytes).utf8_string(), std::string(GetParam().expectedUtf8));
}

INSTANTIATE_TEST_SUITE_P(LocalText, LocalTextDecode, testing::ValuesIn(kDecodes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LocalText, EncodesAsUtf8)
{
    EXPECT_EQ(StringToLocalText(wxString::FromUTF8("不足够的内存")), "不足够的内存");
}
}
