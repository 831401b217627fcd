// Seamweave's command line: what each argument does, the numbers it takes, the clamps.
#include "ml_command_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace seamweave;

// Splits at whitespace, so runs of blanks collapse and no word comes out empty. A test that needs
// an empty argument or one holding a blank has to pass its list directly.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> result;
    std::istringstream stream(line);
    for (std::string word; stream >> word;)
        result.push_back(word);
    return result;
}

TEST(CommandLine, OffsetsApplyToTheInputsThatFollow)
{
    // An offset stays in force until the same option comes again, and the two axes are
    // independent: c.tif gets (100, 5) because -yoff leaves the earlier -xoff 100 alone, and d
    // gets (-7, 5). "./-O" is an input because it begins with '.', not with '-'.
    const command_line line = parse_command_line(words("-xoff 100 a.tif b.tif -yoff 5 c.tif ./-O -xoff -7 d"));
    const std::vector<std::tuple<std::string, std::int32_t, std::int32_t>> expected = {
        {"a.tif", 100, 0}, {"b.tif", 100, 0}, {"c.tif", 100, 5}, {"./-O", 100, 5}, {"d", -7, 5}};
    // Stops the test on a wrong count, since the loop below indexes line.inputs by the expected
    // size.
    ASSERT_EQ(line.inputs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(line.inputs[i].name, std::get<0>(expected[i]));
        EXPECT_EQ(line.inputs[i].x, std::get<1>(expected[i]));
        EXPECT_EQ(line.inputs[i].y, std::get<2>(expected[i]));
    }
    // No -o was given, so this is the default output name.
    EXPECT_EQ(line.output, "blended.tif");
    EXPECT_FALSE(line.value_missing);
}

TEST(CommandLine, OptionsAndTheirValues)
{
    // -o comes three times and the last one wins. That last -o takes the word "-xoff" as its
    // value, so no -xoff option is left waiting for a number.
    const command_line line = parse_command_line(
        words("-o out.png -o last.tif -MinSize 7 -TSmooth 3 -HiPassLevel 2 -DEC 0.5 -DER 0.125 -SeamVerbose "
              "-PyramidVerbose -MaxComp 99 -HorWrap 4000 -v -profile -WrapMode 2 -o -xoff"));
    EXPECT_EQ(line.output, "-xoff");
    EXPECT_EQ(line.params.min_size, 7);
    EXPECT_EQ(line.params.t_smooth, 3);
    EXPECT_EQ(line.params.hi_pass_level, 2);
    // 0.5 and 0.125 are exact in binary, so comparing floats for equality is sound here.
    EXPECT_EQ(line.params.dec, 0.5f);
    EXPECT_EQ(line.params.der, 0.125f);
    EXPECT_TRUE(line.params.seam_verbose);
    EXPECT_TRUE(line.params.pyramid_verbose);
    EXPECT_EQ(line.params.max_comp, 99);
    EXPECT_EQ(line.wrap.hor_wrap, 4000);
    EXPECT_EQ(line.wrap.wrap_mode, 2);
    EXPECT_TRUE(line.wrap.profile);
    // A value option's value is taken whatever it looks like.
    EXPECT_EQ(line.inputs.size(), 0u);
    // -w takes no value and sets wrap mode 1 by itself.
    EXPECT_EQ(parse_command_line(words("-w")).wrap.wrap_mode, 1);
}

// An argument that begins with '-' and is none of the options (they are compared whole and by
// case) is refused by name and ends the reading; a file of such a name is given as "./-name".
TEST(CommandLine, UnknownOptionsAreRefused)
{
    // The list holds near misses of real options: another case (-O, -wrapmode), a value glued to
    // its option (-xoff100) and bare dashes.
    for (const char* option : {"-bogus", "-O", "-wrapmode", "-xoff100", "--", "-", "-h", "--help"})
    {
        SCOPED_TRACE(option);
        // One input stands on each side of the option; finding just one afterwards shows that
        // reading stopped at the option and kept what came before it.
        const command_line line = parse_command_line({"a.tif", option, "b.tif"});
        EXPECT_EQ(line.unknown_option, option);
        EXPECT_EQ(line.inputs.size(), 1u);
    }
    // A leading '-' is refused where an option or input is expected, not where a value is: here
    // "-x.tif", "-5" and "-7" are all values.
    const command_line line = parse_command_line(words("-o -x.tif -xoff -5 a.tif -yoff -7 b.tif"));
    EXPECT_EQ(line.unknown_option, "");
    EXPECT_EQ(line.output, "-x.tif");
    ASSERT_EQ(line.inputs.size(), 2u);
    EXPECT_EQ(line.inputs[1].y, -7);
}

TEST(CommandLine, ValueOptionLastHasNoValue)
{
    for (const char* option : {"-o", "-xoff", "-yoff", "-DER", "-DEC", "-MinSize", "-MaxComp", "-HiPassLevel", "-TSmooth",
                               "-HorWrap", "-WrapMode"})
    {
        SCOPED_TRACE(option);
        // The option stands last, after two complete inputs, so the end of the list is what leaves
        // it without a value.
        const command_line line = parse_command_line({"a.tif", "b.tif", option});
        EXPECT_TRUE(line.value_missing);
    }
    // An option without a value may stand last.
    EXPECT_FALSE(parse_command_line({"a.tif", "b.tif", "-w"}).value_missing);
}

