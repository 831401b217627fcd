// The pixel format of every pixel buffer: channel count and sample data type.
#pragma once

#include "TvkException.h"

#include <cstdint>

enum TvkPixelDataType : std::int32_t
{
    vkpfUnknown = -1,
    vkpf8BitInt = 0,    // unsigned 8-bit samples, 0..255 stands for 0..1
    vkpf16BitInt = 1,   // unsigned 16-bit samples in machine byte order, 0..65535 stands for 0..1
    vkpf32BitFloat = 2, // IEEE single precision, nominally 0..1 but not limited to it
};

// 1 = grey, 2 = grey and alpha, 3 = red, green, blue, 4 = red, green, blue, alpha.
// With 2 or 4 channels the last channel is alpha. Pixels of a run are packed: samples in
// channel order, no padding.
class TvkPixelFormat
{
public:
    constexpr TvkPixelFormat() = default;
    constexpr TvkPixelFormat(std::int32_t numChannels, TvkPixelDataType dataType)
        : m_NumChannels(numChannels), m_DataType(dataType)
    {
    }

    constexpr std::int32_t NumChannels() const { return m_NumChannels; }
    // Requires a positive count.
    void SetNumChannels(std::int32_t v)
    {
        TVK_ASSERT(v > 0);
        m_NumChannels = v;
    }
    // Fails an assertion for vkpfUnknown. Inline, so kernels fold fixed formats away.
    constexpr TvkPixelDataType DataType() const
    {
        if (m_DataType == vkpfUnknown)
            ThrowAssertionFailure("m_Value != vkpfUnknown", __FILE__, __LINE__);
        return m_DataType;
    }
    void SetDataType(TvkPixelDataType dataType) { m_DataType = dataType; }

    constexpr bool HasAlpha() const { return m_NumChannels % 2 == 0; }
    constexpr int BytesPerSample() const
    {
        switch (DataType())
        {
        case vkpf8BitInt:
            return 1;
        case vkpf16BitInt:
            return 2;
        case vkpf32BitFloat:
            return 4;
        default:
            ThrowAssertionFailure("m_DataType >= vkpf8BitInt && m_DataType <= vkpf32BitFloat", __FILE__,
                                  __LINE__);
        }
    }
    constexpr int BytesPerPixel() const { return m_NumChannels * BytesPerSample(); }
    // 1 to 4 channels and a known data type: the formats ConvertLine accepts.
    constexpr bool IsValid() const
    {
        return m_NumChannels >= 1 && m_NumChannels <= 4 && m_DataType >= vkpf8BitInt &&
               m_DataType <= vkpf32BitFloat;
    }

    // Samples of this format's data type converted by the rules of TvkSampleConversion.h: runs
    // of count samples, or sample sourceIndex into sample destinationIndex.
    void ConvertSamplesTo8(const void* source, std::uint8_t* destination, int count) const;
    void ConvertSampleTo8(const void* source, int sourceIndex, std::uint8_t* destination,
                          int destinationIndex) const;
    void ConvertSamplesTo16(const void* source, std::uint16_t* destination, int count) const;
    void ConvertSampleTo16(const void* source, int sourceIndex, std::uint16_t* destination,
                           int destinationIndex) const;
    void ConvertSamplesToFloat(const void* source, float* destination, int count) const;
    void ConvertSampleToFloat(const void* source, int sourceIndex, float* destination, int destinationIndex) const;
    // Into the data type of destinationFormat.
    void ConvertSamplesTo(const void* source, void* destination, int count,
                          const TvkPixelFormat& destinationFormat) const;
    void ConvertSampleTo(const void* source, int sourceIndex, void* destination, int destinationIndex,
                         const TvkPixelFormat& destinationFormat) const;

    constexpr bool operator==(const TvkPixelFormat& other) const
    {
        return m_NumChannels == other.m_NumChannels && m_DataType == other.m_DataType;
    }
    constexpr bool operator!=(const TvkPixelFormat& other) const { return !(*this == other); }

private:
    std::int32_t m_NumChannels = 0;
    TvkPixelDataType m_DataType = vkpfUnknown;
};

inline constexpr TvkPixelFormat pfFloat{1, vkpf32BitFloat};
// The format of a newly constructed bitmap.
inline constexpr TvkPixelFormat pf24bit{3, vkpf8BitInt};
inline constexpr TvkPixelFormat pf32bit{4, vkpf8BitInt};
