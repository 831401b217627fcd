// Helpers of the line-conversion tests: the valid formats, route and alignment scopes, sample packing.
#pragma once

#include "ConvertLine.h"
#include "ConvertLineImpl.h"
#include "TbqSimdSwitch.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace linetest
{
// Every valid format: 1 to 4 channels of each data type.
inline std::vector<TvkPixelFormat> AllFormats()
{
    std::vector<TvkPixelFormat> formats;
    // The type loop is the outer one, so the list holds 1 to 4 channels of 8-bit first, then
    // 16-bit, then float: 12 formats, with RGB16 at index 6.
    for (TvkPixelDataType type : {vkpf8BitInt, vkpf16BitInt, vkpf32BitFloat})
        for (int channels = 1; channels <= 4; ++channels)
            formats.emplace_back(channels, type);
    return formats;
}

inline std::string FormatName(const TvkPixelFormat& format)
{
    // The index is the channel count itself, so slot 0 is only a filler.
    static const char* const channelNames[] = {"?", "Grey", "GreyA", "RGB", "RGBA"};
    // The index is the numeric value of the data type, so the order must follow the enumeration:
    // 8-bit 0, 16-bit 1, float 2.
    static const char* const typeNames[] = {"8", "16", "32F"};
    const int channels = format.NumChannels();
    const int type = static_cast<int>(format.DataType());
    // A channel count outside 1 to 4 turns into "?", but the type is used unchecked and must be 0
    // to 2. Two channels of 16 bits give "GreyA16".
    return std::string(channels >= 1 && channels <= 4 ? channelNames[channels] : "?") + typeNames[type];
}

inline constexpr TvkPixelFormat kGrey8{1, vkpf8BitInt}, kGreyA8{2, vkpf8BitInt}, kRGB8{3, vkpf8BitInt},
    kRGBA8{4, vkpf8BitInt}, kGrey16{1, vkpf16BitInt}, kGreyA16{2, vkpf16BitInt}, kRGB16{3, vkpf16BitInt},
    kRGBA16{4, vkpf16BitInt}, kMono32F{1, vkpf32BitFloat}, kGreyA32F{2, vkpf32BitFloat},
    kRGB32F{3, vkpf32BitFloat}, kRGBA32F{4, vkpf32BitFloat};

enum class Route
{
    Plain,
    Sse2,
};
inline constexpr Route kRoutes[] = {Route::Plain, Route::Sse2};

inline const char* RouteName(Route route)
{
    return route == Route::Plain ? "plain" : "SSE2";
}

// Selects a route through the user's switch for the lifetime of the scope.
class RouteScope
{
public:
    // The switch is set for both routes, so a scope for Sse2 also clears a switch that was left
    // on.
    explicit RouteScope(Route route) { SetSSE2Disabled(route == Route::Plain); }
    // The switch goes back to enabled, not to its earlier state, so an enclosing Plain scope would
    // lose its effect here. Keep these scopes unnested.
    ~RouteScope() { SetSSE2Disabled(false); }
    // A copy would reset the switch when it died, while the first scope still counted on it.
    RouteScope(const RouteScope&) = delete;
    RouteScope& operator=(const RouteScope&) = delete;
};

inline constexpr TvkLineAlignmentOverride kAlignmentOverrides[] = {
    TvkLineAlignmentOverride::None, TvkLineAlignmentOverride::SourceUnaligned,
    TvkLineAlignmentOverride::DestinationUnaligned, TvkLineAlignmentOverride::BothUnaligned};

inline const char* AlignmentName(TvkLineAlignmentOverride alignmentOverride)
{
    // Indexed by the numeric value of the override, so the texts must stay in the order of the
    // enumeration.
    static const char* const names[] = {"as placed", "source unaligned", "destination unaligned",
                                        "both unaligned"};
    return names[static_cast<int>(alignmentOverride)];
}

// Holds an alignment override for the lifetime of the scope. Like RouteScope it ends at a fixed
// state, None, and not at the value found on entry.
class AlignmentScope
{
public:
    explicit AlignmentScope(TvkLineAlignmentOverride alignmentOverride)
    {
        SetLineAlignmentOverride(alignmentOverride);
    }
    ~AlignmentScope() { SetLineAlignmentOverride(TvkLineAlignmentOverride::None); }
    AlignmentScope(const AlignmentScope&) = delete;
    AlignmentScope& operator=(const AlignmentScope&) = delete;
};

// Bytes at a chosen offset from a 16-byte boundary.
class PlacedBytes
{
public:
    // Rounding up to the boundary takes at most 15 bytes, so 16 spare bytes on top of size and
    // offset are enough. Bytes that nobody writes keep the fill and show up in a comparison.
    PlacedBytes(std::size_t size, std::size_t offset, std::uint8_t fill = 0xCD)
        : m_Storage(size + offset + 16, fill)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(m_Storage.data());
        // An address with remainder 8 moves on by 8. One with remainder 0 gives 16, which the
        // outer modulo turns into 0, so an aligned buffer is not moved. The offset is added after
        // that.
        m_Data = m_Storage.data() + ((16 - address % 16) % 16) + offset;
        m_Size = size;
    }
    std::uint8_t* Data() { return m_Data; }
    // Copies out just the placed bytes, without the padding around them.
    std::vector<std::uint8_t> Bytes() const { return {m_Data, m_Data + m_Size}; }

private:
    std::vector<std::uint8_t> m_Storage;
    // Points into m_Storage, which owns the bytes, so it must not be used after this object is
    // gone.
    std::uint8_t* m_Data;
    std::size_t m_Size;
};

