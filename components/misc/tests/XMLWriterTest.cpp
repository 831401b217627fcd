// The XML writer: layout, escaping, buffering, misuse and abandonment.
#include "CodePoints.h"
#include "ThrownMessage.h"
#include "StringSink.h"
#include "FileTestSupport.h"
#include "TvkXMLWriter.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string WriteOneAttribute(const wxString& value)
{
    // The folder is declared first so that it outlives the writer, which has its file open inside
    // it.
    TemporaryFolder folder;
    TvkXMLWriter writer(folder.Path("a.xml"));
    writer.OpenTag("Config");
    writer.OpenTag("Option");
    writer.AddAttribute("Name", value);
    writer.CloseTag();
    writer.CloseTag();
    // The writer buffers its output, so the file is complete only after Close.
    writer.Close();
    return ReadBytes(folder.Native("a.xml"));
}

struct EscapeCase
{
    const char* name;
    wxString value;
    // The exact bytes expected in the file, in UTF-8.
    const char* written;
};

// Line breaks and tabs are written as numeric references because an XML parser turns raw ones in
// an attribute into blanks. The apostrophe stays, as the value stands in double quotes. Other
// characters are written as UTF-8: U+00E9 splits into the bits 00011 and 101001 and gives C3 A9.
// Half of a surrogate pair has no valid encoding and is dropped.
const EscapeCase kEscapes[] = {
    {"markup", "a<b", "a&lt;b"},
    {"entities", "\"&<>'", "&quot;&amp;&lt;&gt;'"},
    {"cr_lf", "\r\n", "&#13;&#10;"},
    {"tab_and_nul", FromCodePoints({9, 0, 31}), "&#9;&#0;&#31;"},
    {"two_and_three_bytes", FromCodePoints({0xE9, 0x20AC, 0xFFFD}), "\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD"},
    {"beyond_bmp", FromCodePoints({0x1F600}), "\xF0\x9F\x98\x80"},
    {"lone_surrogates_dropped", FromCodePoints({'x', 0xD83D, 'y', 0xDE00, 'z'}), "xyz"},
};

class XMLEscapeTest : public testing::TestWithParam<EscapeCase>
{
};

TEST_P(XMLEscapeTest, WritesFourLines)
{
    const std::string expected = std::string(kDeclaration) + "<Config>\n  <Option Name=\"" + GetParam().written +
                                 "\" />\n</Config>\n";
    EXPECT_EQ(WriteOneAttribute(GetParam().value), expected);
}

