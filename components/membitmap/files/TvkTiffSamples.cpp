// TIFF sample rows: the horizontal and floating-point predictors and the byte swapping of big-endian files.
#include "TvkTiffSamples.h"

#include "TvkTranslation.h"

#include <algorithm>
#include <cstring>

namespace
{
// Converts rows of TIFF samples between their stored and their usable form. TiffPredictor picks
// the sample type and passes integers to HorizontalDifferencing and other types to
// UndoFloatingPointPredictor, while SwapSampleBytes works independently of both. Samples move
// through memcpy, so rows need no alignment.
template <class Sample>
Sample Load(const std::uint8_t* row, int index)
{
    Sample value;
    std::memcpy(&value, row + index * sizeof(Sample), sizeof(Sample));
    return value;
}

template <class Sample>
void Store(std::uint8_t* row, int index, Sample value)
{
    std::memcpy(row + index * sizeof(Sample), &value, sizeof(Sample));
}

template <class Sample>
void HorizontalDifferencing(const std::uint8_t* src, std::uint8_t* dst, int channels, int count, bool encode)
{
    if (encode)
    {
        // Runs from the right because, with src and dst the same row, the left neighbour must
        // still be the original: 10, 12, 15 with one channel becomes 10, 2, 3.
        for (int i = count - 1; i >= channels; --i)
            Store<Sample>(dst, i, static_cast<Sample>(Load<Sample>(src, i) - Load<Sample>(src, i - channels)));
        if (src != dst)
            std::memcpy(dst, src, static_cast<std::size_t>(std::min(channels, count)) * sizeof(Sample));
        return;
    }
    if (src != dst)
        std::memcpy(dst, src, static_cast<std::size_t>(std::min(channels, count)) * sizeof(Sample));
    // Adds to the neighbour already decoded in dst. The cast wraps the sum to the sample size: in
    // 8 bits, 250 + 10 gives 4.
    for (int i = channels; i < count; ++i)
        Store<Sample>(dst, i, static_cast<Sample>(Load<Sample>(dst, i - channels) + Load<Sample>(src, i)));
}

void UndoFloatingPointPredictor(const std::uint8_t* src, std::uint8_t* dst, int channels, int count,
                                TvkByteBuffer& scratch)
{
    const int bytes = 4 * count;
    TvkArrayBuffer::Reserve(scratch, bytes);
    std::uint8_t* planes = scratch.Data();
    std::memcpy(planes, src, std::min(channels, bytes));
    // The differences were taken between bytes, not floats, at a distance of channels bytes across
    // all four planes.
    for (int i = channels; i < bytes; ++i)
        planes[i] = static_cast<std::uint8_t>(planes[i - channels] + src[i]);
    for (int i = 0; i < count; ++i)
    {
        // Plane 0 holds the most significant bytes and lands in the last byte, the order of a
        // little-endian machine. With count 2, the first float takes planes 6, 4, 2 and 0.
        const std::uint8_t sample[4] = {planes[3 * count + i], planes[2 * count + i], planes[count + i], planes[i]};
        std::memcpy(dst + 4 * i, sample, 4);
    }
}
}

void TiffPredictor(const std::uint8_t* src, std::uint8_t* dst, int channels, TvkPixelDataType dataType, int width,
                   bool encode, TvkByteBuffer& scratch)
{
    const int count = channels * width;
    if (count <= 0)
        return;
    switch (dataType)
    {
    case vkpf8BitInt:
        HorizontalDifferencing<std::uint8_t>(src, dst, channels, count, encode);
        break;
    case vkpf16BitInt:
        HorizontalDifferencing<std::uint16_t>(src, dst, channels, count, encode);
        break;
    default:
        if (encode)
            throw TvkException(TranslateText(wxString::FromUTF8("不支持")));
        UndoFloatingPointPredictor(src, dst, channels, count, scratch);
        break;
    }
}

void SwapSampleBytes(const std::uint8_t* src, std::uint8_t* dst, int width, TvkPixelDataType dataType, int channels)
{
    const int count = width * channels;
    const int size = dataType == vkpf16BitInt ? 2 : dataType == vkpf32BitFloat ? 4 : 1;
    if (count <= 0)
        return;
    if (size == 1)
    {
        if (src != dst)
            std::memmove(dst, src, count);
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        // The copy lets src and dst be the same row.
        std::uint8_t sample[4];
        std::memcpy(sample, src + i * size, size);
        for (int b = 0; b < size; ++b)
            dst[i * size + b] = sample[size - 1 - b];
    }
}
