// The options file: escapes, key paths, the written layout and the reading of damaged files.
#include "CodePoints.h"
#include "FileTestSupport.h"
#include "ThrownMessage.h"
#include "TbqConfigFile.h"
#include "Tvk64BitFileStream.h"

#include <gtest/gtest.h>

namespace
{
// Checks how option values become XML text and come back. Values sit in a map whose keys are
// slash-separated paths; writing turns the path pieces into nested Group elements with an Option
// at the end, and reading joins them again. Characters that XML cannot carry are escaped on the
// way out and restored on the way in. A damaged file makes the reader throw, but only after it has
// filled the map with what it could read, so the damage tests look at both the message and the
// map.
struct EscapeCase
{
    const char* name;
    wxString plain;
    wxString escaped;
};

// The escape is U+A000 followed by a second character. A control character c becomes U+A001 + c,
// so a line feed (0x0A) gives U+A00B and 0x1F gives U+A020. U+FFFE and U+FFFF take the next two,
// U+A021 and U+A022, and U+A000 itself is doubled. Markup characters pass unchanged here, because
// quoting them is left to the XML writer.
std::vector<EscapeCase> EscapeCases()
{
    return {
        {"unchanged", U("中文 <&>\"' ok"), U("中文 <&>\"' ok")},
        {"line_feed", "a\nb", FromCodePoints({'a', 0xA000, 0xA00B, 'b'})},
        {"nul_and_unit_separator", FromCodePoints({0, 0x1F}), FromCodePoints({0xA000, 0xA001, 0xA000, 0xA020})},
        {"tab_and_carriage_return", "\t\r", FromCodePoints({0xA000, 0xA00A, 0xA000, 0xA00E})},
        {"non_characters", FromCodePoints({0xFFFE, 0xFFFF}), FromCodePoints({0xA000, 0xA021, 0xA000, 0xA022})},
        {"escape_itself", FromCodePoints({0xA000}), FromCodePoints({0xA000, 0xA000})},
        {"space_and_replacement_stay", FromCodePoints({0x20, 0xFFFD, 0x1F600}),
         FromCodePoints({0x20, 0xFFFD, 0x1F600})},
    };
}

class ConfigEscapeTest : public testing::TestWithParam<EscapeCase>
{
};

TEST_P(ConfigEscapeTest, EscapesAndReadsBack)
{
    EXPECT_EQ(EscapeConfigText(GetParam().plain), GetParam().escaped);
    EXPECT_EQ(UnescapeConfigText(GetParam().escaped), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(ConfigFile, ConfigEscapeTest, testing::ValuesIn(EscapeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigFile, UnknownEscapesAndATrailingEscapeAreDropped)
{
    // An unknown escape takes the character after it along: 'b' goes and 'c' stays. U+A023 is the
    // first value past the last known escape.
    EXPECT_EQ(UnescapeConfigText(FromCodePoints({'a', 0xA000, 'b', 'c'})), "ac");
    EXPECT_EQ(UnescapeConfigText(FromCodePoints({'a', 0xA000, 0xA023})), "a");
    EXPECT_EQ(UnescapeConfigText(FromCodePoints({'a', 0xA000})), "a");
}

TEST(ConfigFile, KeyPathsAreTheNonEmptyPieces)
{
    EXPECT_EQ(SplitKeyPath("/FormPos//Main/"), (std::vector<wxString>{"FormPos", "Main"}));
    EXPECT_EQ(SplitKeyPath("a"), (std::vector<wxString>{"a"}));
    EXPECT_TRUE(SplitKeyPath("//").empty());
}

std::string Written(const TbqConfigValues& values)
{
    TemporaryFolder folder;
    // The stream is handed over and destroyed by the end of this statement, so the bytes read next
    // are complete.
    WriteConfigFile(std::make_unique<Tvk64BitFileStream>(folder.Path("c.xml"), 4), values);
    return ReadBytes(folder.Native("c.xml"));
}

TEST(ConfigFile, OptionsBeforeGroupsInKeyOrder)
{
    TbqConfigValues values;
    values["b/y"] = TbqVariant(true);
    values["top"] = TbqVariant(0.5);
    values["b/x"] = TbqVariant(3);
    values["a/deep/z"] = TbqVariant("t\n");
    values["//b//y"] = TbqVariant(false);  // the same option as "b/y"; the first in key order wins
    // A path made of slashes alone has no pieces, hence no name to write, and the option is left
    // out of the file.
    values["///"] = TbqVariant("no name");
    // "top" comes first although "a" and "b" sort before it, because a group's own options precede
    // its subgroups. The bytes EA 80 80 and EA 80 8B are U+A000 and U+A00B in UTF-8, the escaped
    // line feed of "t\n".
    EXPECT_EQ(Written(values), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<Config>\n"
                               "  <Option Name=\"top\" 类型=\"Double\" Value=\"0.5\" />\n"
                               "  <Group Name=\"a\">\n"
                               "    <Group Name=\"deep\">\n"
                               "      <Option Name=\"z\" 类型=\"String\" Value=\"t\xEA\x80\x80\xEA\x80\x8B\" />\n"
                               "    </Group>\n"
                               "  </Group>\n"
                               "  <Group Name=\"b\">\n"
                               "    <Option Name=\"x\" 类型=\"Int\" Value=\"3\" />\n"
                               "    <Option Name=\"y\" 类型=\"Bool\" Value=\"0\" />\n"
                               "  </Group>\n"
                               "</Config>\n");
}

TbqConfigValues EveryEscapeClass()
{
    TbqConfigValues values;
    values["control"] = TbqVariant(FromCodePoints({1, 9, 10, 13, 31, 'x'}));
    values["escape"] = TbqVariant(FromCodePoints({0xA000, 0xA001}));
    values["non_characters"] = TbqVariant(FromCodePoints({0xFFFE, 0xFFFF}));
    values["markup"] = TbqVariant("<a href=\"x\">&amp;</a>'");
    values[U("中文/键")] = TbqVariant(U("全景 \xF0\x9F\x98\x80"));
    // Keys need the escapes as much as values do, since their pieces become Name attributes.
    values[FromCodePoints({'k', 1, 0xFFFF})] = TbqVariant(7);
    values["double"] = TbqVariant(-1.25e-300);
    values["int"] = TbqVariant(INT_MIN);
    values["bool"] = TbqVariant(true);
    return values;
}

void ExpectSameValues(const TbqConfigValues& read, const TbqConfigValues& written)
{
    // With equal sizes, finding each written key in the read map is enough to rule out extra ones.
    // A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(read.size(), written.size());
    for (const auto& [key, value] : written)
    {
        const auto found = read.find(key);
        ASSERT_NE(found, read.end()) << key.utf8_string();
        // The text alone would not tell the integer 7 from the string "7", so the kind is compared
        // as well.
        EXPECT_EQ(found->second.GetKind(), value.GetKind()) << key.utf8_string();
        EXPECT_EQ(found->second.ToString(), value.ToString()) << key.utf8_string();
    }
}

TEST(ConfigFile, EveryEscapeClassRoundTripsAndXmllintAcceptsIt)
{
    TemporaryFolder folder;
    const TbqConfigValues values = EveryEscapeClass();
    WriteConfigFile(std::make_unique<Tvk64BitFileStream>(folder.Path("c.xml"), 4), values);
    TbqConfigValues read;
    ReadConfigFile(folder.Path("c.xml"), read);
    ExpectSameValues(read, values);
    // Comes after the round trip, so a machine without xmllint still runs those checks before the
    // test is marked as skipped.
    if (!ToolExists("xmllint"))
        GTEST_SKIP() << "xmllint is missing (package libxml2-utils, scripts/install-deps.sh installs it)";
    EXPECT_EQ(RunTool({"xmllint", "--noout", folder.Native("c.xml")}), 0) << ReadBytes(folder.Native("c.xml"));
}

TEST(ConfigFile, MissingFileReadsAsEmpty)
{
    TemporaryFolder folder;
    TbqConfigValues values;
    // Reading has to replace what the map held; a missing file must not leave old entries behind.
    values["stale"] = TbqVariant(1);
    ReadConfigFile(folder.Path("none.xml"), values);
    EXPECT_TRUE(values.empty());
}

std::string Option(const char* name, const char* value)
{
    // Name and value go in as they are, so callers must pass text that needs no XML quoting.
    return std::string("<Option Name=\"") + name + "\" 类型=\"Int\" Value=\"" + value + "\"/>";
}

// Linear in the depth: the 5000-deep case would otherwise copy its text quadratically.
std::string Nested(int groups, const std::string& inner)
{
    const std::string open = "<Group Name=\"g\">";
    const std::string close = "</Group>";
    std::string text;
    text.reserve(groups * (open.size() + close.size()) + inner.size());
    for (int i = 0; i < groups; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < groups; ++i)
        text += close;
    return text;
}

// Damaged files: what is read before the damage, and after the enclosing group, stays.
struct DamagedCase
{
    const char* name;
    std::string content;
    std::vector<std::pair<const char*, int>> kept;
};

std::vector<DamagedCase> DamagedCases()
{
    // Damage ends the element that contains it. In option_without_kind that is group g: "lost"
    // goes, while "after", which follows the group, is read. In group_without_name and
    // unknown_kind_word the faulty element sits directly in Config, so nothing after it is read. A
    // document type is refused before any option is reached, and the 65th nested group is one too
    // many. The 5000 levels must end in the same exception, not in an exhausted stack.
    return {
        {"not_xml", "not xml at all", {}},
        {"root_not_config", "<Settings>" + Option("a", "1") + "</Settings>", {}},
        {"option_without_kind",
         "<Config>" + Option("before", "1") + "<Group Name=\"g\">" + Option("in", "2") +
             "<Option Name=\"broken\" Value=\"3\"/>" + Option("lost", "4") + "</Group>" + Option("after", "5") +
             "</Config>",
         {{"before", 1}, {"g/in", 2}, {"after", 5}}},
        {"group_without_name",
         "<Config>" + Option("a", "1") + "<Group>" + Option("b", "2") + "</Group>" + Option("c", "3") + "</Config>",
         {{"a", 1}}},
        {"unknown_kind_word", "<Config><Option Name=\"a\" 类型=\"Long\" Value=\"1\"/>" + Option("b", "2") + "</Config>",
         {}},
        {"document_type", "<?xml version=\"1.0\"?><!DOCTYPE Config [<!ENTITY e \"x\">]><Config>" + Option("a", "1") +
                              "</Config>",
         {}},
        {"groups_deeper_than_64", "<Config>" + Option("a", "1") + Nested(65, Option("deep", "2")) + "</Config>",
         {{"a", 1}}},
        {"elements_nested_without_bound", "<Config>" + Nested(5000, "") + "</Config>", {}},
    };
}

class ConfigDamagedTest : public testing::TestWithParam<DamagedCase>
{
};

TEST_P(ConfigDamagedTest, ThrowsAfterKeepingWhatItCouldRead)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("c.xml"), GetParam().content);
    TbqConfigValues values;
    EXPECT_EQ(MessageOf([&] { ReadConfigFile(folder.Path("c.xml"), values); }),
              "无效的配置文件: " + folder.Native("c.xml"));
    std::vector<std::pair<std::string, int>> kept;
    for (const auto& [key, value] : values)
        kept.emplace_back(key.utf8_string(), value.AsInt());
    std::vector<std::pair<std::string, int>> expected(GetParam().kept.begin(), GetParam().kept.end());
    // The map yields its keys in sorted order while the cases list them in file order: before,
    // g/in, after has to become after, before, g/in.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
}

INSTANTIATE_TEST_SUITE_P(ConfigFile, ConfigDamagedTest, testing::ValuesIn(DamagedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigFile, SixtyFourGroupsAreStillRead)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("c.xml"), "<Config>" + Nested(64, Option("deep", "2")) + "</Config>");
    TbqConfigValues values;
    ReadConfigFile(folder.Path("c.xml"), values);
    ASSERT_EQ(values.size(), 1u);
    // 64 group names plus the name of the option itself; one more group is the damaged case above.
    EXPECT_EQ(SplitKeyPath(values.begin()->first).size(), 65u);
}

TEST(ConfigFile, FileOverSixteenMebibytesIsDamaged)
{
    TemporaryFolder folder;
    std::string content = "<Config>" + Option("a", "1");
    // The padding alone is 16 MiB, so the tags push the file over the limit. Blanks are valid
    // content, which leaves the size as the only reason to refuse it. The empty map below shows
    // that not even "a", at the very start, is taken.
    content.append(16 * 1024 * 1024, ' ');
    content += "</Config>";
    WriteBytes(folder.Native("c.xml"), content);
    TbqConfigValues values;
    EXPECT_EQ(MessageOf([&] { ReadConfigFile(folder.Path("c.xml"), values); }),
              "无效的配置文件: " + folder.Native("c.xml"));
    EXPECT_TRUE(values.empty());
}

TEST(ConfigFile, LaterDuplicateReplacesEarlierAndOtherElementsAreSkipped)
{
    TbqConfigValues values;
    // Comments, unknown elements, plain text and CDATA are passed over without an error. The
    // <Group> inside the CDATA section is text, so it opens no group and needs no closing tag.
    ParseConfigBytes("<Config><!-- note --><Other x=\"1\"/>" + Option("a", "1") + "text" + Option("a", "2") +
                         "<![CDATA[<Group>]]></Config>",
                     "c.xml", values);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values["a"].AsInt(), 2);
}