// Samples given in the format's own scale (0..255, 0..65535 or float), packed.
inline std::vector<std::uint8_t> Pack(const TvkPixelFormat& format, const std::vector<double>& samples)
{
    std::vector<std::uint8_t> bytes(samples.size() * format.BytesPerSample());
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        switch (format.DataType())
        {
        case vkpf8BitInt:
            // The cast cuts off fractions, 127.9 becomes 127, and a value outside the type's range
            // is undefined for it, so samples must already be in range. The 16-bit case has the
            // same rule.
            bytes[i] = static_cast<std::uint8_t>(samples[i]);
            break;
        case vkpf16BitInt:
        {
            const auto sample = static_cast<std::uint16_t>(samples[i]);
            // Copying through memcpy stores the sample in the machine's byte order without
            // treating the byte buffer as an array of another type.
            std::memcpy(&bytes[2 * i], &sample, 2);
            break;
        }
        default:
        {
            const auto sample = static_cast<float>(samples[i]);
            std::memcpy(&bytes[4 * i], &sample, 4);
            break;
        }
        }
    }
    return bytes;
}

// Reads back one sample that Pack wrote. The index counts samples, not pixels or bytes: green of
// the second RGB pixel is index 4. A double holds the values of all three types exactly.
inline double SampleAt(const TvkPixelFormat& format, const std::uint8_t* bytes, std::size_t index)
{
    switch (format.DataType())
    {
    case vkpf8BitInt:
        return bytes[index];
    case vkpf16BitInt:
    {
        std::uint16_t sample;
        // memcpy also works when the bytes start at an odd address, where reading through a
        // uint16_t pointer would not be allowed.
        std::memcpy(&sample, bytes + 2 * index, 2);
        return sample;
    }
    default:
    {
        float sample;
        std::memcpy(&sample, bytes + 4 * index, 4);
        return sample;
    }
    }
}

inline std::vector<double> Unpack(const TvkPixelFormat& format, const std::vector<std::uint8_t>& bytes)
{
    // The division drops an incomplete sample at the end: 7 bytes of a 16-bit format give 3
    // samples.
    std::vector<double> samples(bytes.size() / format.BytesPerSample());
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = SampleAt(format, bytes.data(), i);
    return samples;
}

