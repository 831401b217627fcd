// The pipeline node that resizes rows by block averaging, or by repeating rows and columns when enlarging.
#include "TvkBlockResizeBitmapStreamer.h"

#include "TbqSimdSwitch.h"
#include "TvkBlockResizeKernels.h"
#include "TvkException.h"
#include "TvkMemBitmapImpl.h"
#include "TvkRounding.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
void AccumulatePlain(const float* input, int inputWidth, float* accumulator, int count, float start, float step,
                     int blockWidth)
{
    for (int i = 0; i < count; ++i, accumulator += 4)
    {
        int first, end;
        BlockSpan(i, start, step, blockWidth, inputWidth, first, end);
        for (int x = first; x < end; ++x)
            for (int c = 0; c < 4; ++c)
                accumulator[c] += input[4 * static_cast<std::size_t>(x) + c];
    }
}

void ScalePlain(float* accumulator, int count, float factor)
{
    for (std::size_t i = 0; i < 4 * static_cast<std::size_t>(count); ++i)
        accumulator[i] *= factor;
}

// max(1, floor(reciprocal)), limited to limit when that is above 0.
int BlockSide(float reciprocal, int limit)
{
    const float whole = std::floor(reciprocal);
    int side = whole >= static_cast<float>(INT_MAX) ? INT_MAX : std::max(1, static_cast<int>(whole));
    if (limit > 0)
        side = std::min(side, limit);
    return side;
}

int Saturated(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// The source column or row nearest to the centre of output column or row i. For an even block,
// which starts (block - 1) / 2 before it, a centre halfway between two source pixels takes the
// lower one, so that the block lies centred on the output pixel: rounding that tie to even moved
// every quarter-size block one pixel on, and the last one averaged a zero row or column from
// beyond the edge in. From 2^23 on a float holds no halves and the tie would arrive rounded
// to even, so there the centre is taken in double.
std::int64_t NearestSource(std::int64_t i, float reciprocal, int block)
{
    double centre = (static_cast<float>(i) + 0.5f) * reciprocal - 0.5f;
    if (std::fabs(centre) >= 8388608.0)
        centre = (static_cast<double>(i) + 0.5) * reciprocal - 0.5;
    const double below = std::floor(centre);
    return RoundToInt(block % 2 == 0 && centre - below == 0.5 ? below : centre);
}

const TvkPixelFormat kWorkingFormat{4, vkpf32BitFloat};
}

const TvkBlockResizeKernels& PlainBlockResizeKernels()
{
    static const TvkBlockResizeKernels kernels{&AccumulatePlain, &ScalePlain};
    return kernels;
}

void TvkBlockResizeBitmapStreamer::SetResizeFactors(float horizontal, float vertical, int maxBlockWidth,
                                                    int maxBlockHeight)
{
    if (!(horizontal > 0))
        ThrowAssertionFailure("horzresizefactor > 0", __FILE__, __LINE__);
    if (!(vertical > 0))
        ThrowAssertionFailure("vertresizefactor > 0", __FILE__, __LINE__);
    m_HorzFactor = horizontal;
    m_HorzReciprocal = 1.0f / horizontal;
    m_VertFactor = vertical;
    m_VertReciprocal = 1.0f / vertical;
    m_BlockWidth = BlockSide(m_HorzReciprocal, maxBlockWidth);
    m_BlockHeight = BlockSide(m_VertReciprocal, maxBlockHeight);
}

TvkRect TvkBlockResizeBitmapStreamer::GetRequiredInputRect()
{
    const TvkRect output = IsStarted() ? m_OutputRect : GetOutputRect();
    if (output.IsEmpty())
        return TvkRect{};
    const std::int64_t left = NearestSource(output.x, m_HorzReciprocal, m_BlockWidth);
    const std::int64_t right = NearestSource(std::int64_t{output.x} + output.width - 1, m_HorzReciprocal, m_BlockWidth);
    const std::int64_t top = NearestSource(output.y, m_VertReciprocal, m_BlockHeight);
    const std::int64_t bottom = NearestSource(std::int64_t{output.y} + output.height - 1, m_VertReciprocal, m_BlockHeight);
    return TvkRect{Saturated(left - (m_BlockWidth - 1) / 2), Saturated(top - (m_BlockHeight - 1) / 2),
                   Saturated(right - left + m_BlockWidth), Saturated(bottom - top + m_BlockHeight)};
}

