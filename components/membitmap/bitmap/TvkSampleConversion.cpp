// Conversions of samples between 8-bit, 16-bit and float, one rule per pair of types.
#include "TvkSampleConversion.h"

#include "TvkPixelKind.h"
#include "TvkRounding.h"

#include <cstring>
#include <type_traits>

namespace
{
// The overloads of To8, To16 and ToFloat are chosen by the source type; those that return their
// argument let ConvertSample compile for every pair of types.
std::uint8_t To8(std::uint8_t v)
{
    return v;
}

// Undoes To16 exactly: 257 * k becomes (256 * k + 128) >> 8 = k. The arithmetic runs in int, and
// 65535 gives 65408 >> 8 = 255, so the result always fits.
std::uint8_t To8(std::uint16_t v)
{
    return static_cast<std::uint8_t>((v - (v >> 8) + 128) >> 8);
}

// The float product is rounded to single precision before the integer rounding; NaN fails
// the first test and gives 0.
template <class Integer>
Integer FloatToInteger(float v, float fullScale)
{
    if (!(v > 0.0f))
        return 0;
    // Infinity and everything above 1 end at full scale, which also keeps the product below within
    // the range of Integer.
    if (v >= 1.0f)
        return static_cast<Integer>(fullScale);
    const float scaled = v * fullScale;
    return static_cast<Integer>(RoundToInt(scaled));
}

std::uint8_t To8(float v)
{
    return FloatToInteger<std::uint8_t>(v, kReduceScale8);
}

// Repeats the byte in both halves, so the ends of the range meet: 0x12 gives 0x1212, and 255 gives
// 65535.
std::uint16_t To16(std::uint8_t v)
{
    return static_cast<std::uint16_t>(v * 257);
}

std::uint16_t To16(std::uint16_t v)
{
    return v;
}

std::uint16_t To16(float v)
{
    return FloatToInteger<std::uint16_t>(v, kReduceScale16);
}

// The product is formed in double and rounded to float only as the last step.
float ToFloat(std::uint8_t v)
{
    return static_cast<float>(static_cast<double>(v) * static_cast<double>(kExpandScale8));
}

// Through the 8-bit value: 256 levels only.
float ToFloat(std::uint16_t v)
{
    // 32768 and 32896 both become 128 first and so give the same float; a trip from 16-bit to
    // float and back therefore loses precision.
    return ToFloat(To8(v));
}

float ToFloat(float v)
{
    return v;
}

// To is picked here, From by overload resolution. A To that is neither of the two integer types is
// taken as float.
template <class To, class From>
To ConvertSample(From v)
{
    if constexpr (std::is_same_v<To, std::uint8_t>)
        return To8(v);
    else if constexpr (std::is_same_v<To, std::uint16_t>)
        return To16(v);
    else
        return ToFloat(v);
}

// Samples are read and written through memcpy: callers pass rows of any alignment.
template <class From, class To>
void ConvertRun(const void* source, void* destination, int count)
{
    // Equal types are copied as a block, so source and destination must not overlap.
    if constexpr (std::is_same_v<From, To>)
    {
        // A negative count would turn into a huge size in the cast; with this test it does
        // nothing, as in the loop below.
        if (count > 0)
            std::memcpy(destination, source, static_cast<std::size_t>(count) * sizeof(To));
    }
    else
    {
        const auto* in = static_cast<const std::uint8_t*>(source);
        auto* out = static_cast<std::uint8_t*>(destination);
        // Runs from the front, so a widening run cannot work in place: from 8-bit to 16-bit,
        // writing sample 0 would overwrite the byte of sample 1 before it is read.
        for (int i = 0; i < count; ++i)
        {
            From v;
            // The offset is computed in size_t because of sizeof, so a long run does not overflow
            // int.
            std::memcpy(&v, in + i * sizeof(From), sizeof v);
            const To converted = ConvertSample<To>(v);
            std::memcpy(out + i * sizeof(To), &converted, sizeof converted);
        }
    }
}

// The indices count samples of their own type, not bytes: sourceIndex 3 of a float source reads
// bytes 12 to 15.
template <class From, class To>
void ConvertOne(const void* source, int sourceIndex, void* destination, int destinationIndex)
{
    From v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(source) + sourceIndex * sizeof(From), sizeof v);
    const To converted = ConvertSample<To>(v);
    std::memcpy(static_cast<std::uint8_t*>(destination) + destinationIndex * sizeof(To), &converted,
                sizeof converted);
}

