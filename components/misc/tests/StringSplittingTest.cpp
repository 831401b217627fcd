// Trimming, splitting, replacing and reading lines and arguments.
#include "TbqStringSplitting.h"

#include <gtest/gtest.h>

namespace
{
using Pieces = std::vector<wxString>;

// Pins the edge cases of the text helpers with literal inputs: empty pieces, mixed line ends and
// stray quotes. The vector is cleared before each reuse, so an expectation holds whether a
// splitter appends or replaces. SplitAtFirst and ExtractFirstArgument consume the caller's string,
// while ReadLine advances a position, so those tests check what is left as well as what is
// returned.
TEST(StringSplitting, CommaLists)
{
    Pieces pieces;
    SplitCommaList("a,,b,", pieces, false);
    EXPECT_EQ(pieces, (Pieces{"a", "", "b"}));
    pieces.clear();
    SplitCommaList("", pieces, false);
    EXPECT_TRUE(pieces.empty());
    SplitCommaList(",x , y", pieces, true);
    EXPECT_EQ(pieces, (Pieces{"", "x", "y"}));
}

TEST(StringSplitting, SplitStringKeepsOrSkipsEmptyPieces)
{
    Pieces pieces;
    // Unlike SplitCommaList, a trailing separator yields a last empty piece here, and empty text
    // yields one empty piece rather than none.
    SplitString("a,,b,", ',', pieces, false);
    EXPECT_EQ(pieces, (Pieces{"a", "", "b", ""}));
    pieces.clear();
    SplitString("a,,b,", ',', pieces, true);
    EXPECT_EQ(pieces, (Pieces{"a", "b"}));
    pieces.clear();
    SplitString("", ',', pieces, false);
    EXPECT_EQ(pieces, (Pieces{""}));
}

TEST(StringSplitting, TrimAndReplace)
{
    EXPECT_EQ(TrimString(" \t\r\n\v\fa b \n"), "a b");
    EXPECT_EQ(TrimString(wxString::FromUTF8("\u00A0x")), wxString::FromUTF8("\u00A0x"));
    EXPECT_EQ(ReplaceChar("a\\b\\c", '\\', '/'), "a/b/c");
    // One pass from the left: "aa" becomes "a" and the third "a" is copied. Scanning the result
    // again would give "a".
    EXPECT_EQ(ReplaceAll("aaa", "aa", "a"), "aa");
    EXPECT_EQ(ReplaceAll("x.y.z", ".", ".."), "x..y..z");
}

TEST(StringSplitting, SplitAtFirstLine)
{
    wxString text = "one\r\ntwo\nthree";
    EXPECT_EQ(SplitAtFirst(text), "one");
    EXPECT_EQ(text, "two\nthree");
    text = "a\rb";
    // A lone \r is no line end; it is dropped from the line.
    EXPECT_EQ(SplitAtFirst(text), "ab");
    EXPECT_TRUE(text.empty());
}

TEST(StringSplitting, ReadLineWalksTheText)
{
    const wxString text = "one\r\n\ntwo\r\r";
    size_t position = 0;
    EXPECT_EQ(ReadLine(text, position), "one");
    EXPECT_EQ(position, 5u);
    EXPECT_EQ(ReadLine(text, position), "");
    // Both trailing \r are dropped and the position goes to the end. An empty result alone does
    // not mean the end, since the blank line gave one too; compare the position.
    EXPECT_EQ(ReadLine(text, position), "two");
    EXPECT_EQ(position, text.length());
    EXPECT_EQ(ReadLine(text, position), "");
    EXPECT_EQ(position, text.length());
}

TEST(StringSplitting, Arguments)
{
    wxString line = "  \"C:/my pics/a.jpg\"  -x";
    wxString argument;
    ExtractFirstArgument(line, argument);
    EXPECT_EQ(argument, "C:/my pics/a.jpg");
    EXPECT_EQ(line, "  -x");
    ExtractFirstArgument(line, argument);
    EXPECT_EQ(argument, "-x");
    EXPECT_TRUE(line.empty());

    Pieces arguments;
    // A quote inside a word is an ordinary character; one that opens an argument and is not closed
    // takes the rest.
    SplitArguments("a\"b c \"unterminated x", arguments);
    EXPECT_EQ(arguments, (Pieces{"a\"b", "c", "unterminated x"}));
    arguments.clear();
    SplitArguments("   ", arguments);
    EXPECT_EQ(arguments, (Pieces{""}));
}

TEST(StringSplitting, QuotedArgumentsComeBackWhole)
{
    struct Case
    {
        const char* text;
        const char* quoted;
        const char* splitBack;
    };
    const Case cases[] = {
        {"/a b/c.orp", "\"/a b/c.orp\"", "/a b/c.orp"},
        {"", "\"\"", ""},
        {"say \"hi\"", "\"say hi\"", "say hi"},
        {"\"", "\"\"", ""},
        {" \u5168\u666f ", "\" \u5168\u666f \"", " \u5168\u666f "},
    };
    for (const Case& c : cases)
    {
        const wxString text = wxString::FromUTF8(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QuoteCommandLineArgument(text), wxString::FromUTF8(c.quoted));
        Pieces arguments;
        // Quoting drops inner quotes, so the trip back can lose them, but it yields exactly one
        // argument, even for empty text.
        SplitArguments("-x " + QuoteCommandLineArgument(text), arguments);
        EXPECT_EQ(arguments, (Pieces{"-x", wxString::FromUTF8(c.splitBack)}));
    }
}
}
