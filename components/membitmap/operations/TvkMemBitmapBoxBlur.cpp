// The vertical box blur by running column sums: a cost per pixel independent of the box height.
#include "TvkMemBitmap.h"

#include "RowBlur.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"

#include <algorithm>
#include <vector>

namespace
{
// The column sums of the rows of one window, in integers for pf24bit and pf32bit.
class TvkColumnSums
{
public:
    // Decides once between integer and float sums, and sizes just the vectors of that kind.
    // Integer sums return exactly to their earlier value when a row is subtracted, while float
    // sums may keep a small rounding rest.
    TvkColumnSums(const TvkPixelFormat& format, int width)
        : m_Format(format), m_Width(width), m_Bytes(IsByteRGB(format))
    {
        const std::size_t samples = static_cast<std::size_t>(width) * format.NumChannels();
        if (m_Bytes)
            m_Sums8.assign(samples, 0), m_Counts8.assign(width, 0);
        else
            m_Sums.assign(samples, 0.0f), m_Weights.assign(width, 0.0);
    }

    // A row must be subtracted with the same content it was added with, or its remainder stays in
    // all later windows.
    void Add(const std::uint8_t* row, bool subtract)
    {
        if (m_Bytes)
            AccumulateRowSums8(row, m_Sums8.data(), m_Counts8.data(), m_Format.NumChannels(), m_Width, subtract);
        else
            AccumulateRowSums(row, m_Sums.data(), m_Weights.data(), m_Format.NumChannels(), m_Format.DataType(),
                              m_Width, subtract);
    }

    // The mean over rows rows into out; with keepAlpha the alpha comes from source instead.
    void Mean(std::uint8_t* out, const std::uint8_t* source, std::int64_t rows, bool keepAlpha) const
    {
        const int channels = m_Format.NumChannels(), bytes = m_Format.BytesPerPixel();
        const bool alpha = m_Format.HasAlpha();
        const int colours = alpha ? channels - 1 : channels;
        for (int x = 0; x < m_Width; ++x, out += bytes, source += bytes)
        {
            if (m_Bytes)
            {
                const std::int64_t* sums = &m_Sums8[static_cast<std::size_t>(x) * channels];
                // Colours of a format with alpha are divided by the count kept per pixel column,
                // which may be zero and then yields 0. Without alpha the number of rows is the
                // divisor.
                const std::int64_t divisor = alpha ? m_Counts8[x] : rows;
                // Half the divisor is added to round to nearest: a sum of 11 over 4 gives (11 + 2)
                // / 4 = 3, where plain division gives 2.
                for (int c = 0; c < colours; ++c)
                    out[c] = static_cast<std::uint8_t>(divisor > 0 ? (sums[c] + divisor / 2) / divisor : 0);
                // Alpha is averaged over all rows of the window, not over the count used for the
                // colours.
                if (alpha)
                    out[3] = keepAlpha ? source[3] : static_cast<std::uint8_t>((sums[3] + rows / 2) / rows);
                continue;
            }
            const float* sums = &m_Sums[static_cast<std::size_t>(x) * channels];
            const double weight = m_Weights[x];
            // The threshold catches weights that are zero but for rounding left by subtraction;
            // dividing by them would give wild colours.
            for (int c = 0; c < colours; ++c)
                StoreNormalisedSample(out, m_Format.DataType(), c,
                                      weight > 1e-10 ? static_cast<float>(sums[c] / weight) : 0.0f);
            if (alpha)
                StoreNormalisedSample(out, m_Format.DataType(), channels - 1,
                                      keepAlpha ? NormalisedSample(source, m_Format.DataType(), channels - 1)
                                                : static_cast<float>(sums[channels - 1] / rows));
        }
    }

private:
    TvkPixelFormat m_Format;
    int m_Width;
    bool m_Bytes;
    std::vector<std::int64_t> m_Sums8, m_Counts8;
    std::vector<float> m_Sums;
    std::vector<double> m_Weights;
};
}

// Moves a window down the image: for each output row one source row enters the sums and one
// leaves. Source must be another record, as leaving rows are read again after the output at their
// position was written.
void TvkMemBitmap::BoxBlurVertFrom(TvkMemBitmap& source, int boxHeight, bool keepAlpha)
{
    RequireOtherRecord(source);
    if (source.IsEmpty())
    {
        CopyPixelsFrom(&source);
        return;
    }
    const int width = source.GetWidth(), height = source.GetHeight();
    const TvkPixelFormat format = source.GetPixelFormat();
    SetSizeAndFormat(width, height, format, false);
    TvkBitmapAccess writing(*this, TvkBitmapAccess::Write);
    TvkBitmapAccess reading(source, TvkBitmapAccess::Read);
    {
        TvkProgressLevelScope level(m_Progress, height);
        // Sizes below 1 act as 1, which copies the rows' window of one. A box of 5 covers y - 2 to
        // y + 2; an even box reaches one row further up, so 4 covers y - 2 to y + 1. The 64-bit
        // type keeps y + box from overflowing.
        const std::int64_t box = std::max(boxHeight, 1), above = box / 2;
        TvkColumnSums sums(format, width);
        // The window of output row y: rows y - above .. y - above + box - 1 inside the image.
        const auto add = [&](std::int64_t row, bool subtract) {
            // Rows outside the image are left out, so the window shrinks at the top and bottom
            // instead of repeating edge rows.
            if (row < 0 || row >= height)
                return;
            source.KeepLineMapped(static_cast<int>(row));
            sums.Add(source.GetLine(static_cast<int>(row)), subtract);
            source.CheckMemoryBudget();
        };
        // Loads the first window except its last row, which the main loop adds. For a box of 5
        // these are rows -2 to 1, and output row 0 then adds row 2.
        for (std::int64_t row = -above; row < box - above - 1; ++row)
            add(row, false);
        for (int y = 0; y < height; ++y)
        {
            level.StepToItem(y);
            add(y - above + box - 1, false);
            add(y - above - 1, true);
            // Counts the window's rows inside the image. With height 10 and box 5, row 0 gives 2 -
            // 0 + 1 = 3 and row 5 gives 5. Row y itself is in its window, so the count is at least
            // 1 and can be a divisor.
            const std::int64_t rows =
                std::min<std::int64_t>(height - 1, y - above + box - 1) - std::max<std::int64_t>(0, y - above) + 1;
            // The row at y is needed again for keepAlpha, and mapping other rows came in between.
            source.KeepLineMapped(y);
            KeepLineMapped(y);
            sums.Mean(GetLine(y), source.GetLine(y), rows, keepAlpha);
        }
    }
    reading.Close();
    writing.Close();
}
