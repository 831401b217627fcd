// Number texts shortened to a column's room: rounded, never cut, and texts that are no number
// left alone.
#include "TbqFittedNumber.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace
{
int Characters(const wxString& text)
{
    return static_cast<int>(text.length());
}

struct FitCase
{
    const char* text;
    int room;
    const char* shown;
};

class FittedNumber : public testing::TestWithParam<FitCase>
{
};

TEST_P(FittedNumber, ShowsTheTextRoundedToTheRoom)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(FitNumberText(c.text, c.room, Characters).utf8_string(), c.shown)
        << "'" << c.text << "' in " << c.room << " characters";
}

INSTANTIATE_TEST_SUITE_P(
    FitNumberText, FittedNumber,
    testing::Values(
        // A text that fits stays as it is, exponent and all.
        FitCase{"-9.36221e-06", 12, "-9.36221e-06"}, FitCase{"0.5", 20, "0.5"},
        // Tiny values: fixed point with the decimals that fit; the sign stays.
        FitCase{"-9.36221e-06", 11, "-0.00000936"}, FitCase{"-9.36221e-06", 8, "-0.00001"},
        FitCase{"-9.36221e-06", 5, "-0.00"}, FitCase{"-9.36221e-06", 2, "-0"}, FitCase{"2.557e-05", 7, "0.00003"},
        FitCase{"2.557e-05", 4, "0.00"}, FitCase{"2.557e-05", 1, "0"}, FitCase{"1e-300", 3, "0.0"},
        FitCase{"4.94066e-324", 6, "0.0000"},
        // Rounding may carry into the integer part.
        FitCase{"59.9604", 4, "60.0"}, FitCase{"59.9604", 3, "60"}, FitCase{"-59.9604", 3, "-60"},
        // No digits beyond those the text holds.
        FitCase{"1.23457e+06", 9, "1234570"},
        // An integer part too wide for the room: the scientific form that fits whole.
        FitCase{"1.23457e+08", 9, "123457000"}, FitCase{"1.23457e+08", 8, "1.23e+08"},
        FitCase{"1.23457e+08", 5, "1e+08"}, FitCase{"-1.23457e+08", 6, "-1e+08"},
        FitCase{"1.79769e+308", 7, "2e+308"}, FitCase{"1234567", 6, "1e+06"},
        // Not even that: as many '#' as fit, at least one.
        FitCase{"1.23457e+08", 4, "####"}, FitCase{"-1.23457e+08", 1, "#"}, FitCase{"-9.36221e-06", 1, "#"},
        FitCase{"-9.36221e-06", 0, "#"}, FitCase{"1234567", -3, "#"},
        // A number beyond a double's range either way cannot be rounded: cut, it would lose its
        // exponent.
        FitCase{"1e-400", 4, "####"}, FitCase{"-2.5e+400", 3, "###"},
        // Texts that are no finite number written with '.' are left to the caller.
        FitCase{"abc", 1, "abc"}, FitCase{"", 0, ""}, FitCase{"nan", 1, "nan"}, FitCase{"-inf", 2, "-inf"},
        FitCase{"1,5", 1, "1,5"}, FitCase{"1.5x", 2, "1.5x"}, FitCase{" 1.5", 2, " 1.5"},
        FitCase{"IMG_100.jpg", 3, "IMG_100.jpg"}));

// Measured in pixels of a font whose digits are wider than its points and signs.
TEST(FittedNumberPixels, ProportionalWidthsChooseTheDecimalsThatFit)
{
    const TbqTextWidth pixels = [](const wxString& text) {
        int total = 0;
        for (const wxUniChar c : text)
            total += c.IsAscii() && std::isdigit(static_cast<unsigned char>(c.GetValue())) ? 7 : 3;
        return total;
    };
    // "-0.00001": six digits, a sign and a point.
    EXPECT_EQ(FitNumberText("-9.36221e-06", 48, pixels).utf8_string(), "-0.00001");
    EXPECT_EQ(FitNumberText("-9.36221e-06", 47, pixels).utf8_string(), "-0.0000");
    EXPECT_EQ(FitNumberText("2.557e-05", 27, pixels).utf8_string(), "0.00");
}
}
