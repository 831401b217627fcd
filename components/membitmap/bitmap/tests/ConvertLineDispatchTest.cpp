// ConvertLine's dispatch: format checks, empty runs, the two-stage route and its scratch, the route switch.
#include "LineConversionSupport.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <random>

// Array allocations of this test program are counted per thread, and one can be made to fail,
// to see what the scratch buffer allocates.
namespace
{
// Counts the calls of the replaced operator new[] below that are not made to fail. A test reads it
// before and after a conversion, so only the difference matters. Being thread-local, it is not
// disturbed by allocations on other threads.
thread_local long t_ArrayAllocations = 0;
// A one-shot request: the next array allocation on this thread throws and clears the flag again.
thread_local bool t_FailNextArrayAllocation = false;
}

// Replaces the global array form for the whole program. The storage of a std::vector comes from
// the plain operator new, so the test vectors neither raise the count nor use up the failure
// request.
void* operator new[](std::size_t size)
{
    if (t_FailNextArrayAllocation)
    {
        // Cleared before the throw so that exactly one allocation fails and the next one succeeds.
        t_FailNextArrayAllocation = false;
        throw std::bad_alloc();
    }
    ++t_ArrayAllocations;
    // malloc(0) may return null, which would look like exhausted memory, so an empty request asks
    // for one byte.
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

// The nothrow form must come from the same heap as the delete[] above.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        // Going through the throwing form keeps the counter and the failure request in force here
        // too; only the way of reporting failure changes, from an exception to null.
        return operator new[](size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

// The compiler may choose this sized form for a delete[] expression, so it has to release to the
// same heap as the others. free needs no size.
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace
{
using namespace linetest;

// The same start value gives the same bytes on every run, so a failure can be repeated. Each byte
// is the low eight bits of one generator draw.
std::vector<std::uint8_t> RandomBytes(std::size_t size, unsigned startValue)
{
    std::mt19937 generator(startValue);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

// Float samples uniform in 0..1, integer samples any value.
std::vector<std::uint8_t> RandomPixels(const TvkPixelFormat& format, int count, unsigned startValue)
{
    // Every bit pattern is a valid integer sample, so raw bytes will do. Raw bytes read as floats
    // would include NaN and huge values, so floats are drawn as numbers and packed instead.
    if (format.DataType() != vkpf32BitFloat)
        return RandomBytes(static_cast<std::size_t>(count) * format.BytesPerPixel(), startValue);
    std::mt19937 generator(startValue);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<double> samples(static_cast<std::size_t>(count) * format.NumChannels());
    for (double& sample : samples)
        sample = unit(generator);
    return Pack(format, samples);
}

TEST(ConvertLineDispatch, InvalidFormatsFailBeforeWriting)
{
    // Each entry has one fault: a channel count of 0, 5 or -1 with a valid type, or a bad type
    // with the valid count 3. The loop tries each as source and as destination.
    const TvkPixelFormat invalid[] = {{0, vkpf8BitInt}, {5, vkpf8BitInt}, {-1, vkpf16BitInt},
                                      {3, vkpfUnknown}, {3, static_cast<TvkPixelDataType>(3)}};
    std::vector<std::uint8_t> src(64, 7), dst(64, 0xCD);
    TvkByteBuffer scratch;
    for (const TvkPixelFormat& format : invalid)
    {
        EXPECT_THROW(ConvertLine(src.data(), dst.data(), format, kRGB8, 1, false, false, scratch), TvkException);
        EXPECT_THROW(ConvertLine(src.data(), dst.data(), kRGB8, format, 1, false, false, scratch), TvkException);
    }
    // A negative count is refused even with two valid formats, whereas a count of 0 is accepted
    // and does nothing.
    EXPECT_THROW(ConvertLine(src.data(), dst.data(), kRGB8, kRGB16, -1, false, false, scratch), TvkException);
    // All eleven calls above share dst, so this one comparison shows that none of them wrote
    // before throwing.
    EXPECT_EQ(dst, std::vector<std::uint8_t>(64, 0xCD));
}

TEST(ConvertLineDispatch, EmptyRunWritesNothingInAnyRoute)
{
    const auto formats = AllFormats();
    std::uint8_t src[16] = {}, dst[16];
    for (Route route : kRoutes)
    {
        RouteScope routeScope(route);
        for (const auto& srcFormat : formats)
            for (const auto& dstFormat : formats)
                for (int options = 0; options < 4; ++options)
                {
                    std::fill(std::begin(dst), std::end(dst), 0xCD);
                    // A new buffer for each call, so that a count of 0 afterwards proves this very
                    // call reserved nothing.
                    TvkByteBuffer scratch;
                    // Bit 0 of options asks to premultiply and bit 1 to unpremultiply, so 0 to 3
                    // covers neither, each alone and both.
                    ConvertLine(src, dst, srcFormat, dstFormat, 0, options & 1, options & 2, scratch);
                    EXPECT_EQ(std::count(std::begin(dst), std::end(dst), 0xCD), 16);
                    EXPECT_EQ(scratch.Count(), 0);
                }
    }
}

// A long run converts in chunks of 4000 pixels and must equal converting pixel by pixel.
TEST(ConvertLineDispatch, LongRunEqualsPixelByPixelForEveryPair)
{
    // One full chunk of 4000 and a last chunk of a single pixel, so the run crosses a chunk
    // boundary and ends in the shortest possible remainder.
    const int count = 4001;
    const auto formats = AllFormats();
    for (Route route : kRoutes)
    {
        RouteScope routeScope(route);
        for (const auto& srcFormat : formats)
            for (const auto& dstFormat : formats)
                for (int options = 0; options < 4; ++options)
                {
                    const bool premultiply = options & 1, unpremultiply = options & 2;
                    // The fixed start value gives the same source pixels for a given format in
                    // both routes and under every option set.
                    const auto src = RandomPixels(srcFormat, count, 17);
                    const auto whole = Convert(src, srcFormat, dstFormat, count, premultiply, unpremultiply);
                    std::vector<std::uint8_t> single(whole.size());
                    // One buffer serves all the single-pixel calls, so the comparison also fails
                    // if anything left in it by an earlier pixel leaks into a later one.
                    TvkByteBuffer scratch;
                    for (int i = 0; i < count; ++i)
                        ConvertLine(&src[i * srcFormat.BytesPerPixel()], &single[i * dstFormat.BytesPerPixel()],
                                    srcFormat, dstFormat, 1, premultiply, unpremultiply, scratch);
                    ASSERT_EQ(whole, single) << RouteName(route) << " " << FormatName(srcFormat) << " -> "
                                             << FormatName(dstFormat) << " options " << options;
                }
    }
}

TEST(ConvertLineDispatch, ScratchGrowsOnceToItsLimit)
{
    const int count = 1000000;
    const std::vector<std::uint8_t> src(static_cast<std::size_t>(count) * 3, 200);
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(count) * 6);
    for (Route route : kRoutes)
    {
        RouteScope routeScope(route);
        TvkByteBuffer scratch;
        ConvertLine(src.data(), dst.data(), kRGB8, kRGB16, 10, false, false, scratch);
        // Ten pixels take 160 bytes as four floats each, and the buffer has room for one pixel
        // more: 176 bytes.
        EXPECT_EQ(scratch.Count(), 11 * 16);

        ConvertLine(src.data(), dst.data(), kRGB8, kRGB16, count, false, false, scratch);
        // A million pixels do not need a million slots: the buffer stops at one chunk and the
        // spare pixel, 4001 * 16 = 64016 bytes.
        EXPECT_EQ(scratch.Count(), 64016);
        const std::uint8_t* grown = scratch.Data();

        // Read after the buffer has reached its limit. The same call again must then allocate no
        // array and keep both the address and the size.
        const long allocationsBefore = t_ArrayAllocations;
        ConvertLine(src.data(), dst.data(), kRGB8, kRGB16, count, false, false, scratch);
        EXPECT_EQ(t_ArrayAllocations, allocationsBefore) << RouteName(route);
        EXPECT_EQ(scratch.Data(), grown);
        EXPECT_EQ(scratch.Count(), 64016);
        // The first byte of the last pixel, at six bytes per pixel. 200 * 257 is 51400, whose low
        // byte is 200, so the run was converted to its very end.
        EXPECT_EQ(dst[6 * (count - 1)], 200 * 257 % 256);
    }
}

TEST(ConvertLineDispatch, FailingScratchAllocationLeavesDestinationUntouched)
{
    const std::vector<std::uint8_t> src(30, 9);
    std::vector<std::uint8_t> dst(60, 0xCD);
    TvkByteBuffer scratch;
    // Set only after the vectors and the empty buffer exist, so the first array allocation inside
    // ConvertLine is the one that fails.
    t_FailNextArrayAllocation = true;
    EXPECT_THROW(ConvertLine(src.data(), dst.data(), kRGB8, kRGB16, 10, false, false, scratch), std::bad_alloc);
    // If the call allocated no array, the request would still be pending and would hit some later
    // test.
    t_FailNextArrayAllocation = false;
    EXPECT_EQ(dst, std::vector<std::uint8_t>(60, 0xCD));
    EXPECT_EQ(scratch.Count(), 0);
    EXPECT_EQ(scratch.Data(), nullptr);
}

TEST(ConvertLineDispatch, SwitchingDisableSimdChangesTheRouteBetweenCalls)
{
    // The routes flatten this pixel differently (the plain one before clamping).
    const auto src = Pack(kRGBA32F, {2.0, 0.5, 0.25, 0.5});
    // Colour is clamped first: 2.0 becomes 1, times alpha 0.5 is 0.5, and 127.5 rounds to 128. The
    // others give 63.75 and 31.875, rounded to 64 and 32.
    const auto sse2 = Pack(kRGB8, {128, 64, 32});
    // Alpha is applied first: 2.0 * 0.5 is exactly 1, which gives 255. Colours already within 0..1
    // come out the same in both routes.
    const auto plain = Pack(kRGB8, {255, 64, 32});
    SetSSE2Disabled(false);
    EXPECT_EQ(Convert(src, kRGBA32F, kRGB8, 1, false, false), sse2);
    // The switch is flipped between calls in one process, so a route chosen once and remembered
    // would fail here.
    SetSSE2Disabled(true);
    EXPECT_EQ(Convert(src, kRGBA32F, kRGB8, 1, false, false), plain);
    SetSSE2Disabled(false);
    EXPECT_EQ(Convert(src, kRGBA32F, kRGB8, 1, false, false), sse2);

    // Without SSE2 the plain route runs whatever the option says.
    OverrideSSE2Present(false);
    EXPECT_EQ(Convert(src, kRGBA32F, kRGB8, 1, false, false), plain);
    // Undoes the override by detecting the processor again. The expectation after it therefore
    // needs a processor that has SSE2.
    DetectCpuFeatures();
    EXPECT_EQ(Convert(src, kRGBA32F, kRGB8, 1, false, false), sse2);
}

// The any-format members are the fallback of every dispatch: given a labelled format they
// must do what the labelled member does.
TEST(ConvertLineDispatch, AnyFormatMembersAgreeWithLabelledMembers)
{
    // 257 is 16 * 16 + 1, so a loop working in groups of 2, 4, 8 or 16 pixels is left with one
    // pixel to finish.
    const int count = 257;
    // The members are taken straight from both tables, so neither the dispatch in ConvertLine nor
    // the route switch plays a part.
    for (const TvkLineRouteTables* tables : {&PlainLineTables(), &Sse2LineTables()})
        for (int kind = 0; kind < kPixelKindCount - 1; ++kind)
            for (bool option : {false, true})
            {
                // The array is indexed by the numeric value of the kind, so its order has to
                // follow that of TvkPixelKind.
                const TvkPixelFormat format = kLabelledFormats[kind];
                const auto labelled = static_cast<TvkPixelKind>(kind);
                const auto pixels = RandomPixels(format, count, 5 + kind);
                const auto floats = RandomPixels(kRGBA32F, count, 50 + kind);

                // An expanded pixel is four floats, hence 16 bytes whatever the source format.
                std::vector<std::uint8_t> expanded(count * 16u), expandedByAny(count * 16u);
                tables->expand.Get(labelled, option, false, false)(pixels.data(), expanded.data(), format, count);
                tables->expand.Get(TvkPixelKind::Any, option, false, false)(pixels.data(), expandedByAny.data(),
                                                                            format, count);
                EXPECT_EQ(expanded, expandedByAny) << "expand " << FormatName(format) << " option " << option;

                std::vector<std::uint8_t> reduced(count * format.BytesPerPixel()), reducedByAny(reduced.size());
                tables->reduce.Get(labelled, option, false, false)(floats.data(), reduced.data(), format, count);
                tables->reduce.Get(TvkPixelKind::Any, option, false, false)(floats.data(), reducedByAny.data(),
                                                                            format, count);
                EXPECT_EQ(reduced, reducedByAny) << "reduce " << FormatName(format) << " option " << option;
            }
}
}