// Every numeric option reads its value whole; a value that is no number, or one its type
// cannot hold, is refused by name and ends the reading.
TEST(CommandLine, NumbersAreReadWholeOrRefused)
{
    const char* const integer_options[] = {"-xoff", "-yoff", "-MinSize", "-MaxComp", "-HiPassLevel", "-TSmooth",
                                           "-HorWrap", "-WrapMode"};
    const char* const number_options[] = {"-DER", "-DEC"};
    // "12abc" begins with a valid number, so it checks that the whole word is read. The empty and
    // blank values can get here because each argument is passed as its own list element.
    const char* const refused_by_all[] = {"abc", "12abc", "", " ", "nan", "inf", "-inf", "1e999", "0x"};
    // The first two lie one step outside the 32-bit range at either end; the others are numbers,
    // but not written as integers.
    const char* const refused_integers[] = {"2147483648", "-2147483649", "1.5", "1e3"};
    // Both are ordinary doubles but exceed the largest float, about 3.4e38.
    const char* const refused_numbers[] = {"1e39", "-3.5e38"};
    // The message joins option and value, as in "-xoff: 12abc". The count of one input shows that
    // b.tif was not read after the refusal.
    const auto refused = [](const char* option, const char* value) {
        SCOPED_TRACE(std::string(option) + " " + value);
        const command_line line = parse_command_line({"a.tif", option, value, "b.tif"});
        EXPECT_EQ(line.invalid_value, std::string(option) + ": " + value);
        EXPECT_EQ(line.inputs.size(), 1u);
    };
    for (const char* option : integer_options)
    {
        for (const char* value : refused_by_all)
            refused(option, value);
        for (const char* value : refused_integers)
            refused(option, value);
    }
    for (const char* option : number_options)
    {
        for (const char* value : refused_by_all)
            refused(option, value);
        for (const char* value : refused_numbers)
            refused(option, value);
    }

    // Both ends of the 32-bit range and a leading '+' are accepted. -MinSize -5, -DER 3 and
    // -WrapMode 3 come through unchanged, because parsing does not limit ranges; clamp_params and
    // check_wrap_mode do that afterwards.
    const command_line line = parse_command_line(words(
        "-xoff -2147483648 a.tif -yoff 2147483647 b.tif -MinSize -5 -DER 3 -DEC -1e-3 -MaxComp +7 -WrapMode 3"));
    EXPECT_EQ(line.invalid_value, "");
    ASSERT_EQ(line.inputs.size(), 2u);
    EXPECT_EQ(line.inputs[0].x, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(line.inputs[1].y, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(line.params.min_size, -5);
    EXPECT_EQ(line.params.der, 3.0f);
    EXPECT_EQ(line.params.dec, -1e-3f);
    EXPECT_EQ(line.params.max_comp, 7);
    EXPECT_EQ(line.wrap.wrap_mode, 3);
}

TEST(CommandLine, ClampsAndWrapMode)
{
    blend_params params;
    params.der = 3;
    params.dec = -1;
    params.max_comp = 0;
    params.hi_pass_level = -2;
    params.min_size = -5;
    params.t_smooth = std::numeric_limits<std::int32_t>::min();
    // Each value moves to the nearest end of its range: der 3 to 1, dec -1 to 0, max_comp 0 to 1,
    // and the negative integers to 0.
    clamp_params(params);
    EXPECT_EQ(params.der, 1.0f);
    EXPECT_EQ(params.dec, 0.0f);
    EXPECT_EQ(params.max_comp, 1);
    EXPECT_EQ(params.hi_pass_level, 0);
    EXPECT_EQ(params.min_size, 0);
    EXPECT_EQ(params.t_smooth, 0);
    // NaN compares false with both bounds, so a clamp written as two plain comparisons would let
    // it through; it has to become 0.
    params.dec = std::numeric_limits<float>::quiet_NaN();
    params.der = std::numeric_limits<float>::quiet_NaN();
    clamp_params(params);
    EXPECT_EQ(params.dec, 0.0f);
    EXPECT_EQ(params.der, 0.0f);

    // Modes 3 and -1 are reported as invalid and reset to 0, while 0 and 2 stay. hor_wrap must
    // survive in either case.
    for (const auto& [mode, invalid, kept] : {std::tuple{3, true, 0}, std::tuple{-1, true, 0}, std::tuple{2, false, 2},
                                               std::tuple{0, false, 0}})
    {
        wrap_params wrap;
        wrap.wrap_mode = mode;
        wrap.hor_wrap = 77;
        EXPECT_EQ(check_wrap_mode(wrap), invalid);
        EXPECT_EQ(wrap.wrap_mode, kept);
        EXPECT_EQ(wrap.hor_wrap, 77);
    }
}
}
