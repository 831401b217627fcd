// The stretched horizontal reduce and expand of one pyramid row, over the stretched filter.
#include "TvkStretchedRowImpl.h"

#include "TbqSimdSwitch.h"

namespace
{
using namespace stretchedrow;

// Driver arithmetic on positions and widths is done in 64 bits; a result the kernels cannot
// take as an int is a caller's fault.
int CheckedInt(std::int64_t value)
{
    TVK_ASSERT(value >= INT32_MIN && value <= INT32_MAX);
    return static_cast<int>(value);
}

// Three box passes of 3 * stretch each: together the 9 stretches that the reduced levels are
// sized for.
constexpr int kStretchedPasses = 3;

void FilterRow(const void* source, void* destination, const TvkPixelFormat& sourceFormat,
               const TvkPixelFormat& destinationFormat, float stretch, int sourceWidth, std::int64_t centre,
               std::int64_t outputCount, std::int64_t wrapWidth, TvkByteBuffer& scratch)
{
    const float factor = 3.0f * stretch;
    auto* filter = UseSSE2() ? &HorizontalFilterStretchedSSE : &HorizontalFilterStretched;
    filter(source, destination, sourceFormat.NumChannels(), sourceFormat.DataType(), destinationFormat.NumChannels(),
           destinationFormat.DataType(), factor, kStretchedPasses, sourceWidth, CheckedInt(centre),
           CheckedInt(outputCount), CheckedInt(wrapWidth), scratch);
}
}

void ReduceRowStretched(const void* source, void* destination, const TvkPixelFormat& sourceFormat,
                        const TvkPixelFormat* destinationFormat, int sourceX, int sourceWidth, int destinationX,
                        int destinationWidth, int wrapWidth, float stretch, TvkByteBuffer& filterScratch,
                        TvkByteBuffer& filteredRow)
{
    TVK_ASSERT(destinationFormat->IsValid());
    const std::int64_t pixelSize = destinationFormat->BytesPerPixel();
    const std::int64_t filteredCount = 2 * std::int64_t{std::max(destinationWidth, 0)};
    ReserveScratch(filteredRow, filteredCount * pixelSize + 16);
    // Filtered pixel j is centred on column 2 * destinationX + j of the source level.
    FilterRow(source, filteredRow.Data(), sourceFormat, *destinationFormat, stretch, sourceWidth,
              2 * std::int64_t{destinationX} - sourceX, filteredCount, wrapWidth, filterScratch);
    const std::uint8_t* filtered = filteredRow.Data();
    auto* output = static_cast<std::uint8_t*>(destination);
    for (int i = 0; i < destinationWidth; ++i)
        std::memcpy(output + i * pixelSize, filtered + 2 * i * pixelSize, static_cast<std::size_t>(pixelSize));
}

void ExpandRowStretched(const void* source, void* destination, const TvkPixelFormat& sourceFormat,
                        const TvkPixelFormat* destinationFormat, int sourceX, int sourceWidth, int destinationX,
                        int destinationWidth, int coarseFullWidth, float stretch, TvkByteBuffer& doubledRow,
                        TvkByteBuffer& filterScratch)
{
    const std::int64_t doubledCount = 2 * std::int64_t{std::max(sourceWidth, 0)};
    ReserveScratch(doubledRow, 16 * doubledCount);
    const TvkPixelFormat doubledFormat(4, vkpf32BitFloat);
    // The doubling closes the row only when it is the whole turn of the coarser level.
    const bool wrap = sourceWidth == coarseFullWidth;
    auto* upsample = UseSSE2() ? &UpsampleRowSSE : &UpsampleRow;
    upsample(source, doubledRow.Data(), sourceFormat, doubledFormat, sourceWidth, wrap);
    // Doubled pixel i lies at column 2 * sourceX + i of the finer level.
    FilterRow(doubledRow.Data(), destination, doubledFormat, *destinationFormat, stretch,
              CheckedInt(doubledCount), std::int64_t{destinationX} - 2 * std::int64_t{sourceX}, destinationWidth,
              2 * std::int64_t{coarseFullWidth}, filterScratch);
}
