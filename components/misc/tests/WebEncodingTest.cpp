// URL, query-string and HTML encoding.
#include "TbqWebEncoding.h"

#include <gtest/gtest.h>

namespace
{
TEST(WebEncoding, UrlEncodeAndDecode)
{
    const std::string bytes = "a b&c!$'()*-._~";
    // A blank becomes a plus sign, and the tilde is escaped although the other marks around it
    // pass unchanged.
    EXPECT_EQ(UrlEncode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "a+b%26c!$'()*-._%7E");
    // The length is passed separately, so a zero byte is encoded and does not end the input.
    const std::uint8_t zero[] = {0, 0xFF};
    EXPECT_EQ(UrlEncode(zero, 2), "%00%FF");
    EXPECT_EQ(UrlDecode("a+b%26c"), "a b&c");
    // An escape that is cut short or not hexadecimal stays in the text as it is.
    EXPECT_EQ(UrlDecode("50%"), "50%");
    EXPECT_EQ(UrlDecode("%4"), "%4");
    EXPECT_EQ(UrlDecode("%zz%4a"), "%zzJ");
}

TEST(WebEncoding, UrlEncodeStringByUtf8AndSkipsUnencodable)
{
    EXPECT_EQ(UrlEncodeString(wxString::FromUTF8("全 x"), wxConvUTF8), "%E5%85%A8+x");
    wxCSConv latin1("ISO-8859-1");
    // The Chinese letter has no Latin-1 code and is left out, while the accented one is the single
    // byte E9.
    EXPECT_EQ(UrlEncodeString(wxString::FromUTF8("a全é"), latin1), "a%E9");
    // Two escapes of one UTF-8 letter decode to two code units.
    EXPECT_EQ(UrlDecode("%C3%A9").length(), 2u);
}

TEST(WebEncoding, HtmlEscape)
{
    EXPECT_EQ(HtmlEscape("a<b\n"), "a&lt;b<br>");
    EXPECT_EQ(HtmlEscape("\t\"&>"), "&#9;&quot;&amp;&gt;");
}

TEST(WebEncoding, ParseQueryString)
{
    // The old entry must vanish, since parsing replaces the map. For a repeated key the last value
    // wins.
    std::map<wxString, wxString> values{{"old", "x"}};
    ParseQueryString("a=1&b=x%20y&a=2", values);
    EXPECT_EQ(values, (std::map<wxString, wxString>{{"a", "2"}, {"b", "x y"}}));
    ParseQueryString("k&&v=1,2&", values);
    EXPECT_EQ(values, (std::map<wxString, wxString>{{"k", ""}, {"", ""}, {"v", "1,2"}}));
    ParseQueryString("", values);
    EXPECT_TRUE(values.empty());
}
}
