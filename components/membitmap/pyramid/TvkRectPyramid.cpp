// The source pyramid of a warp: level building and the 2 x 2 pair rule of the box reduction.
#include "TvkRectPyramid.h"

#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Averages of integer samples truncate; the alpha-weighted colours and the halved alpha of
// unequal alphas round ties to even; float samples keep exact quotients.
template <typename Sample>
struct PairArithmetic
{
    static constexpr bool kInteger = !std::is_same_v<Sample, float>;

    static Sample Average(Sample p, Sample q)
    {
        if constexpr (kInteger)
            return static_cast<Sample>((std::uint32_t{p} + q) >> 1);
        else
            return 0.5f * (p + q);
    }
    static Sample Stored(float value)
    {
        if constexpr (kInteger)
            return static_cast<Sample>(RoundToInt(value));
        else
            return value;
    }
};

// Combines pixels p and q into out by the pair rule. Channels is the fixed channel count of
// a dedicated form, 0 for the general form that takes it at run time.
template <typename Sample, int Channels>
void CombinePair(const Sample* p, const Sample* q, Sample* out, int channels)
{
    using Arithmetic = PairArithmetic<Sample>;
    const int n = Channels > 0 ? Channels : channels;
    const int last = n - 1;
    if (n % 2 == 1 || p[last] == q[last])
    {
        for (int c = 0; c < n; ++c)
            out[c] = Arithmetic::Average(p[c], q[c]);
        return;
    }
    const float a1 = static_cast<float>(p[last]);
    const float a2 = static_cast<float>(q[last]);
    const float sum = a1 + a2;
    for (int c = 0; c < last; ++c)
    {
        const float weighted = a1 * static_cast<float>(p[c]) + a2 * static_cast<float>(q[c]);
        out[c] = Arithmetic::Stored(sum > 0.0f ? weighted / sum : weighted);
    }
    out[last] = Arithmetic::Stored(0.5f * sum);
}

// Destination pixel x of the half-width row pairs source pixels 2x and 2x + 1; an odd last
// pixel pairs with the transparent zero pixel when the format has alpha, else with itself.
template <typename Sample, int Channels>
void ReduceRowPairs(const std::uint8_t* sourceRow, int sourceWidth, std::uint8_t* outRow, int channels)
{
    const int n = Channels > 0 ? Channels : channels;
    const auto* source = reinterpret_cast<const Sample*>(sourceRow);
    auto* out = reinterpret_cast<Sample*>(outRow);
    const Sample zero[4] = {};
    const int width = (sourceWidth - 1) / 2 + 1;
    for (int x = 0; x < width; ++x, out += n)
    {
        const Sample* p = source + std::ptrdiff_t{2} * x * n;
        const Sample* q = 2 * x + 1 < sourceWidth ? p + n : (n % 2 == 0 ? zero : p);
        CombinePair<Sample, Channels>(p, q, out, n);
    }
}

template <typename Sample, int Channels>
void AverageRowPair(const std::uint8_t* upper, const std::uint8_t* lower, std::uint8_t* outRow, int width,
                    int channels)
{
    const int n = Channels > 0 ? Channels : channels;
    const auto* p = reinterpret_cast<const Sample*>(upper);
    const auto* q = reinterpret_cast<const Sample*>(lower);
    auto* out = reinterpret_cast<Sample*>(outRow);
    for (int x = 0; x < width; ++x, p += n, q += n, out += n)
        CombinePair<Sample, Channels>(p, q, out, n);
}

struct PairKernels
{
    void (*reduceRow)(const std::uint8_t*, int, std::uint8_t*, int);
    void (*averageRows)(const std::uint8_t*, const std::uint8_t*, std::uint8_t*, int, int);
};

template <typename Sample, int Channels>
constexpr PairKernels kPairKernels{&ReduceRowPairs<Sample, Channels>, &AverageRowPair<Sample, Channels>};

// The dedicated forms of the labelled formats, in kind order; the general forms serve the rest.
PairKernels SelectPairKernels(const TvkPixelFormat& format)
{
    constexpr PairKernels dedicated[kPixelKindCount - 1] = {
        kPairKernels<std::uint8_t, 3>,  kPairKernels<std::uint8_t, 4>, kPairKernels<std::uint16_t, 3>,
        kPairKernels<std::uint16_t, 4>, kPairKernels<float, 3>,        kPairKernels<float, 4>,
        kPairKernels<float, 1>,
    };
    const TvkPixelKind kind = KindOf(format);
    if (kind != TvkPixelKind::Any)
        return dedicated[static_cast<int>(kind)];
    switch (format.DataType())
    {
    case vkpf16BitInt:
        return kPairKernels<std::uint16_t, 0>;
    case vkpf32BitFloat:
        return kPairKernels<float, 0>;
    default:
        return kPairKernels<std::uint8_t, 0>;
    }
}

