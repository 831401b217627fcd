// Viewer templates: only conversions that fit the fixed arguments are formatted, and results
// are never cut; templates beside a copy of the program that break the rule end the run.
#include "TemplateFormatter.h"
#include "TestPaths.h"
#include "WeftmakerTestSupport.h"

namespace
{
using namespace weftest;

struct TemplateCase
{
    const char* text;
    std::optional<std::string> expected;
};

TEST(TemplateFormatter, ConversionsMustFitTheArguments)
{
    const std::vector<weft::TemplateArgument> arguments{1.5, std::string("pano.JPG"), -0.25};
    const TemplateCase cases[] = {
        {"fov %g file %s v %.3f", std::string("fov 1.5 file pano.JPG v -0.250")},
        {"%e|%-10s|%+a", std::string("1.500000e+00|pano.JPG  |-0x1p-2")},
        {"100%% %g", std::string("100% 1.5")},
        {"only %g", std::string("only 1.5")},
        {"%n", std::nullopt},
        {"%d", std::nullopt},
        {"%g %g", std::nullopt},
        {"%1$s", std::nullopt},
        {"%*g", std::nullopt},
        {"%lf", std::nullopt},
        {"%g %s %g %g", std::nullopt},
        {"trailing %", std::nullopt},
        // A width the C library cannot format would silently drop the conversion.
        {"fov %2147483648g", std::nullopt},
        // Nor may a template make it allocate without bound.
        {"fov %2000000a", std::nullopt},
    };
    for (const TemplateCase& c : cases)
        EXPECT_EQ(weft::FormatTemplate(c.text, arguments), c.expected) << c.text;
    // A NUL inside a conversion would end it early for the C library.
    for (const std::string& withNul : {std::string("%1\0g", 4), std::string("%\0", 2), std::string("%1\0\0F%1*", 8)})
        EXPECT_EQ(weft::FormatTemplate(withNul, arguments), std::nullopt);
    EXPECT_EQ(weft::FormatTemplate(std::string("a\0b %g", 6), arguments), std::string("a\0b 1.5", 7));
    const std::string wide = *weft::FormatTemplate("%600s|", {std::string("x")});
    EXPECT_EQ(wide.size(), 601u);
}

TEST(TemplateFormatter, BrokenTemplatesEndTheRunWithTheirName)
{
    for (const char* broken : {"%n", "%d", "%g %g %g %g %g %g %g %g %g", "%1$s"})
    {
        Folder folder;
        const std::string program = folder / "weftmaker";
        std::filesystem::copy_file(WEFTMAKER_PROGRAM, program);
        std::filesystem::create_directory(folder / "Templates");
        WriteFile(folder / "Templates/LP_ivr", broken);
        const std::string script = WriteRowAScript(folder, 600, 300, "IVR");
        const oracle::Outcome outcome = oracle::Execute(
            {"sh", "-c", "\"$0\" -q -o \"$1\" \"$2\" 2>&1", program, folder / "pano", script});
        EXPECT_EQ(outcome.exitCode, 1) << broken;
        EXPECT_NE(outcome.output.find("Could not load template file LP_ivr"), std::string::npos) << outcome.output;
        EXPECT_FALSE(std::filesystem::exists(folder / "pano.IVR")) << broken;
        EXPECT_TRUE(folder.Leftovers().empty());
    }
}
}
