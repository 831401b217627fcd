// Messages of failures, cancellation, assertions and system errors.
#include "ThrownMessage.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace
{
// Checks the exact text that failures carry. Most cases sit in a table of small functions, each of
// which produces one message that is compared as UTF-8 with the expected bytes. The remaining
// tests cover what a table cannot show well: copying an exception, independence from the caller's
// string, and the file name and expression that the assertion macro records.
wxString U(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

struct MessageCase
{
    const char* name;
    // A plain function pointer, so the lambdas may not capture anything. It is called inside the
    // test, which means errno is set and exceptions are thrown there and not while the table is
    // initialized.
    wxString (*message)();
    const char* expected;
};

// System errors end in the code as upper-case hexadecimal: 13 becomes 0xD. Code 1450 has no
// description here, so only 0x5AA remains. An assertion with additional text uses a different
// wording from one without it. A message with an embedded NUL ends at that NUL.
const MessageCase kMessages[] = {
    {"assertion", [] { return ThrownMessage([] { ThrowAssertionFailure("m_InTag", "components/misc/TvkXMLWriter.cpp", 97); }); },
     "声明失败: components/misc/TvkXMLWriter.cpp，行 97:\nm_InTag"},
    {"assertion_text",
     [] { return ThrownMessage([] { ThrowAssertionFailureText("IsAbsolute(base)", "a.cpp", 12, "rel/path"); }); },
     "Assertion failed: a.cpp, line 12:\nIsAbsolute(base)\nrel/path"},
    {"missing_file_error", [] { errno = 2; return GetLastErrorText(); }, "No such file or directory 0x2"},
    {"unknown_code", [] { errno = 1450; return GetLastErrorText(); }, "0x5AA"},
    {"last_error_prefix", [] { return ThrownMessage([] { errno = 13; ThrowLastError(U("SHGetFolderPath 失败")); }); },
     "SHGetFolderPath 失败: Permission denied 0xD"},
    {"abort", [] { return ThrownMessage([] { throw TvkAbort(); }); }, "中止"},
    {"inner_nul_cuts", [] { return TvkException(wxString("ab\0cd", 5)).GetMessage(); }, "ab"},
};

class MessageTest : public testing::TestWithParam<MessageCase>
{
};

TEST_P(MessageTest, IsExact)
{
    EXPECT_EQ(GetParam().message().utf8_string(), std::string(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Errors, MessageTest, testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Errors, AbortIsCaughtAsExceptionWithItsText)
{
    EXPECT_FALSE(ThrownMessage([] { throw TvkAbort(); }).empty());
}

// Catching by value and throwing the copy makes new exception objects, and the text has to survive
// each of them.
TEST(Errors, RethrownCopyKeepsMessage)
{
    const wxString message = ThrownMessage([] {
        try
        {
            throw TvkException(U("未能创建文件夹: /x"));
        }
        catch (TvkException copy)
        {
            throw copy;
        }
    });
    EXPECT_EQ(message, U("未能创建文件夹: /x"));
}

TEST(Errors, MessageDoesNotShareTheThrowersBuffer)
{
    wxString text = "original";
    const TvkException exception(text);
    text[0] = 'X';
    EXPECT_EQ(exception.GetMessage(), "original");
}

// The line number is left out of the comparison, so code above can move without breaking the test.
TEST(Errors, AssertMacroNamesRepositoryRelativeFile)
{
    const wxString message = ThrownMessage([] { TVK_ASSERT(1 + 1 == 3); });
    EXPECT_TRUE(message.StartsWith(U("声明失败: components/misc/tests/ErrorsTest.cpp，行 "))) << message;
    EXPECT_TRUE(message.EndsWith(":\n1 + 1 == 3")) << message;
}
}