// Calls visit with a value of the sample type of the data type.
template <class Visit>
void WithSampleType(TvkPixelDataType type, Visit visit)
{
    // The value handed to visit only carries a type; the callers take its decltype and ignore the
    // value. visit must compile for all three types.
    switch (type)
    {
    case vkpf16BitInt:
        visit(std::uint16_t{});
        break;
    case vkpf32BitFloat:
        visit(float{});
        break;
    // Every other data type is handled as 8-bit, so a new one with wider samples needs its own
    // case here.
    default:
        visit(std::uint8_t{});
        break;
    }
}

// The source type is fixed at compile time and the destination type looked up at run time, once
// for the whole run rather than per sample.
template <class From>
void ConvertRunTo(const void* source, void* destination, int count, const TvkPixelFormat& format)
{
    WithSampleType(format.DataType(),
                   [&](auto to) { ConvertRun<From, decltype(to)>(source, destination, count); });
}

// Looks the type up again for each sample, so ConvertRunTo suits whole rows better.
template <class From>
void ConvertOneTo(const void* source, int sourceIndex, void* destination, int destinationIndex,
                  const TvkPixelFormat& format)
{
    WithSampleType(format.DataType(), [&](auto to) {
        ConvertOne<From, decltype(to)>(source, sourceIndex, destination, destinationIndex);
    });
}
}

// Takes the block copy of ConvertRun, so the two buffers must not overlap.
void CopySamples(const std::uint8_t* source, std::uint8_t* destination, int count)
{
    ConvertRun<std::uint8_t, std::uint8_t>(source, destination, count);
}

void ConvertSamples8To16(const std::uint8_t* source, std::uint16_t* destination, int count)
{
    ConvertRun<std::uint8_t, std::uint16_t>(source, destination, count);
}

void ConvertSamples8ToFloat(const std::uint8_t* source, float* destination, int count)
{
    ConvertRun<std::uint8_t, float>(source, destination, count);
}

// Only the data type of format matters. count is in samples, not pixels: 10 pixels of 4 samples
// need 40, and destination needs room for that many samples of the format's type.
void ConvertSamples8To(const std::uint8_t* source, void* destination, int count, const TvkPixelFormat& format)
{
    ConvertRunTo<std::uint8_t>(source, destination, count, format);
}

void ConvertSamples16To8(const std::uint16_t* source, std::uint8_t* destination, int count)
{
    ConvertRun<std::uint16_t, std::uint8_t>(source, destination, count);
}

void CopySamples16(const std::uint16_t* source, std::uint16_t* destination, int count)
{
    ConvertRun<std::uint16_t, std::uint16_t>(source, destination, count);
}

// Keeps only 256 distinct levels, since each sample passes through its 8-bit value.
void ConvertSamples16ToFloat(const std::uint16_t* source, float* destination, int count)
{
    ConvertRun<std::uint16_t, float>(source, destination, count);
}

void ConvertSamples16To(const std::uint16_t* source, void* destination, int count, const TvkPixelFormat& format)
{
    ConvertRunTo<std::uint16_t>(source, destination, count, format);
}

// Out-of-range input is limited, not wrapped: negative values and NaN give 0, values from 1 up
// give full scale.
void ConvertSamplesFloatTo8(const float* source, std::uint8_t* destination, int count)
{
    ConvertRun<float, std::uint8_t>(source, destination, count);
}

void ConvertSampleFloatTo8(const float* source, int sourceIndex, std::uint8_t* destination, int destinationIndex)
{
    ConvertOne<float, std::uint8_t>(source, sourceIndex, destination, destinationIndex);
}

