// The entries of the pyramid row kernels and their plain route: each working pixel as four
// floats. Every entry makes its checks before a byte is read or written, then takes the
// SSE2 route when the switch is set.
#include "TbqSimdSwitch.h"
#include "TvkPyramidRowImpl.h"
#include "TvkTranslation.h"
#include "TvkWorkingPixelPlain.h"

namespace
{
using Route = pyramidrow::PyramidRoute<workingpixel::PlainPixelOps>;

// The literals are UTF-8, so FromUTF8 has to decode them before the lookup; the translation
// happens when the exception is thrown.
[[noreturn]] void ThrowText(const char* text)
{
    throw TvkException(TranslateText(wxString::FromUTF8(text)));
}

void CheckSameChannels(const TvkPixelFormat& sourceFormat, const TvkPixelFormat& destinationFormat)
{
    if (sourceFormat.NumChannels() != destinationFormat.NumChannels())
        ThrowText("应该有相同的通道数");
}
}

void ReduceRow(const void* source, void* destination, const TvkPixelFormat& sourceFormat,
               const TvkPixelFormat& destinationFormat, std::int32_t x0, std::int32_t w, std::int32_t X0,
               std::int32_t n, std::int32_t F)
{
    // Equal counts are settled first, so the limit of four, tested next on the source alone, holds
    // for the destination too.
    CheckSameChannels(sourceFormat, destinationFormat);
    if (sourceFormat.NumChannels() > 4)
        ThrowText("最多 4 通道");
    if (UseSSE2())
        return ReduceRowSSE(source, destination, sourceFormat, destinationFormat, x0, w, X0, n, F);
    // The braced values bind by position, so their order must follow the members of the argument
    // type that Route::Reduce takes.
    Route::Reduce({static_cast<const std::uint8_t*>(source), static_cast<std::uint8_t*>(destination), sourceFormat,
                   destinationFormat, x0, w, X0, n, F});
}

void ExpandRow(const void* src, void* dst, const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat,
               std::int32_t srcX0, std::int32_t srcWidth, std::int32_t dstX0, std::int32_t dstWidth,
               std::int32_t wrapWidth)
{
    CheckSameChannels(srcFormat, dstFormat);
    // The report names the place where the pyramid's users have always found this check.
    if (srcFormat.NumChannels() > 4)
        ThrowAssertionFailure("numchannels <= 4", "components/misc/TvkGaussianPyramid", 996);
    // The SSE2 call returns at once, since both routes fill the same destination and the row must
    // be expanded only once.
    if (UseSSE2())
        return ExpandRowSSE(src, dst, srcFormat, dstFormat, srcX0, srcWidth, dstX0, dstWidth, wrapWidth);
    Route::Expand({static_cast<const std::uint8_t*>(src), static_cast<std::uint8_t*>(dst), srcFormat, dstFormat,
                   srcX0, srcWidth, dstX0, dstWidth, wrapWidth});
}

void LaplacianLine(const void* a, const void* b, void* d, const TvkPixelFormat& formatA,
                   const TvkPixelFormat& formatB, const TvkPixelFormat& formatD, std::int32_t width, bool difference)
{
    if (UseSSE2())
        return LaplacianLineSSE(a, b, d, formatA, formatB, formatD, width, difference);
    Route::Laplacian({static_cast<const std::uint8_t*>(a), static_cast<const std::uint8_t*>(b),
                      static_cast<std::uint8_t*>(d), formatA, formatB, formatD, width, difference});
}

// Multiplies by 16807 modulo 2^31 - 1 in 32-bit arithmetic by splitting the state into 16-bit
// halves. The state must lie in 1 .. 2^31 - 2, as 0 would stay 0 for good. State 131072 gives high
// 33614 and low 0, then 846 * 65536 + 1 = 55443457.
std::uint32_t NextDitherState(std::uint32_t state)
{
    const std::uint32_t high = (state >> 16) * 16807u;
    std::uint32_t low = (state & 0xFFFFu) * 16807u;
    // high counts units of 2^16, so its bits from 15 up are multiples of 2^31, which equals 1
    // modulo 2^31 - 1: they are added at the bottom, and the lower 15 bits are shifted into place.
    low += ((high & 0x7FFFu) << 16) + (high >> 15);
    // The sum stays below twice the modulus, so one subtraction is enough.
    if (low > 0x7FFFFFFFu)
        low -= 0x7FFFFFFFu;
    return low;
}

std::uint32_t SkipDitherStates(std::uint32_t state, std::uint64_t draws)
{
    // NextDitherState multiplies by 16807 modulo 2^31 - 1, so draws steps multiply by its power.
    constexpr std::uint64_t kModulus = 0x7FFFFFFFu;
    // factor runs through 16807 to the powers 1, 2, 4, 8 and so on, one squaring per binary digit
    // of draws.
    std::uint64_t factor = 16807;
    std::uint64_t result = state;
    for (; draws > 0; draws >>= 1)
    {
        // For draws = 5, binary 101, the result takes the factors 16807 and 16807^4; zero draws
        // return the state unchanged.
        if (draws & 1)
            result = result * factor % kModulus;
        // Both operands are below 2^31, so the product fits 64 bits before it is reduced.
        factor = factor * factor % kModulus;
    }
    return static_cast<std::uint32_t>(result);
}

bool LineStoreDithers(const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat)
{
    // Relies on the data type values rising with sample width; equal types draw nothing, so a
    // caller should skip states ahead only when this is true.
    return dstFormat.DataType() != vkpf32BitFloat && srcFormat.DataType() > dstFormat.DataType();
}

void ConvertFloatLine(const void* src, void* dst, const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat,
                      std::int32_t count, std::uint32_t* randomState)
{
    // Either route gets the caller's own state, so a dithered next row continues the sequence
    // where this one stopped.
    if (UseSSE2())
        return ConvertFloatLineSSE(src, dst, srcFormat, dstFormat, count, randomState);
    Route::LineStore({static_cast<const std::uint8_t*>(src), static_cast<std::uint8_t*>(dst), srcFormat, dstFormat,
                      count, randomState});
}

void VerticalReduceStep(bool reset, std::int32_t* ringIndex, std::int32_t* oddIndex, const void* oddRow,
                        const void* evenRow, void* out, const TvkPixelFormat& srcFormat,
                        const TvkPixelFormat& outFormat, std::int32_t count, TvkByteBuffer& scratch)
{
    // The switch is read on each call, while the ring in scratch carries over between calls.
    // Changing it in mid-pass would hand rows converted by one route to the other.
    if (UseSSE2())
        return VerticalReduceStepSSE(reset, ringIndex, oddIndex, oddRow, evenRow, out, srcFormat, outFormat, count,
                                     scratch);
    pyramidrow::VerticalReduceWith<workingpixel::PlainPixelOps>(reset, ringIndex, oddIndex, oddRow, evenRow, out,
                                                                srcFormat, outFormat, count, scratch);
}

void VerticalExpandStep(bool reset, std::int32_t* ringIndex, const void* src, void* outEven, void* outOdd,
                        const TvkPixelFormat& srcFormat, const TvkPixelFormat& outFormat, std::int32_t count,
                        TvkByteBuffer& scratch)
{
    if (UseSSE2())
        return VerticalExpandStepSSE(reset, ringIndex, src, outEven, outOdd, srcFormat, outFormat, count, scratch);
    pyramidrow::VerticalExpandWith<workingpixel::PlainPixelOps>(reset, ringIndex, src, outEven, outOdd, srcFormat,
                                                                outFormat, count, scratch);
}