// Converts count pixels placed at the given offsets from 16-byte boundaries.
inline std::vector<std::uint8_t> Convert(const std::vector<std::uint8_t>& src, const TvkPixelFormat& srcFormat,
                                         const TvkPixelFormat& dstFormat, int count, bool premultiply,
                                         bool unpremultiply, std::size_t srcOffset = 0, std::size_t dstOffset = 0)
{
    PlacedBytes source(src.size(), srcOffset);
    // data() of an empty vector may be null, and memcpy does not accept a null pointer even for
    // zero bytes.
    if (!src.empty())
        std::memcpy(source.Data(), src.data(), src.size());
    // Only the destination is sized from count, so src must already hold count pixels of
    // srcFormat. The count is widened first, so the product is formed in size_t, and it must not
    // be negative.
    PlacedBytes destination(static_cast<std::size_t>(count) * dstFormat.BytesPerPixel(), dstOffset);
    // A new scratch buffer for each call, so no result can depend on what an earlier conversion
    // left in it.
    TvkByteBuffer scratch;
    ConvertLine(source.Data(), destination.Data(), srcFormat, dstFormat, count, premultiply, unpremultiply,
                scratch);
    return destination.Bytes();
}

// One way to call the members of a route: the alignment hook and the offsets of source and
// destination from 16-byte boundaries.
struct Variant
{
    TvkLineAlignmentOverride alignment;
    std::size_t srcOffset;
    std::size_t dstOffset;

    std::string Name() const
    {
        return std::string(AlignmentName(alignment)) + ", offsets " + std::to_string(srcOffset) + "/" +
               std::to_string(dstOffset);
    }
};

// The plain route has one form for every address; SSE2 adds every aligned/unaligned variant.
inline std::vector<Variant> VariantsOf(Route route)
{
    // Offsets 0/0 put both lines on a 16-byte boundary, while 7/1 puts both on odd addresses. The
    // plain route ends up with 2 variants and SSE2 with 5.
    std::vector<Variant> variants{{TvkLineAlignmentOverride::None, 0, 0}, {TvkLineAlignmentOverride::None, 7, 1}};
    if (route == Route::Sse2)
        for (TvkLineAlignmentOverride alignment : kAlignmentOverrides)
            if (alignment != TvkLineAlignmentOverride::None)
                variants.push_back({alignment, 0, 0});
    return variants;
}

inline std::vector<std::uint8_t> ConvertWith(Route route, const Variant& variant, const std::vector<std::uint8_t>& src,
                                             const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat,
                                             int count, bool premultiply, bool unpremultiply)
{
    // Both scopes live until the result has been built, so the whole conversion runs under the
    // chosen route and override, and both are reset even if it throws.
    RouteScope routeScope(route);
    AlignmentScope alignmentScope(variant.alignment);
    return Convert(src, srcFormat, dstFormat, count, premultiply, unpremultiply, variant.srcOffset,
                   variant.dstOffset);
}

// Bitwise equality, except that any NaN equals any NaN.
inline bool SameFloat(float a, float b)
{
    // Comparing bytes keeps 0.0 and -0.0 apart, which == would treat as equal.
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Distance in representable floats; both finite and of one sign, else a large number.
inline std::int64_t UlpDistance(float a, float b)
{
    // Equal infinities and two NaNs give 0. The pair 0.0 and -0.0 differs in sign and gives
    // INT32_MAX, although the values compare equal.
    if (!std::isfinite(a) || !std::isfinite(b) || std::signbit(a) != std::signbit(b))
        return SameFloat(a, b) ? 0 : INT32_MAX;
    // Within one sign, the bit patterns read as integers grow with the magnitude, and neighbouring
    // floats differ by 1: 1.0f is 0x3F800000 and the next float 0x3F800001, so their distance is
    // 1.
    std::int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    return ia > ib ? std::int64_t{ia} - ib : std::int64_t{ib} - ia;
}
}