void ConvertSamplesFloatTo16(const float* source, std::uint16_t* destination, int count)
{
    ConvertRun<float, std::uint16_t>(source, destination, count);
}

void ConvertSampleFloatTo16(const float* source, int sourceIndex, std::uint16_t* destination,
                            int destinationIndex)
{
    ConvertOne<float, std::uint16_t>(source, sourceIndex, destination, destinationIndex);
}

// A plain copy: NaN and values outside 0 to 1 pass unchanged, unlike in the conversions from float
// to an integer type.
void CopySamplesFloat(const float* source, float* destination, int count)
{
    ConvertRun<float, float>(source, destination, count);
}

// Whether values are limited to 0 to 1 depends on format: the integer types limit them, float
// copies them as they are.
void ConvertSamplesFloatTo(const float* source, void* destination, int count, const TvkPixelFormat& format)
{
    ConvertRunTo<float>(source, destination, count, format);
}

void ConvertSampleFloatTo(const float* source, int sourceIndex, void* destination, int destinationIndex,
                          const TvkPixelFormat& format)
{
    ConvertOneTo<float>(source, sourceIndex, destination, destinationIndex, format);
}

// In the member functions this format describes the source. The pointer carries no type, so
// samples of another type would be misread without an error.
void TvkPixelFormat::ConvertSamplesTo8(const void* source, std::uint8_t* destination, int count) const
{
    WithSampleType(DataType(), [&](auto from) { ConvertRun<decltype(from), std::uint8_t>(source, destination, count); });
}

void TvkPixelFormat::ConvertSampleTo8(const void* source, int sourceIndex, std::uint8_t* destination,
                                      int destinationIndex) const
{
    WithSampleType(DataType(), [&](auto from) {
        ConvertOne<decltype(from), std::uint8_t>(source, sourceIndex, destination, destinationIndex);
    });
}

void TvkPixelFormat::ConvertSamplesTo16(const void* source, std::uint16_t* destination, int count) const
{
    WithSampleType(DataType(),
                   [&](auto from) { ConvertRun<decltype(from), std::uint16_t>(source, destination, count); });
}

void TvkPixelFormat::ConvertSampleTo16(const void* source, int sourceIndex, std::uint16_t* destination,
                                       int destinationIndex) const
{
    WithSampleType(DataType(), [&](auto from) {
        ConvertOne<decltype(from), std::uint16_t>(source, sourceIndex, destination, destinationIndex);
    });
}

// An 8-bit or 16-bit source gives at most 256 levels, while a float source is copied without
// limiting.
void TvkPixelFormat::ConvertSamplesToFloat(const void* source, float* destination, int count) const
{
    WithSampleType(DataType(), [&](auto from) { ConvertRun<decltype(from), float>(source, destination, count); });
}

void TvkPixelFormat::ConvertSampleToFloat(const void* source, int sourceIndex, float* destination,
                                          int destinationIndex) const
{
    WithSampleType(DataType(), [&](auto from) {
        ConvertOne<decltype(from), float>(source, sourceIndex, destination, destinationIndex);
    });
}

// Two lookups nest here: this format picks the source type, destinationFormat the destination
// type. Equal types end in the block copy, so 16-bit to 16-bit keeps all its bits and does not
// pass through 8 bits.
void TvkPixelFormat::ConvertSamplesTo(const void* source, void* destination, int count,
                                      const TvkPixelFormat& destinationFormat) const
{
    WithSampleType(DataType(),
                   [&](auto from) { ConvertRunTo<decltype(from)>(source, destination, count, destinationFormat); });
}

// The two indices are independent, so a caller can move a sample to another position while
// converting it, for example from index 0 to index 2.
void TvkPixelFormat::ConvertSampleTo(const void* source, int sourceIndex, void* destination, int destinationIndex,
                                     const TvkPixelFormat& destinationFormat) const
{
    WithSampleType(DataType(), [&](auto from) {
        ConvertOneTo<decltype(from)>(source, sourceIndex, destination, destinationIndex, destinationFormat);
    });
}