void TvkBlockResizeBitmapStreamer::GetInputPixelFormat(TvkPixelFormat& format, bool& premultiplied)
{
    format = kWorkingFormat;
    premultiplied = true;
}

void TvkBlockResizeBitmapStreamer::Begin()
{
    const std::int64_t bytes = (std::int64_t{m_OutputRect.width} + 1) * 16;
    if (bytes + 16 > INT32_MAX)
        ThrowBitmapSizeTooLarge();
    TvkArrayBuffer::Reserve(m_AccumulatorBuffer, static_cast<std::int32_t>(bytes + 16));
    const auto address = reinterpret_cast<std::uintptr_t>(m_AccumulatorBuffer.Data());
    m_Accumulator = reinterpret_cast<float*>(m_AccumulatorBuffer.Data() + (16 - address % 16) % 16);
    // The route is read once per run, never per pixel.
    m_Kernels = UseSSE2() ? &Sse2BlockResizeKernels() : &PlainBlockResizeKernels();
    StartOutputRow(m_OutputRect.y);
}

void TvkBlockResizeBitmapStreamer::StartOutputRow(int row)
{
    const int first = Saturated(NearestSource(row, m_VertReciprocal, m_BlockHeight) - (m_BlockHeight - 1) / 2);
    m_NextRequiredSourceLine = first;
    m_LastBlockLine = Saturated(std::int64_t{first} + m_BlockHeight - 1);
    m_OutputRow = row;
    std::memset(m_Accumulator, 0, 16 * static_cast<std::size_t>(std::max(m_OutputRect.width, 0)));
}

void TvkBlockResizeBitmapStreamer::ProcessLine(int, const std::uint8_t* row, const TvkPixelFormat&, bool, int y,
                                               int& next)
{
    if (y != m_NextRequiredSourceLine)
        ThrowAssertionFailure("y == m_NextRequiredSourceLine", __FILE__, __LINE__);
    const TvkRect& input = m_RequiredInputRect;
    const TvkRect& output = m_OutputRect;
    const float start = (static_cast<float>(output.x) + 0.5f) * m_HorzReciprocal - 0.5f -
                        static_cast<float>((m_BlockWidth - 1) / 2) - static_cast<float>(input.x);
    m_Kernels->accumulate(reinterpret_cast<const float*>(row), input.width, m_Accumulator, output.width, start,
                          m_HorzReciprocal, m_BlockWidth);
    if (y != m_LastBlockLine)
        ++m_NextRequiredSourceLine;
    else
    {
        const float scale = 1.0f / static_cast<float>(std::int64_t{m_BlockHeight} * m_BlockWidth);
        if (scale != 1.0f)
            m_Kernels->scale(m_Accumulator, output.width, scale);
        const bool enlarging = m_VertFactor >= 1.0f;
        const std::int64_t first = enlarging ? RoundToInt(static_cast<float>(y) * m_VertFactor) : m_OutputRow;
        const std::int64_t end = enlarging ? RoundToInt(static_cast<float>(y + 1) * m_VertFactor) : first + 1;
        std::int64_t b = std::max<std::int64_t>(first, output.y);
        const std::int64_t stop = std::min<std::int64_t>(end, std::int64_t{output.y} + output.height);
        while (b < stop)
            b = PushLine(reinterpret_cast<const std::uint8_t*>(m_Accumulator), kWorkingFormat, true,
                         static_cast<int>(b), output.x, Saturated(std::int64_t{output.x} + output.width));
        StartOutputRow(Saturated(b));
        // An output row whose centre falls on a tie between two source rows would ask for the
        // row just used again, which produces nothing new: enlarging always moves on.
        if (enlarging && m_NextRequiredSourceLine <= y)
        {
            m_NextRequiredSourceLine = y + 1;
            m_LastBlockLine = y + 1;
        }
    }
    next = m_NextRequiredSourceLine;
}
