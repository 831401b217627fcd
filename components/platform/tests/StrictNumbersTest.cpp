// Numbers typed by a person: the whole text or nothing, within the range asked for, finite.
#include "StrictNumbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace
{
using platform::ReadFiniteNumber;
using platform::ReadWholeNumber;

// Kept in 64 bits, like the values read, so that the range limits are passed as arguments without
// a conversion.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

TEST(StrictNumbers, WholeNumbersAreTheWholeTextWithinTheRange)
{
    // The texts are std::string so that one can hold a zero byte: "12", zero, "3" has length 4 and
    // must be refused, though reading it as a C string would stop at 12. Its literal is in two
    // pieces because \03 would be a single octal escape.
    const struct
    {
        std::string text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"12", 12},
        {"  -7", -7},
        {"+3", 3},
        {"2147483647", kInt32Max},
        {"-2147483648", kInt32Min},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"12abc", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12 ", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {std::string("12\0" "3", 4), std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadWholeNumber(c.text, kInt32Min, kInt32Max), c.value);
    }
    // Both limits belong to the range: for 1 to 5, the neighbour 0 and the neighbour 6 are refused
    // while 5 itself is accepted.
    EXPECT_EQ(ReadWholeNumber("0", 1, 5), std::nullopt);
    EXPECT_EQ(ReadWholeNumber("6", 1, 5), std::nullopt);
    EXPECT_EQ(ReadWholeNumber("5", 1, 5), 5);
}

TEST(StrictNumbers, NumbersAreFiniteAndTheWholeText)
{
    // The two ends of the exponent differ: 1e-400 is too small for a double and is accepted as 0,
    // while 1e999 is too large and gives no value, just as the spelled-out infinities and NaNs do.
    const struct
    {
        std::string text;
        std::optional<double> value;
    } cases[] = {
        {"0.5", 0.5},
        {"  -2.25e1", -22.5},
        {"+1", 1.0},
        {"1e-400", 0.0},
        {"1e308", 1e308},
        {"1e999", std::nullopt},
        {"-1e999", std::nullopt},
        {"nan", std::nullopt},
        {"-NaN", std::nullopt},
        {"inf", std::nullopt},
        {"-Infinity", std::nullopt},
        {"0.5x", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"1,5", std::nullopt},
        {std::string("1\0" "5", 3), std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadFiniteNumber(c.text), c.value);
    }
}

// A locale whose decimal mark is a comma changes nothing: the point stays the decimal point.
TEST(StrictNumbers, ThePointIsTheDecimalPointInEveryLocale)
{
    // A null locale only queries. The name is copied because a later setlocale call may overwrite
    // the storage it points to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // A failed setlocale leaves the locale as it was, so the skip has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
    EXPECT_EQ(ReadFiniteNumber("1.5"), 1.5);
    EXPECT_EQ(ReadFiniteNumber("1,5"), std::nullopt);
    // The locale belongs to the whole process and would otherwise carry over into later tests. The
    // checks above are EXPECT, not ASSERT, so a failure still gets here.
    std::setlocale(LC_NUMERIC, previous.c_str());
}
}
