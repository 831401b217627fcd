// The pixel format: sizes, alpha, comparison, named constants and its assertions.
#include "TvkPixelFormat.h"

#include <gtest/gtest.h>

namespace
{
// Bytes per pixel are channels times bytes per sample, so three 16-bit channels take 3 * 2 = 6.
// Two and four channels count as having alpha.
TEST(PixelFormat, SizesAndAlphaFollowChannelsAndType)
{
    const struct
    {
        TvkPixelFormat format;
        bool hasAlpha;
        int bytesPerSample;
        int bytesPerPixel;
    } cases[] = {
        {{1, vkpf8BitInt}, false, 1, 1},    {{2, vkpf8BitInt}, true, 1, 2},     {{3, vkpf8BitInt}, false, 1, 3},
        {{4, vkpf8BitInt}, true, 1, 4},     {{1, vkpf16BitInt}, false, 2, 2},   {{2, vkpf16BitInt}, true, 2, 4},
        {{3, vkpf16BitInt}, false, 2, 6},   {{4, vkpf16BitInt}, true, 2, 8},    {{1, vkpf32BitFloat}, false, 4, 4},
        {{2, vkpf32BitFloat}, true, 4, 8},  {{3, vkpf32BitFloat}, false, 4, 12}, {{4, vkpf32BitFloat}, true, 4, 16},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.format.HasAlpha(), c.hasAlpha) << c.format.NumChannels() << "/" << c.format.DataType();
        EXPECT_EQ(c.format.BytesPerSample(), c.bytesPerSample) << c.format.NumChannels() << "/" << c.format.DataType();
        EXPECT_EQ(c.format.BytesPerPixel(), c.bytesPerPixel) << c.format.NumChannels() << "/" << c.format.DataType();
        EXPECT_TRUE(c.format.IsValid());
    }
}

// The unequal formats differ from rgb8 in one field each, so a comparison that ignored either
// field would fail here.
TEST(PixelFormat, ComparesBothFields)
{
    const TvkPixelFormat rgb8{3, vkpf8BitInt};
    EXPECT_TRUE(rgb8 == TvkPixelFormat(3, vkpf8BitInt));
    EXPECT_FALSE(rgb8 != TvkPixelFormat(3, vkpf8BitInt));
    EXPECT_NE(rgb8, TvkPixelFormat(4, vkpf8BitInt));
    EXPECT_NE(rgb8, TvkPixelFormat(3, vkpf16BitInt));
}

TEST(PixelFormat, NamedConstants)
{
    EXPECT_EQ(pfFloat, TvkPixelFormat(1, vkpf32BitFloat));
    EXPECT_EQ(pf24bit, TvkPixelFormat(3, vkpf8BitInt));
    EXPECT_EQ(pf32bit, TvkPixelFormat(4, vkpf8BitInt));
}

// Takes a plain function pointer, so the lambdas passed in cannot capture. Only the end of the
// message is compared, which leaves the text before the expression free to change. An exception of
// another type is not caught and fails the calling test.
void ExpectAssertion(void (*action)(), const char* expression)
{
    try
    {
        action();
        ADD_FAILURE() << "no assertion for " << expression;
    }
    catch (const TvkException& e)
    {
        EXPECT_TRUE(e.GetMessage().EndsWith(expression)) << e.GetMessage();
    }
}

TEST(PixelFormat, UnknownTypeAndNonPositiveChannelCountFailAssertions)
{
    ExpectAssertion([] { (void)TvkPixelFormat(3, vkpfUnknown).DataType(); }, "m_Value != vkpfUnknown");
    // The pixel size depends on the sample size, so it fails with the same expression as DataType.
    ExpectAssertion([] { (void)TvkPixelFormat(3, vkpfUnknown).BytesPerPixel(); }, "m_Value != vkpfUnknown");
    // The lambda changes a copy, because pf24bit is shared by the other tests.
    ExpectAssertion([] { TvkPixelFormat format = pf24bit; format.SetNumChannels(0); }, "v > 0");
    ExpectAssertion([] { TvkPixelFormat format = pf24bit; format.SetNumChannels(-2); }, "v > 0");

    TvkPixelFormat format = pf24bit;
    format.SetNumChannels(4);
    format.SetDataType(vkpf16BitInt);
    EXPECT_EQ(format, TvkPixelFormat(4, vkpf16BitInt));
    // Five channels can be constructed without an assertion; it is IsValid that reports them.
    EXPECT_FALSE(TvkPixelFormat(5, vkpf8BitInt).IsValid());
    EXPECT_FALSE(TvkPixelFormat().IsValid());
}
}