INSTANTIATE_TEST_SUITE_P(XMLWriter, XMLEscapeTest, testing::ValuesIn(kEscapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XMLWriter, NestsWithTwoBlanksPerLevel)
{
    // The sink writes into this string, so it is declared before the writer that owns the sink.
    std::string out;
    TvkXMLWriter writer(std::make_unique<StringSink>(out));
    // A start tag stays open until a child or the closing call follows: "a" and "b" get children
    // and a separate end tag, while "c" and "d" have none and close themselves.
    writer.OpenTag("a");
    writer.OpenTag("b");
    writer.OpenTag("c");
    writer.AddAttribute("k", "v");
    writer.CloseTag();
    writer.CloseTag();
    writer.OpenTag("d");
    writer.CloseTag();
    writer.CloseTag();
    EXPECT_EQ(out, "") << "nothing is written before the buffer passes 4000 bytes";
    writer.Close();
    EXPECT_EQ(out, std::string(kDeclaration) + "<a>\n  <b>\n    <c k=\"v\" />\n  </b>\n  <d />\n</a>\n");
}

TEST(XMLWriter, LargeOutputIsFlushedBeforeCloseAndEqualsOneWrite)
{
    std::string out;
    TvkXMLWriter writer(std::make_unique<StringSink>(out));
    std::string expected = std::string(kDeclaration) + "<Config>\n";
    writer.OpenTag("Config");
    for (int i = 0; i < 200; ++i)
    {
        writer.OpenTag("Option");
        writer.AddAttribute("Name", wxString::Format("key%03d", i));
        writer.CloseTag();
        expected += wxString::Format("  <Option Name=\"key%03d\" />\n", i).utf8_string();
    }
    writer.CloseTag();
    expected += "</Config>\n";
    // The 200 lines of 27 bytes make 5400, so the buffer passes 4000 once and the rest waits for
    // Close. The copy taken here must therefore hold more than 4000 bytes but not everything.
    const std::string beforeClose = out;
    EXPECT_GT(beforeClose.size(), 4000u);
    EXPECT_LT(beforeClose.size(), expected.size());
    writer.Close();
    EXPECT_EQ(out, expected);
}

TEST(XMLWriter, FileHoldsEverythingAfterClose)
{
    TemporaryFolder folder;
    std::string expected = std::string(kDeclaration) + "<Config>\n";
    {
        TvkXMLWriter writer(folder.Path("big.xml"));
        writer.OpenTag("Config");
        // The 500 groups come to about 23 kB, so the buffer is written out several times and the
        // file must join the pieces without a gap.
        for (int i = 0; i < 500; ++i)
        {
            writer.OpenTag("Group");
            writer.AddAttribute("Name", wxString::Format("%d", i));
            writer.OpenTag("Option");
            writer.CloseTag();
            writer.CloseTag();
            expected += wxString::Format("  <Group Name=\"%d\">\n    <Option />\n  </Group>\n", i).utf8_string();
        }
        writer.CloseTag();
        writer.Close();
    }
    expected += "</Config>\n";
    EXPECT_EQ(ReadBytes(folder.Native("big.xml")), expected);
}

struct MisuseCase
{
    const char* name;
    void (*misuse)(TvkXMLWriter&);
    // The source text of the failed condition, which ends the assertion message. Renaming a member
    // in the writer's assertions means changing it here too.
    const char* expression;
};

// The lambdas capture nothing, so they convert to plain function pointers. In
// attribute_after_child the child has already ended the start tag of "a". In finish_inside_tag "a"
// is both unfinished and still on the stack, so the row also fixes that Close checks m_InTag
// first.
const MisuseCase kMisuses[] = {
    {"attribute_outside_tag", [](TvkXMLWriter& w) { w.AddAttribute("a", "b"); }, "m_InTag"},
    {"attribute_after_child",
     [](TvkXMLWriter& w) {
         w.OpenTag("a");
         w.OpenTag("b");
         w.CloseTag();
         w.AddAttribute("x", "y");
     },
     "m_InTag"},
    {"close_without_element", [](TvkXMLWriter& w) { w.CloseTag(); }, "m_TagStack.size() != 0"},
    {"finish_inside_tag",
     [](TvkXMLWriter& w) {
         w.OpenTag("a");
         w.Close();
     },
     "!m_InTag"},
    {"finish_with_open_element",
     [](TvkXMLWriter& w) {
         w.OpenTag("a");
         w.OpenTag("b");
         w.CloseTag();
         w.Close();
     },
     "m_TagStack.size() == 0"},
};

class XMLMisuseTest : public testing::TestWithParam<MisuseCase>
{
};

TEST_P(XMLMisuseTest, FailsAnAssertionNamingTheWriter)
{
    std::string out;
    TvkXMLWriter writer(std::make_unique<StringSink>(out));
    const std::string message = MessageOf([&] { GetParam().misuse(writer); });
    // rfind from position 0 tests for a prefix. The text stops before the line number, which would
    // change with edits to the writer.
    EXPECT_EQ(message.rfind("声明失败: components/misc/TvkXMLWriter.cpp，行 ", 0), 0u) << message;
    const std::string tail = std::string(":\n") + GetParam().expression;
    // Without the minimum, a message shorter than the tail would make the unsigned difference
    // wrap, and substr would throw instead of the check failing with the message.
    EXPECT_EQ(message.substr(message.size() - std::min(message.size(), tail.size())), tail) << message;
}

INSTANTIATE_TEST_SUITE_P(XMLWriter, XMLMisuseTest, testing::ValuesIn(kMisuses),
                         [](const auto& info) { return std::string(info.param.name); });

// A stream that fails every write, as a full disk does.
class FailingStream : public Tvk64BitStream
{
public:
    int Write(const void*, int) override { throw TvkException("WriteFile: No space left on device\n0x1C"); }
};

TEST(XMLWriter, WriterAbandonedByStreamErrorUnwindsQuietly)
{
    const std::string message = MessageOf([] {
        // The writer lives inside the lambda, so it is destroyed while the exception is passing. A
        // second exception from its destructor would end the program.
        TvkXMLWriter writer(std::make_unique<FailingStream>());
        writer.OpenTag("Config");
        // Each level is indented two blanks further, so about 60 tags already pass 4000 bytes.
        for (int i = 0; i < 1000; ++i)
            writer.OpenTag("Group");  // the flush past 4000 bytes throws inside open tags
    });
    EXPECT_EQ(message, "WriteFile: No space left on device\n0x1C");
}

TEST(XMLWriter, OpenFailureIsTheStreams)
{
    TemporaryFolder folder;
    // The parent folder does not exist, so the file cannot be created, and the constructor itself
    // has to report it.
    const std::string path = folder.Native("missing/a.xml");
    EXPECT_EQ(MessageOf([&] { TvkXMLWriter writer(wxString::FromUTF8(path)); }),
              "未能写入文件: " + path + ": No such file or directory 0x2");
}

TEST(XMLWriter, XmllintAcceptsEveryEscapeClass)
{
    if (!ToolExists("xmllint"))
        GTEST_SKIP() << "xmllint is missing (package libxml2-utils, scripts/install-deps.sh installs it)";
    TemporaryFolder folder;
    {
        TvkXMLWriter writer(folder.Path("all.xml"));
        writer.OpenTag("Config");
        // Reusing the escape table means that a row added there is checked by xmllint as well.
        for (const EscapeCase& c : kEscapes)
        {
            if (c.value.find(wxUniChar(0)) != wxString::npos)
                continue;  // XML 1.0 has no character U+0000 or U+001F, escaped or not
            writer.OpenTag("Option");
            writer.AddAttribute("Name", wxString::FromUTF8(c.name));
            // The attribute name is not ASCII either, so names are checked as UTF-8 along with the
            // values.
            writer.AddAttribute(wxString::FromUTF8("类型"), c.value);
            writer.CloseTag();
        }
        writer.CloseTag();
        writer.Close();
    }
    // xmllint returns 0 for a well-formed file. The content goes into the message because the
    // temporary folder is gone after the test.
    EXPECT_EQ(RunTool({"xmllint", "--noout", folder.Native("all.xml")}), 0) << ReadBytes(folder.Native("all.xml"));
}
}
