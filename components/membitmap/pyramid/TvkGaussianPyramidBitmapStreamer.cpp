// The pyramid expand node of the line pipeline and the developer run that drives it.
#include "TvkGaussianPyramidBitmapStreamer.h"

#include "Tvk64BitFileStream.h"
#include "TbqSimdSwitch.h"
#include "TvkException.h"
#include "TvkGaussExpandKernels.h"
#include "TvkPyramidProjectionParams.h"
#include "TvkReplacingFile.h"

#include <cmath>

namespace
{
// Turns the rows of a coarse pyramid level into rows of the next finer one as they stream through.
// InputRectFor maps a wanted output rectangle to the coarse rows and columns it depends on; Begin
// sizes the buffers by it and picks the kernels. ProcessLine then takes coarse rows in ascending
// order without gaps, keeps the latest three in m_Ring and expands them vertically to two rows,
// and PushOutputRow widens those inside the output and passes them on. Rows beyond a mirrored pole
// are made by reflection instead of being received.
constexpr TvkPixelFormat kWorkingFormat(4, vkpf32BitFloat);

std::int64_t FloorHalf(std::int64_t value)
{
    // Integer division truncates towards zero, so negative values are rounded by hand: -1 gives -1
    // and -3 gives -2, where / alone would give 0 and -1.
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

std::int64_t CeilHalf(std::int64_t value)
{
    return -FloorHalf(-value);
}

TvkPyramidProjectionParams LatitudeRecord(const TvkExpandLevelParams& level)
{
    TvkPyramidProjectionParams params;
    params.horzstretchmode = level.horzstretchmode;
    params.full360width = level.full360width;
    return params;
}

// 16-byte aligned place in a float vector.
float* Aligned(std::vector<float>& buffer, std::size_t at)
{
    auto* base = buffer.data();
    const auto misalignment = reinterpret_cast<std::uintptr_t>(base) % 16;
    return base + (misalignment ? (16 - misalignment) / 4 : 0) + at;
}
}

TvkGaussExpandBitmapStreamer::TvkGaussExpandBitmapStreamer()
{
    m_Ring.Reset();
}

TvkRect TvkGaussExpandBitmapStreamer::InputRectFor(const TvkRect& output, bool clip) const
{
    const std::int64_t W = m_OutputParams.full360width;
    const int M = m_OutputParams.horzstretchmode;
    std::int64_t e = 2;
    if (W > 0 && M != 0)
    {
        const TvkPyramidProjectionParams params = LatitudeRecord(m_OutputParams);
        const double lat0 = RowToLatitude(output.y, params);
        const double lat1 = RowToLatitude(output.y + output.height - 1, params);
        const double m = std::min(std::cos(lat0), std::cos(lat1));
        const double s = std::abs(lat1 - lat0) >= M_PI || m <= 0 ? double(W) : std::min(double(W), 1 / m);
        // The blur's three boxes have a total width of about 9 times the stretch and reach half of
        // that to either side: stretch 1 gives 9 / 2 = 4 finer columns, stretch 2 gives 18 / 2 =
        // 9.
        e = std::int64_t(std::trunc(std::trunc(9 * s + 0.5) / 2));
    }
    // Without stretch e is 2: output columns 10 .. 13 need coarse columns 4 .. 7, since 10 weighs
    // 4, 5 and 6, and 13 averages 6 and 7.
    std::int64_t ix = CeilHalf(output.x - e);
    std::int64_t iw = CeilHalf(std::int64_t{output.x} + output.width + e) - ix;
    if (W > 0 && iw >= CeilHalf(W))
    {
        ix = 0;
        iw = CeilHalf(W);
    }
    // Output starting at row 0 yields -1 here. With mirrored poles GetRequiredInputRect clips that
    // row away, while Begin leaves it in, which is how ProcessLine knows that it must reflect the
    // first row.
    std::int64_t iy = FloorHalf(std::int64_t{output.y} - 1);
    std::int64_t end = FloorHalf(std::int64_t{output.y} + output.height + 3);
    if (clip && W > 0 && M == 1)
    {
        if (!(output.y >= 0))
            ThrowAssertionFailure("sourcerect.y >= 0", __FILE__, __LINE__);
        if (!(std::int64_t{output.y} + output.height <= m_OutputParams.GetFull180Height()))
            ThrowAssertionFailure("sourcerect.y+sourcerect.height <= sourceprojectionparams.GetFull180Height()",
                                  __FILE__, __LINE__);
        iy = std::max<std::int64_t>(iy, 0);
        end = std::min(end, CeilHalf(CeilHalf(W)));
    }
    return {int(ix), int(iy), int(iw), int(end - iy)};
}

TvkRect TvkGaussExpandBitmapStreamer::GetRequiredInputRect()
{
    return InputRectFor(IsStarted() ? m_OutputRect : GetOutputRect(), true);
}

void TvkGaussExpandBitmapStreamer::GetInputPixelFormat(TvkPixelFormat& format, bool& premultiplied)
{
    format = kWorkingFormat;
    premultiplied = true;
}

void TvkGaussExpandBitmapStreamer::Begin()
{
    m_SourceRect = InputRectFor(m_OutputRect, false);
    m_InputFull180Height = m_InputParams.GetFull180Height();
    m_NextRequiredSourceLine = m_SourceRect.y;
    m_MirrorPoles = m_InputParams.full360width > 0 && m_InputParams.horzstretchmode == 1;
    m_Stretched = m_InputParams.full360width > 0 && m_InputParams.horzstretchmode != 0;
    m_Ring.Allocate(3, m_SourceRect.width * 16);
    const auto inputFloats = std::size_t(4) * std::size_t(std::max(m_SourceRect.width, 0));
    const auto outputFloats = std::size_t(4) * std::size_t(std::max(m_OutputRect.width, 0));
    // One buffer holds the two vertically expanded rows and then the output row, which therefore
    // starts 8 floats per input pixel in; the last 4 floats leave room for alignment.
    m_Lines.resize(2 * inputFloats + outputFloats + 4);
    m_Scratch.resize(4 * (4 * inputFloats + 2 * outputFloats) + 4);
    m_Wrapped.resize(outputFloats + 16 + 4);
    m_Kernels = UseSSE2() ? &Sse2GaussExpandKernels() : &PlainGaussExpandKernels();
}

void TvkGaussExpandBitmapStreamer::ExpandHorizontally(const float* expanded, float* out)
{
    const TvkRect& output = m_OutputRect;
    const bool odd = (output.x % 2) != 0;
    const int turn = m_InputParams.full360width;
    if (turn > 0 && m_SourceRect.x == 0 && m_SourceRect.width == turn)
    {
        // The whole circle without stretch: the columns beyond its ends come round from the other end.
        const std::int64_t first = FloorHalf(std::int64_t{output.x} - 1);
        const std::int64_t count = CeilHalf(std::int64_t{output.x} + output.width) - first + 2;
        float* gathered = Aligned(m_Wrapped, 0);
        for (std::int64_t k = 0; k < count; ++k)
        {
            // The remainder of a negative number is negative in C++, so the turn is added and the
            // remainder taken again. For a turn of 4 and output columns 0 .. 7, first is -1 and
            // count 7, which gathers columns 3, 0, 1, 2, 3, 0, 1.
            const std::int64_t column = ((first + k) % turn + turn) % turn;
            std::copy(expanded + 4 * column, expanded + 4 * column + 4, gathered + 4 * k);
        }
        m_Kernels->expandHorizontal(gathered, out, output.width, odd);
        return;
    }
    m_Kernels->expandHorizontal(expanded, out, output.width, odd);
}

void TvkGaussExpandBitmapStreamer::PushOutputRow(const float* expanded, const TvkPixelFormat& format,
                                                 bool premultiplied, int t)
{
    const TvkRect& output = m_OutputRect;
    if (t < output.y || t >= std::int64_t{output.y} + output.height)
        return;
    float* out = Aligned(m_Lines, 8 * std::size_t(m_SourceRect.width));
    if (m_Stretched)
    {
        const double c = std::cos(RowToLatitude(t, LatitudeRecord(m_OutputParams)));
        // The blur answers an x beyond 1e6 with the mean of the turn, so the finite 1e10 at a
        // cosine of 0 gives one colour along the whole row without a division by 0.
        const auto stretch = static_cast<float>(c == 0 ? 1e10 : std::abs(1 / c));
        m_Kernels->stretchedExpand(expanded, out, m_SourceRect.x, m_SourceRect.width, output.x, output.width,
                                   m_InputParams.full360width, stretch, Aligned(m_Scratch, 0));
    }
    else
        ExpandHorizontally(expanded, out);
    PushLine(reinterpret_cast<const std::uint8_t*>(out), format, premultiplied, t, output.x,
             output.x + output.width);
}

void TvkGaussExpandBitmapStreamer::ProcessLine(int, const std::uint8_t* row, const TvkPixelFormat& format,
                                               bool premultiplied, int y, int&)
{
    if (!IsStarted())
        return;
    const auto* incoming = reinterpret_cast<const float*>(row);
    const int width = m_SourceRect.width;
    if (m_MirrorPoles && m_NextRequiredSourceLine < 0)
    {
        TVK_ASSERT(m_NextRequiredSourceLine == -1);
        TVK_ASSERT(y == 0);
        // After the push below, this zero row is the oldest of the three and the reflection the
        // middle one. It enters only output row -2, which is not delivered.
        std::fill_n(reinterpret_cast<float*>(m_Ring.GetLine(-1)), 4 * std::size_t(width), 0.0f);
        m_Kernels->reflect(incoming, reinterpret_cast<float*>(m_Ring.GetLine(0)), m_SourceRect.x, width,
                           m_InputParams.full360width);
        m_NextRequiredSourceLine = 0;
    }
    TVK_ASSERT(y == m_NextRequiredSourceLine);
    ++m_NextRequiredSourceLine;
    m_Ring.Push(row);
    float* a = Aligned(m_Lines, 0);
    float* b = a + 4 * std::size_t(width);
    // Coarse row y completes output rows 2y - 2 and 2y - 1: row 6 gives 10, from rows 4, 5 and 6,
    // and 11, from 5 and 6.
    for (std::int64_t i = 2 * std::int64_t{y} - 2;; i += 2)
    {
        // Skips the first pushes, when the ring does not yet hold the rows needed. With an odd
        // first output row, a is still computed from a line not yet pushed, but PushOutputRow
        // drops it.
        if (i + 1 >= m_OutputRect.y)
        {
            m_Kernels->expandVertical(reinterpret_cast<const float*>(m_Ring.GetLine(-2)),
                                      reinterpret_cast<const float*>(m_Ring.GetLine(-1)),
                                      reinterpret_cast<const float*>(m_Ring.GetLine(0)), a, b, width);
            PushOutputRow(a, format, premultiplied, int(i));
            PushOutputRow(b, format, premultiplied, int(i + 1));
        }
        if (!m_MirrorPoles || y != m_InputFull180Height - 1)
            break;
        // The row below the last one of the level is this row reflected.
        ++y;
        // Makes a new line without copying one in; reflect then fills it from the incoming row.
        // The loop runs once more for the last two output rows and stops, because y now equals the
        // level's height.
        m_Ring.Push(nullptr);
        m_Kernels->reflect(incoming, reinterpret_cast<float*>(m_Ring.GetLine(0)), m_SourceRect.x, width,
                           m_InputParams.full360width);
    }
}

void RunExpandStreamerTest(const std::string& inputPath, const std::string& outputPath)
{
    TvkMemBitmap image;
    {
        Tvk64BitFileStream input(wxString::FromUTF8(inputPath), 1);
        image.LoadTIFF(input, false);
    }
    TvkMemBitmap expanded;
    expanded.SetSizeAndFormat(2 * image.GetWidth(), 2 * image.GetHeight(), 4, vkpf8BitInt, false);
    TvkSourceBitmapStreamer source(image);
    TvkGaussExpandBitmapStreamer expand;
    // Both levels are described as a full turn as wide as their bitmaps, so columns wrap and the
    // poles are mirrored.
    expand.m_OutputParams = {1, 2 * image.GetWidth()};
    expand.m_InputParams = {1, image.GetWidth()};
    TvkDestBitmapStreamer destination(expanded);
    source.AddConsumer(&expand, 0);
    expand.AddConsumer(&destination, 0);
    source.Run(nullptr);
    WriteReplacingFile(wxString::FromUTF8(outputPath),
                       [&](Tvk64BitStream& output) { expanded.SaveTIFF(output, nullptr); });
}