// Reads image row y of a bitmap that may be tiled, keeping only that row mapped.
void ReadSourceRow(TvkMemBitmap& source, int y, std::uint8_t* row)
{
    if (source.IsTiled())
        source.KeepTiledLineMapped(y);
    else
        source.KeepLineMapped(y);
    source.ReadLine(y, row);
}
}

void TvkRectPyramid::Assign(const TvkRectPyramid& other)
{
    if (this == &other)
        return;
    m_Levels = other.m_Levels;
    RebuildLevelPointers();
}

void TvkRectPyramid::SetBaseLevel(const TvkMemBitmap& bitmap)
{
    m_Levels.clear();
    m_Levels.emplace_back(bitmap);
    RebuildLevelPointers();
}

void TvkRectPyramid::RebuildLevelPointers()
{
    m_LevelPointers.clear();
    for (TvkMemBitmap& level : m_Levels)
        m_LevelPointers.push_back(&level);
}

void TvkRectPyramid::BuildLevels(TvkMultiLevelProgress* progress, int n)
{
    if (m_Levels.empty())
        ThrowAssertionFailure("numlevels > 0", __FILE__, __LINE__);
    const int existing = NumLevels();
    if (existing >= n)
        return;
    // Each level has a quarter of the pixels of the one before.
    double total = 0.0;
    for (double weight = 1.0, k = existing; k < n; ++k, weight *= 0.25)
        total += weight;
    struct Finish
    {
        TvkRectPyramid& pyramid;
        TvkMultiLevelProgress* progress;
        ~Finish()
        {
            pyramid.RebuildLevelPointers();
            if (progress)
                progress->Pop();
        }
    };
    if (progress)
        progress->Push();
    Finish finish{*this, progress};
    double done = 0.0;
    double weight = 1.0;
    for (int k = existing; k < n; ++k, weight *= 0.25)
    {
        done += weight;
        if (progress)
            progress->StepTo(done * 100.0 / total);
        TvkMemBitmap level;
        ReduceLevel(m_Levels.back(), level, progress);
        m_Levels.push_back(level);
    }
}

void TvkRectPyramid::ReduceLevel(TvkMemBitmap& source, TvkMemBitmap& destination, TvkMultiLevelProgress* progress)
{
    const int sourceWidth = source.GetWidth();
    const int sourceHeight = source.GetHeight();
    const TvkPixelFormat format = source.GetPixelFormat();
    const int width = (sourceWidth - 1) / 2 + 1;
    const int height = (sourceHeight - 1) / 2 + 1;
    destination.SetSizeAndFormat(width, height, format, false);
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return;
    TVK_ASSERT(format.IsValid());
    const PairKernels kernels = SelectPairKernels(format);
    const int channels = format.NumChannels();
    const std::size_t pixelBytes = format.BytesPerPixel();
    std::vector<std::uint8_t> sourceRow(pixelBytes * sourceWidth);
    std::vector<std::uint8_t> reduced[2] = {std::vector<std::uint8_t>(pixelBytes * width),
                                            std::vector<std::uint8_t>(pixelBytes * width)};

    TvkBitmapAccess reading(source, TvkBitmapAccess::Read);
    TvkBitmapAccess writing(destination, TvkBitmapAccess::Write);
    TvkProgressLevelScope level(progress, height);
    for (int y = 0; y < height; ++y)
    {
        level.StepToItem(y);
        destination.KeepLineMapped(y);
        std::uint8_t* out = destination.GetLine(y);
        for (int k = 0; k < 2 && 2 * y + k < sourceHeight; ++k)
        {
            ReadSourceRow(source, 2 * y + k, sourceRow.data());
            kernels.reduceRow(sourceRow.data(), sourceWidth, reduced[k].data(), channels);
        }
        // An odd last row pairs with a transparent zero row, or with itself without alpha.
        if (2 * y + 1 >= sourceHeight)
        {
            if (format.HasAlpha())
                std::memset(reduced[1].data(), 0, reduced[1].size());
            else
                reduced[1] = reduced[0];
        }
        kernels.averageRows(reduced[0].data(), reduced[1].data(), out, width, channels);
    }
    writing.Close();
    reading.Close();
}
