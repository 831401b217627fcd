// Numbers to text and back, identical under every locale.
#include "LocaleFixture.h"
#include "TbqNumberText.h"
#include "TvkException.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
wxString U(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

// The reference text for the tests: printf with 16 significant digits in the C locale, whatever
// locale the test has set. uselocale switches only the calling thread, and the previous locale has
// to be back before the C locale is freed.
std::string CLocaleFormat(double value)
{
    const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t previous = uselocale(c);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.16g", value);
    uselocale(previous);
    freelocale(c);
    return buffer;
}

// Returns the message of the exception, or "accepted" if there was none, so a text that is wrongly
// let through shows up as a readable mismatch.
std::string FailureOf(void (*convert)(const wxString&), const wxString& text)
{
    try
    {
        convert(text);
    }
    catch (const TvkException& e)
    {
        return e.GetMessage().utf8_string();
    }
    return "accepted";
}

class NumberText : public LocaleTest
{
};
// Each TEST_P below runs once for every locale in the fixture's list.
INSTANTIATE_LOCALE_TEST(NumberText);

TEST_P(NumberText, DoubleToStringMatchesCLocalePrintf)
{
    const double values[] = {0.5, 0.1, 1234567.5, 1e-300, -0.0, 1e21, 4.9406564584124654e-324, 2.2250738585072e-310,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::nan(""), 1.0 / 3, -123456789012345678.0, 100.0};
    for (double value : values)
        EXPECT_EQ(DoubleToString(value).utf8_string(), CLocaleFormat(value)) << value;
}

TEST_P(NumberText, FormattedTextSurvivesParseAndFormat)
{
    const double values[] = {0.5, 0.1, 1e-300, -0.0, 1e21, 4.9406564584124654e-324, 2.2250738585072e-310, 1.0 / 3};
    for (double value : values)
    {
        const wxString text = DoubleToString(value);
        // Texts are compared, not numbers, because 16 digits do not tell all doubles apart.
        // Infinity and NaN are missing from the list, since the parser refuses them.
        EXPECT_EQ(DoubleToString(StringToDouble(text)), text);
    }
    // -0.0 == 0.0 is true, so only the sign bit shows that the minus survived.
    EXPECT_TRUE(std::signbit(StringToDouble(DoubleToString(-0.0))));
}

TEST_P(NumberText, ConversionTable)
{
    EXPECT_EQ(StringToInt(" 42 "), 42);
    EXPECT_EQ(StringToInt("-7"), -7);
    EXPECT_EQ(StringToInt("2147483647"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit in an int, so the minus could not
    // simply be put in front of an int literal.
    EXPECT_EQ(StringToInt("-2147483648"), -2147483647 - 1);
    EXPECT_TRUE(StringToBool("2"));
    EXPECT_FALSE(StringToBool("0"));
    EXPECT_EQ(StringToDouble("0.5"), 0.5);
    EXPECT_EQ(StringToDouble(" -1.25e2\t"), -125.0);
    // Larger than the greatest int, so a conversion by way of int would show a negative number.
    EXPECT_EQ(UIntToString(4000000000u), "4000000000");
    EXPECT_EQ(BoolToString(true), "1");
    EXPECT_EQ(BoolToString(false), "0");
    EXPECT_EQ(DoubleListToString({1, 2.5, -0.125}), "1 2.5 -0.125");
    EXPECT_EQ(DoubleListToString({}), "");
}

TEST_P(NumberText, LocaleSeparatorIsAcceptedWhereItIsTheSeparator)
{
    // The comma counts as a separator only where the locale uses it; elsewhere the text is refused
    // and not cut off at 0. The point is accepted under every locale, as the table above shows.
    const bool comma = GetDecimalSeparator() == ',';
    if (comma)
        EXPECT_EQ(StringToDouble("0,5"), 0.5);
    else
        EXPECT_THROW(StringToDouble("0,5"), TvkException);
}

struct Rejection
{
    const char* text;
    const char* intMessage;
    // Null marks a text that is a valid double: 2147483648 is one too large for an int but no
    // problem for a double.
    const char* doubleMessage;
};

const Rejection kRejections[] = {
    {"4 2", "4 2 是不正确的整数值", "4 2 是不正确的浮点值"},
    {"42abc", "42abc 是不正确的整数值", "42abc 是不正确的浮点值"},
    // Nothing to show: the message says what is missing instead.
    {"", "缺少数值", "缺少数值"},
    {"  ", "缺少数值", "缺少数值"},
    // Words the C library reads as numbers are none: no field can work with them.
    {"nan", "nan 是不正确的整数值", "nan 是不正确的浮点值"},
    {"-NaN(12)", "-NaN(12) 是不正确的整数值", "-NaN(12) 是不正确的浮点值"},
    {"inf", "inf 是不正确的整数值", "inf 是不正确的浮点值"},
    {"-Infinity", "-Infinity 是不正确的整数值", "-Infinity 是不正确的浮点值"},
    {"2147483648", "2147483648 是不正确的整数值", nullptr},
    {"-2147483649", "-2147483649 是不正确的整数值", nullptr},
    {"0x10", "0x10 是不正确的整数值", "0x10 是不正确的浮点值"},
    {"1e999", "1e999 是不正确的整数值", "1e999 是不正确的浮点值"},
    {"1e-999", "1e-999 是不正确的整数值", "1e-999 是不正确的浮点值"},
    {"１", "１ 是不正确的整数值", "１ 是不正确的浮点值"},
};

TEST_P(NumberText, RejectionsNameTheGivenText)
{
    for (const Rejection& r : kRejections)
    {
        // The lambda drops the returned number, which gives both converters the signature
        // FailureOf expects.
        EXPECT_EQ(FailureOf([](const wxString& t) { StringToInt(t); }, U(r.text)), r.intMessage);
        if (r.doubleMessage)
        {
            EXPECT_EQ(FailureOf([](const wxString& t) { StringToDouble(t); }, U(r.text)), r.doubleMessage);
        }
    }
}

TEST_P(NumberText, BlankSeparatedLists)
{
    // Starts with a value that is not in the text, to show that the old content is replaced.
    // Repeated blanks make no empty entries, and the duplicate 3 merges in the set.
    std::set<int> ints{99};
    StringToIntSet("3  1 3", ints);
    EXPECT_EQ(ints, (std::set<int>{1, 3}));
    StringToIntSet("   ", ints);
    EXPECT_TRUE(ints.empty());

    std::vector<double> doubles{9};
    StringToDoubleList("1 2.5", doubles);
    EXPECT_EQ(doubles, (std::vector<double>{1, 2.5}));

    // A tab is no separator; values before the bad token stay.
    EXPECT_THROW(StringToDoubleList("1 2\t3 4", doubles), TvkException);
    // The tokens are "1", "2\t3" and "4". The second fails, so the 1 stays, the 4 is never reached
    // and the earlier content is gone.
    EXPECT_EQ(doubles, (std::vector<double>{1}));
}
}
