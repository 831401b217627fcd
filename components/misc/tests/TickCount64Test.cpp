// The 64-bit tick count across a wrap of the 32-bit counter.
#include "TickCount64.h"

#include <gtest/gtest.h>

namespace
{
std::uint32_t g_Reading;

TEST(TickCount64, CountsWrapOfSystemCounter)
{
    SetTickSource([] { return g_Reading; });
    g_Reading = 0xFFFFFFF0u;
    const std::uint64_t before = TickCount64();
    g_Reading = 5;
    const std::uint64_t after = TickCount64();
    SetTickSource(nullptr);
    EXPECT_EQ(before & 0xFFFFFFFFu, 0xFFFFFFF0u);
    EXPECT_EQ(after - (before & ~std::uint64_t{0xFFFFFFFF}), (std::uint64_t{1} << 32) + 5);
}
}
