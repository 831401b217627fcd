// The thread-safe string's own copies and comparisons.
#include "TbqThreadSafeString.h"
#include "SelfAssignment.h"

#include <gtest/gtest.h>

namespace
{
TEST(ThreadSafeString, EmptyTextHasNoBuffer)
{
    // Braces are used because parentheses here would declare a function.
    TbqThreadSafeString text{wxString()};
    EXPECT_TRUE(text.Get().empty());
    EXPECT_TRUE(text.Equals(""));
    EXPECT_FALSE(text.Equals("x"));
}

TEST(ThreadSafeString, CopiesAreIndependent)
{
    TbqThreadSafeString a(wxString::FromUTF8("全景 one"));
    TbqThreadSafeString b;
    b = a;
    // If both objects shared one buffer, this change would show up in b as well.
    a.SetChars(L"two");
    EXPECT_EQ(b.Get(), wxString::FromUTF8("全景 one"));
    EXPECT_EQ(a.Get(), "two");
    // An assignment that released its own buffer before copying would lose the text here.
    AssignToItself(b);
    EXPECT_TRUE(b.Equals(wxString::FromUTF8("全景 one")));
}

TEST(ThreadSafeString, EqualsComparesEveryUnit)
{
    TbqThreadSafeString text("abcd");
    EXPECT_TRUE(text.Equals("abcd"));
    EXPECT_FALSE(text.Equals("abce"));
    EXPECT_FALSE(text.Equals("abc"));
}
}
