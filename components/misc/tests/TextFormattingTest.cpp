// Byte sizes, padded integers, exposure times, fractions, suffixes and integer lists.
#include "FileTestSupport.h"
#include "LocaleFixture.h"
#include "TbqTextFormatting.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>

namespace
{
// The fixture comes from LocaleTest, so its parameterised cases run again for each locale and must
// give the same text with a dot as the decimal point.
class TextFormatting : public LocaleTest
{
};

TEST_P(TextFormatting, ByteSizes)
{
    struct Case
    {
        double bytes;
        const char* text;
    };
    // The unit changes at 1000 but the divisor is 1024, so 1000 bytes read 1000 / 1024 = 0.98 kB.
    // GB is the largest unit, which is why 2 * 1024 GB stays 2048 GB.
    const Case cases[] = {
        {0, "0 bytes"},
        {999, "999 bytes"},
        {1000, "0.98 kB"},
        {1536, "1.5 kB"},
        {1048576, "1 MB"},
        {1.5 * 1024 * 1024 * 1024, "1.5 GB"},
        {2.0 * 1024 * 1024 * 1024 * 1024, "2048 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
}

TEST_P(TextFormatting, ExposureTimes)
{
    struct Case
    {
        double seconds;
        const char* text;
    };
    // A time whose reciprocal is whole at the given digits becomes 1/n, others stay decimal: 1 /
    // 0.3 = 3.33 is not whole, so 0.3 is kept. Zero and negative times give an empty text.
    const Case cases[] = {
        {0, ""}, {-1, ""}, {0.004, "1/250"}, {1.0 / 3, "1/3"}, {1.0 / 8000, "1/8000"},
        {2.5, "2.5"}, {30, "30"}, {0.3, "0.3"}, {1, "1"}, {0.0123, "0.0123"},
        // 1 / 0.0123456 = 81.0005 is whole at three digits.
        {0.0123456, "1/81"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatExposureTime(c.seconds, 3), c.text) << c.seconds;
}

TEST_P(TextFormatting, Fractions)
{
    struct Case
    {
        const char* text;
        bool parsed;
        double value;
    };
    const Case cases[] = {
        {" 1 / 250 ", true, 0.004}, {"2.5", true, 2.5}, {"-3/4", true, -0.75}, {"1/0", false, 7},
        {"a/2", false, 7},          {"", false, 7},     {"1/", false, 7},      {"1/2/3", false, 7},
        // Words strtod takes for numbers, and a quotient too large: no exposure or ratio.
        {"nan", false, 7},          {"1/nan", false, 7}, {"inf", false, 7},   {"1e300/1e-300", false, 7},
    };
    for (const Case& c : cases)
    {
        // A rejected text must leave the output as it was, so the failing rows expect this 7 back.
        double value = 7;
        EXPECT_EQ(ParseFraction(c.text, value), c.parsed) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

INSTANTIATE_LOCALE_TEST(TextFormatting);

TEST(TextFormattingPlain, PaddedIntegers)
{
    EXPECT_EQ(FormatIntPadded(7, 3), "007");
    // The width counts digits only and the sign comes on top. INT_MIN has ten digits and no
    // positive int counterpart, so it is the case that breaks a plain negation.
    EXPECT_EQ(FormatIntPadded(-7, 3), "-007");
    EXPECT_EQ(FormatIntPadded(-5, 3), "-005");
    EXPECT_EQ(FormatIntPadded(1234, 2), "1234");
    EXPECT_EQ(FormatIntPadded(0, 0), "0");
    EXPECT_EQ(FormatIntPadded(INT_MIN, 12), "-002147483648");
}

TEST(TextFormattingPlain, SuffixesAndSymbols)
{
    EXPECT_EQ(RemoveSuffixIgnoringCase("photo.TIF", ".tif"), "photo");
    EXPECT_EQ(RemoveSuffixIgnoringCase("photo.tif", ".jpg"), "photo.tif");
    EXPECT_EQ(RemoveSuffixIgnoringCase("if", ".tif"), "if");
    EXPECT_EQ(DegreeSymbol(), wxString::FromUTF8("\u00B0"));
    EXPECT_EQ(DegreeSymbol().length(), 1u);
}

TEST(TextFormattingPlain, DaysSinceEpochIsToday)
{
    // Reading the clock on both sides of the call keeps the test right when the day changes in
    // between.
    const long before = static_cast<long>(std::time(nullptr) / 86400);
    const int days = DaysSinceEpoch();
    const long after = static_cast<long>(std::time(nullptr) / 86400);
    EXPECT_GE(days, before);
    EXPECT_LE(days, after);
}

TEST(TextFormattingPlain, IntegerLists)
{
    // The 9 shows that parsing appends to the list instead of replacing it.
    std::vector<int> values{9};
    ParseIntList(" 1, -2 ,3,", values);
    EXPECT_EQ(values, (std::vector<int>{9, 1, -2, 3}));
    values.clear();
    ParseIntList("", values);
    EXPECT_TRUE(values.empty());
    // An empty item between two commas is an error, while the trailing comma above is accepted.
    EXPECT_EQ(ThrownMessage([&] { ParseIntList("1,,2", values); }), U("缺少数值"));
    EXPECT_EQ(ThrownMessage([&] { ParseIntList("1,x", values); }), U("x 是不正确的整数值"));
}
}
