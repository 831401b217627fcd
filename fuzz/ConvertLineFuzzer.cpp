// Feeds arbitrary samples, formats, options, counts and placements to both routes of ConvertLine:
// each must stay within its runs, and the routes must agree as far as their rules allow.
#include "ConvertLine.h"
#include "RouteComparison.h"
#include "TbqSimdSwitch.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Turns the first four input bytes into two formats, two options and two offsets, and takes the
// rest as samples. Each request runs with SSE2 switched off and then on, through ConvertGuarded,
// which returns only the converted run. The first pair of runs expands to four-channel floats that
// must match; those floats then help CompareRoutes judge the second pair, made in the requested
// destination format. The SSE2 switch outlives a call, so it is set before each conversion and put
// back at the end.
constexpr std::uint8_t kUntouched = 0xA5;
constexpr std::size_t kGuardBytes = 32;

TvkPixelFormat FormatFrom(std::uint8_t code)
{
    // Gives 1 to 4 channels and one of three sample types, so every byte value is usable. Code 23
    // gives 23 % 4 + 1 = 4 channels and type 23 / 4 % 3 = 2.
    return {code % 4 + 1, static_cast<TvkPixelDataType>(code / 4 % 3)};
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "ConvertLineFuzzer: %s\n", what);
    __builtin_trap();
}

struct Call
{
    TvkPixelFormat srcFormat;
    TvkPixelFormat dstFormat;
    int count;
    bool premultiply;
    bool unpremultiply;
    // Both offsets lie between 0 and 15 and shift the start of a run within its buffer, so that
    // the routes also meet unaligned addresses.
    std::size_t srcOffset;
    std::size_t dstOffset;
};

// The source is an exact-size heap copy, so the sanitizer sees any read past the run; the
// destination is surrounded by bytes that must stay untouched.
std::vector<std::uint8_t> ConvertGuarded(bool sse2, const std::uint8_t* samples, const Call& call,
                                         const TvkPixelFormat& dstFormat, bool premultiply, bool unpremultiply)
{
    SetSSE2Disabled(!sse2);
    const std::size_t srcSize = static_cast<std::size_t>(call.count) * call.srcFormat.BytesPerPixel();
    const std::size_t dstSize = static_cast<std::size_t>(call.count) * dstFormat.BytesPerPixel();
    std::unique_ptr<std::uint8_t[]> source(new std::uint8_t[call.srcOffset + srcSize]);
    std::memcpy(source.get() + call.srcOffset, samples, srcSize);
    std::vector<std::uint8_t> destination(call.dstOffset + dstSize + kGuardBytes, kUntouched);
    TvkByteBuffer scratch;
    ConvertLine(source.get() + call.srcOffset, destination.data() + call.dstOffset, call.srcFormat, dstFormat,
                call.count, premultiply, unpremultiply, scratch);
    // Checks the bytes before the run as well as the guard behind it; with a destination offset of
    // 0 only the guard is left to check.
    for (std::size_t i = 0; i < destination.size(); ++i)
        if ((i < call.dstOffset || i >= call.dstOffset + dstSize) && destination[i] != kUntouched)
            Fail("a byte outside the destination run was written");
    return {destination.begin() + static_cast<std::ptrdiff_t>(call.dstOffset),
            destination.begin() + static_cast<std::ptrdiff_t>(call.dstOffset + dstSize)};
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    // The third byte serves three fields: 0x53 sets both options through its two lowest bits and
    // gives source offset 5 through its upper four.
    Call call{FormatFrom(data[0]), FormatFrom(data[1]), 0, (data[2] & 1) != 0, (data[2] & 2) != 0,
              static_cast<std::size_t>(data[2] >> 4), static_cast<std::size_t>(data[3] & 15)};
    const std::uint8_t* samples = data + 4;
    // Only whole pixels count: 17 sample bytes at 3 bytes per pixel make 5 pixels, and the last 2
    // bytes go unused. An input of exactly four bytes still runs, with a count of 0.
    call.count = static_cast<int>((size - 4) / call.srcFormat.BytesPerPixel());

    // The routes must expand alike, with the premultiply option the call really applies.
    const bool expandPremultiplies = call.premultiply && !call.unpremultiply;
    const TvkPixelFormat rgba32f{4, vkpf32BitFloat};
    const auto plainExpanded = ConvertGuarded(false, samples, call, rgba32f, expandPremultiplies, false);
    const auto sse2Expanded = ConvertGuarded(true, samples, call, rgba32f, expandPremultiplies, false);
    std::vector<float> intermediate(plainExpanded.size() / 4);
    // Copied rather than cast, since the result is a vector of bytes; a count of 0 leaves nothing
    // to copy.
    if (!intermediate.empty())
        std::memcpy(intermediate.data(), plainExpanded.data(), plainExpanded.size());
    for (std::size_t i = 0; i < intermediate.size(); ++i)
        if (!linecompare::SameBits(intermediate[i], linecompare::FloatAt(sse2Expanded.data(), i)))
            Fail("the routes expand differently");

    const auto plain = ConvertGuarded(false, samples, call, call.dstFormat, call.premultiply, call.unpremultiply);
    const auto sse2 = ConvertGuarded(true, samples, call, call.dstFormat, call.premultiply, call.unpremultiply);
    const std::string difference =
        linecompare::CompareRoutes(intermediate.data(), call.srcFormat, call.dstFormat, call.count, call.premultiply,
                                   call.unpremultiply, plain.data(), sse2.data());
    if (!difference.empty())
        Fail(difference.c_str());
    SetSSE2Disabled(false);
    return 0;
}