// A number option whose value is no number would reach every control bound to it: the option
// is left out, so its default holds, the options around it are read, and the message names the
// line.
TEST(ConfigFile, ANumberThatIsNoNumberIsLeftOutAndNamed)
{
    for (const char* word : {"nan", "-inf", "Infinity"})
    {
        TemporaryFolder folder;
        WriteBytes(folder.Native("c.xml"), std::string("<Config>\n") + Option("a", "1") + "\n<Group Name=\"g\">\n" +
                                               "<Option Name=\"d\" 类型=\"Double\" Value=\"" + word + "\"/>\n" +
                                               Option("b", "2") + "\n</Group>\n" + Option("c", "3") + "\n</Config>\n");
        TbqConfigValues values;
        EXPECT_EQ(MessageOf([&] { ReadConfigFile(folder.Path("c.xml"), values); }),
                  folder.Native("c.xml") + "，第 4 行: " + word + " 是不正确的浮点值");
        std::vector<std::pair<std::string, int>> kept;
        for (const auto& [key, value] : values)
            kept.emplace_back(key.utf8_string(), value.AsInt());
        // Key order again: "g/b" sorts after "c", although it stands before it in the file.
        EXPECT_EQ(kept, (std::vector<std::pair<std::string, int>>{{"a", 1}, {"c", 3}, {"g/b", 2}})) << word;
    }
}
}
