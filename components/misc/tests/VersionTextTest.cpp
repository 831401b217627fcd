/*
 * Checks that dotted version texts become one 64-bit number with four 16-bit parts, the first part
 * highest, and that such a number formats back to the same text.
 */
#include "TbqVersionText.h"

#include <gtest/gtest.h>

namespace
{
std::uint64_t Version(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d)
{
    // Parts are not masked here, so one above 65535 would spill into its neighbour.
    return a << 48 | b << 32 | c << 16 | d;
}

TEST(VersionText, DottedTextsParseIntoSixteenBitParts)
{
    struct Case
    {
        const char* text;
        std::uint64_t version;
    };
    // Missing or unreadable parts count as 0 and a fifth part is ignored. A part keeps its low 16
    // bits: 70000 becomes 70000 - 65536 = 4464.
    const Case cases[] = {
        {"", 0},
        {"1.2.5", Version(1, 2, 5, 0)},
        {"2.7.0.9", Version(2, 7, 0, 9)},
        {"2.8.4.65535", Version(2, 8, 4, 65535)},
        {"1..2", Version(1, 0, 2, 0)},
        {"3", Version(3, 0, 0, 0)},
        {"2.6.b1", Version(2, 6, 0, 0)},
        {"1.2.3.4.5", Version(1, 2, 3, 4)},
        {"70000.1", Version(70000 & 0xFFFF, 1, 0, 0)},
        {"v2", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseVersionString(wxString::FromUTF8(c.text)), c.version) << c.text;
}

TEST(VersionText, FormatShowsAllFourParts)
{
    EXPECT_EQ(FormatVersion(Version(2, 7, 0, 5)), wxT("2.7.0.5"));
    EXPECT_EQ(FormatVersion(Version(65535, 0, 65535, 1)), wxT("65535.0.65535.1"));
    EXPECT_EQ(ParseVersionString(FormatVersion(Version(2, 8, 4, 9))), Version(2, 8, 4, 9));
}
} // namespace
