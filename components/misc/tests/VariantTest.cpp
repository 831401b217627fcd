// Option values: conversions between kinds, comparison and the UTF-16 order of keys.
#include "CodePoints.h"
#include "LocaleFixture.h"
#include "TbqVariant.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace
{
struct ConversionCase
{
    const char* name;
    TbqVariant value;
    int kind;
    // Also decides the expected AsBool, which is true when this is not 0.
    int asInt;
    double asDouble;
    const char* text;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Doubles round to the nearest int with ties to even, after a step through single precision:
// floats above 16777216 lie 2 apart, so 16777216.9 becomes 16777216 and not 16777217. Texts read
// as int stop at the first character that is no digit, while the double reading also takes
// fraction and exponent, so "1e3x" is 1 as int and 1000 as double. Texts beyond the int range stop
// at INT_MAX or INT_MIN.
const ConversionCase kConversions[] = {
    {"default_is_empty_string", TbqVariant(), TbqVariant::String, 0, 0, ""},
    {"int", TbqVariant(-42), TbqVariant::Int, -42, -42, "-42"},
    {"bool_true", TbqVariant(true), TbqVariant::Bool, 1, 1, "1"},
    {"bool_false", TbqVariant(false), TbqVariant::Bool, 0, 0, "0"},
    {"double", TbqVariant(0.1), TbqVariant::Double, 0, 0.1, "0.1"},
    {"double_ties_to_even_down", TbqVariant(2.5), TbqVariant::Double, 2, 2.5, "2.5"},
    {"double_ties_to_even_up", TbqVariant(3.5), TbqVariant::Double, 4, 3.5, "3.5"},
    {"double_rounds_in_single_precision", TbqVariant(16777216.9), TbqVariant::Double, 16777216, 16777216.9,
     "16777216.9"},
    {"double_nan_int_is_int_min", TbqVariant(kNaN), TbqVariant::Double, INT_MIN, kNaN, "nan"},
    {"string_literal_stays_text", TbqVariant("12abc"), TbqVariant::String, 12, 12, "12abc"},
    {"string_blanks_and_sign", TbqVariant(" \t-7.9e1"), TbqVariant::String, -7, -79, " \t-7.9e1"},
    {"string_saturates_high", TbqVariant("99999999999"), TbqVariant::String, INT_MAX, 99999999999.0, "99999999999"},
    {"string_saturates_low", TbqVariant("-99999999999"), TbqVariant::String, INT_MIN, -99999999999.0,
     "-99999999999"},
    {"string_not_a_number", TbqVariant("abc"), TbqVariant::String, 0, 0, "abc"},
    {"string_hex_is_its_zero", TbqVariant("0x10"), TbqVariant::String, 0, 0, "0x10"},
    {"string_number_then_letter", TbqVariant("1e3x"), TbqVariant::String, 1, 1000, "1e3x"},
};

class VariantConversionTest : public testing::TestWithParam<ConversionCase>
{
};

TEST_P(VariantConversionTest, ReadsAsEveryKind)
{
    const ConversionCase& c = GetParam();
    EXPECT_EQ(c.value.GetKind(), c.kind);
    EXPECT_EQ(c.value.AsInt(), c.asInt);
    // A bool follows the rounded int, so 0.1 reads as false although it is not zero.
    EXPECT_EQ(c.value.AsBool(), c.asInt != 0);
    // NaN compares unequal to itself, so the equality check below would fail for it.
    if (std::isnan(c.asDouble))
        EXPECT_TRUE(std::isnan(c.value.AsDouble()));
    else
        EXPECT_DOUBLE_EQ(c.value.AsDouble(), c.asDouble);
    EXPECT_EQ(c.value.ToString(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Variant, VariantConversionTest, testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

class VariantLocaleTest : public LocaleTest
{
};

TEST_P(VariantLocaleTest, BothDecimalPointsReadInEveryLocale)
{
    EXPECT_DOUBLE_EQ(TbqVariant("0.5").AsDouble(), 0.5);
    // Writing uses the dot even where the locale has a comma, so stored texts do not depend on the
    // locale.
    EXPECT_EQ(TbqVariant(0.5).ToString(), "0.5");
    // Every locale other than "C" is taken to use a decimal comma. In "C" the number ends at the
    // comma and "0,5" reads as 0.
    const bool commaLocale = std::string(GetParam()) != "C";
    EXPECT_DOUBLE_EQ(TbqVariant("0,5").AsDouble(), commaLocale ? 0.5 : 0.0);
}

INSTANTIATE_LOCALE_TEST(VariantLocaleTest);

struct CompareCase
{
    const char* name;
    TbqVariant first;
    TbqVariant second;
    // The kind both values are converted to before they are compared, whatever kinds they hold.
    int kind;
    int expected;
};

// The kind decides the result: as text "10" sorts before "9", and as int both 2.4 and 1.6 round to
// 2 and are equal. Bool compares the int values, so true against 7 is 1 against 7 and not equal.
// NaN is neither less nor greater than 3, which yields 0.
const CompareCase kCompares[] = {
    {"int_equal_to_string", TbqVariant(0), TbqVariant(), TbqVariant::Int, 0},
    {"int_less", TbqVariant(1), TbqVariant("2"), TbqVariant::Int, -1},
    {"bool_as_int", TbqVariant(true), TbqVariant(7), TbqVariant::Bool, -1},
    {"double_greater", TbqVariant(0.75), TbqVariant(0.5), TbqVariant::Double, 1},
    {"double_nan_equals_all", TbqVariant(kNaN), TbqVariant(3.0), TbqVariant::Double, 0},
    {"string_by_text", TbqVariant("10"), TbqVariant(9), TbqVariant::String, -1},
    {"string_equal_text", TbqVariant("1"), TbqVariant(true), TbqVariant::String, 0},
    {"int_of_doubles_rounds", TbqVariant(2.4), TbqVariant(1.6), TbqVariant::Int, 0},
};

class VariantCompareTest : public testing::TestWithParam<CompareCase>
{
};

TEST_P(VariantCompareTest, ComparesAsTheGivenKind)
{
    EXPECT_EQ(GetParam().first.Compare(GetParam().second, GetParam().kind), GetParam().expected);
    // Swapping the sides must flip the sign, which holds for NaN too because its result is 0.
    EXPECT_EQ(GetParam().second.Compare(GetParam().first, GetParam().kind), -GetParam().expected);
    EXPECT_EQ(GetParam().first.IsEqual(GetParam().second, GetParam().kind), GetParam().expected == 0);
}

INSTANTIATE_TEST_SUITE_P(Variant, VariantCompareTest, testing::ValuesIn(kCompares),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Variant, TextsOrderByUtf16CodeUnits)
{
    // U+10000 travels as D800 DC00, so it sorts below U+E000 but above U+D7FF.
    const wxString low = FromCodePoints({0xD7FF});
    const wxString supplementary = FromCodePoints({0x10000});
    const wxString privateUse = FromCodePoints({0xE000});
    EXPECT_LT(CompareUtf16(low, supplementary), 0);
    EXPECT_LT(CompareUtf16(supplementary, privateUse), 0);
    // A text that is the beginning of another sorts first; otherwise the first differing unit
    // decides, whatever the lengths.
    EXPECT_LT(CompareUtf16("a", "a/"), 0);
    EXPECT_GT(CompareUtf16("b", "a/z"), 0);
    EXPECT_EQ(CompareUtf16("", ""), 0);
    EXPECT_LT(CompareUtf16("A", "a"), 0) << "case-sensitive";
}
}
