// The SSE2 route of the stretched row kernels: each working pixel in one four-float vector.
#include "TvkStretchedRowImpl.h"
#include "TvkWorkingPixelSse2.h"

#include <emmintrin.h>

namespace
{
using namespace stretchedrow;

struct Sse2PixelOps : workingpixel::Sse2PixelOps
{
    static const TvkRowLoadTable& LoadMembers();
};

// Same kind order as the plain table, but each loader is instantiated with the vector operations.
constexpr TvkRowLoadTable kSse2Loads = RowLoadTableOf<Sse2PixelOps>();

const TvkRowLoadTable& Sse2PixelOps::LoadMembers()
{
    return kSse2Loads;
}
}

const TvkRowLoadTable& Sse2RowLoadMembers()
{
    return kSse2Loads;
}

void BoxSumRowSSE(const float* source, float* destination, int w, int a, int c0, int n, int S, __m128 initial)
{
    // The starting sum is already a vector, so it goes in directly where BoxSumRow loads four
    // floats from memory.
    BoxSumWith<Sse2PixelOps>(source, destination, w, a, c0, n, S, initial);
}

void UpsampleRowSSE(const void* source, void* destination, const TvkPixelFormat& sourceFormat,
                    const TvkPixelFormat& destinationFormat, int n, bool wrap)
{
    // Output is written while later source pixels are still unread, so the two rows must not
    // overlap.
    UpsampleWith<Sse2PixelOps>(source, destination, sourceFormat, destinationFormat, n, wrap);
}

void HorizontalFilterStretchedSSE(const void* source, void* destination, std::int32_t sourceChannels,
                                  TvkPixelDataType sourceDataType, std::int32_t destinationChannels,
                                  TvkPixelDataType destinationDataType, float factor, int passes, int sourceWidth,
                                  int centre, int outputCount, int wrapWidth, TvkByteBuffer& scratch)
{
    // The scratch start is rounded up to 16 bytes, which the 16 spare bytes allow for: an address
    // ending in 4 moves up by 12. The second working row begins 16 bytes per pixel later, so it is
    // aligned too.
    FilterStretchedWith<Sse2PixelOps>(source, destination, sourceChannels, sourceDataType, destinationChannels,
                                      destinationDataType, factor, passes, sourceWidth, centre, outputCount,
                                      wrapWidth, scratch);
}
