// The coverage alpha of a destination and the crop circle of a circular-fisheye panorama.
#include "TvkPanoramaWarper.h"

#include "TvkMemBitmap.h"
#include "TvkMemBitmapImpl.h"
#include "TvkRounding.h"
#include "TvkWarpImageParams.h"
#include "TvkWarpProgress.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Writes the full or the empty alpha into the alpha samples of a destination row.
class AlphaWriter
{
public:
    // The full value is prepared once: a float bitmap takes the bytes of FullScaleOf, while
    // integer samples use 0xff in each byte, the largest unsigned value at any sample size. m_Full
    // has four bytes, which is the room a 32-bit sample needs.
    explicit AlphaWriter(const TvkPixelFormat& format)
        : m_SampleBytes(format.BytesPerSample()), m_PixelBytes(format.BytesPerPixel())
    {
        const float full = FullScaleOf(format.DataType());
        if (format.DataType() == vkpf32BitFloat)
            std::memcpy(m_Full, &full, sizeof full);
        else
            std::memset(m_Full, 0xff, sizeof m_Full);
    }

    void Write(std::uint8_t* row, int x, bool covered) const
    {
        static constexpr std::uint8_t kEmpty[4] = {};
        // Alpha is the last sample of a pixel. With four 16-bit channels a pixel has 8 bytes and a
        // sample 2, so column 3 writes at byte 3 * 8 + 8 - 2 = 30. The ptrdiff_t keeps the product
        // out of int arithmetic.
        std::memcpy(row + std::ptrdiff_t{x} * m_PixelBytes + m_PixelBytes - m_SampleBytes, covered ? m_Full : kEmpty,
                    m_SampleBytes);
    }

private:
    int m_SampleBytes;
    int m_PixelBytes;
    std::uint8_t m_Full[4] = {};
};

// The region of source positions that count as covered.
struct CoverageRegion
{
    explicit CoverageRegion(const TvkWarpImageParams& source)
    {
        const float width = static_cast<float>(source.width);
        const float height = static_cast<float>(source.height);
        const float cropLeft = static_cast<float>(source.cropLeft);
        const float cropTop = static_cast<float>(source.cropTop);
        const float cropRight = static_cast<float>(source.cropRight);
        const float cropBottom = static_cast<float>(source.cropBottom);
        circular = source.projection == vkwpCircularFisheye;
        if (circular)
        {
            // The circle is centred in the crop and takes its radius from the crop's width alone.
            // A crop from 100 to 900 across and 0 to 600 down gives centre (500, 300) and radius
            // 400, so the circle may reach beyond the crop's top and bottom; the box below cuts it
            // there.
            cx = (cropLeft + cropRight) * 0.5f;
            cy = (cropTop + cropBottom) * 0.5f;
            const float r = (cropRight - cropLeft) * 0.5f;
            r2 = r * r;
            // Half the side of the square inscribed in the circle, about 70.7 for a radius of 100.
            // Its corners lie on the circle, so a position inside it needs no distance test.
            const float h = std::sqrt(0.5f) * r;
            squareLeft = std::max(0.0f, cx - h);
            squareRight = std::min(width, cx + h);
            squareTop = std::max(0.0f, cy - h);
            squareBottom = std::min(height, cy + h);
        }
        // Widened a little, so positions that rounding puts just outside the image still count.
        left = std::max(0.0f, cropLeft) - 0.01f;
        top = std::max(0.0f, cropTop) - 0.01f;
        right = std::min(width, cropRight) + 0.01f;
        bottom = std::min(height, cropBottom) + 0.01f;
    }

    bool Covers(float x, float y) const
    {
        // The negated form also rejects NaN positions, because a comparison with NaN is false.
        if (!(left <= x && x < right && top <= y && y < bottom))
            return false;
        if (!circular)
            return true;
        if (squareLeft <= x && x < squareRight && squareTop <= y && y < squareBottom)
            return true;
        const float dx = x - cx;
        const float dy = y - cy;
        const float dx2 = dx * dx;
        const float dy2 = dy * dy;
        const float d2 = dx2 + dy2;
        return d2 <= r2;
    }

    bool circular = false;
    float cx = 0, cy = 0, r2 = 0;
    float squareLeft = 0, squareRight = 0, squareTop = 0, squareBottom = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
};
}

// Sets alpha from the source positions held in the warper's rows. Both covered and uncovered
// pixels are written, so earlier alpha in the rectangle is lost; the other channels stay as they
// are.
void TvkPanoramaWarper::WriteCoverage(TvkMultiLevelProgress* progress, const TvkWarpImageParams& source,
                                      TvkMemBitmap& destination, TvkRect rect, int dstX, int dstY) const
{
    const CoverageRegion region(source);
    // Clipping has to come before the loop, which indexes the position rows and the bitmap lines
    // without further checks.
    ClipCopyRects(rect, m_Width, m_Rows, dstX, dstY, destination.GetWidth(), destination.GetHeight());
    const TvkPixelFormat format = destination.GetPixelFormat();
    if (!format.HasAlpha())
        return;
    const AlphaWriter alpha(format);
    TvkBitmapAccess writing(destination, TvkBitmapAccess::Write);
    {
        TvkWarpProgressLevel level(progress);
        for (int i = 0; i < rect.height; ++i)
        {
            level.StepToItem(i, rect.height);
            destination.KeepLineMapped(dstY + i);
            std::uint8_t* row = destination.GetLine(dstY + i);
            // The pointers start at column rect.x, so xs[c] and ys[c] belong to destination column
            // dstX + c.
            const float* xs = RowX(rect.y + i) + rect.x;
            const float* ys = RowY(rect.y + i) + rect.x;
            for (int c = 0; c < rect.width; ++c)
                alpha.Write(row, dstX + c, region.Covers(xs[c], ys[c]));
        }
    }
    writing.Close();
}

// Clears alpha outside the crop circle and leaves pixels inside it alone, unlike WriteCoverage,
// which writes both values. destinationRow0 is the panorama row held by bitmap row 0, so a bitmap
// can hold one strip of the panorama.
void TvkPanoramaWarper::MaskCircularCrop(TvkMultiLevelProgress* progress, const TvkWarpImageParams& panorama,
                                         TvkMemBitmap& destination, int x0, int y0, int width, int height,
                                         int destinationRow0)
{
    const TvkPixelFormat format = destination.GetPixelFormat();
    if (panorama.projection != vkwpCircularFisheye || !format.HasAlpha())
        return;
    const double cx = (panorama.cropLeft + panorama.cropRight) * 0.5;
    const double cy = (panorama.cropTop + panorama.cropBottom) * 0.5;
    const double radius = (panorama.cropRight - panorama.cropLeft) * 0.5;
    const double r2 = radius * radius;
    const int bitmapWidth = destination.GetWidth();
    TvkRect rect{x0, y0, width, height};
    int unusedX = 0, unusedY = 0;
    ClipRect(rect, bitmapWidth, destination.GetHeight(), unusedX, unusedY);
    const AlphaWriter alpha(format);
    // A huge or NaN circle must not reach the rounding as a value outside int.
    auto edge = [&](double x) {
        // The limits lie one column beyond either side of the bitmap, so limiting x does not
        // change which columns are cleared.
        return RoundToInt(static_cast<float>(std::clamp(x, -1.0, bitmapWidth + 1.0)));
    };
    TvkBitmapAccess writing(destination, TvkBitmapAccess::Write);
    {
        TvkWarpProgressLevel level(progress);
        const int right = rect.x + rect.width;
        for (int i = 0; i < rect.height; ++i)
        {
            const int y = rect.y + i;
            // Distances are measured from pixel centres: bitmap row 10 with destinationRow0 = 200
            // is tested at 210.5.
            const double dy = (y + destinationRow0 + 0.5) - cy;
            const double q = r2 - dy * dy;
            // Columns inside..insideEnd - 1 lie in the circle; a row it misses (q NaN included)
            // loses every pixel.
            int inside = rect.x;
            int insideEnd = rect.x;
            if (q > 0.0)
            {
                const double m = std::sqrt(q);
                // Rounding the crossing picks the columns whose centres are inside. With cx = 50
                // and m = 20.3 the crossings 29.7 and 70.3 become 30 and 70, so columns 30 to 69
                // are kept. Clamping the end to at least inside stops the two loops below from
                // overlapping.
                inside = std::clamp(edge(cx - m), rect.x, right);
                insideEnd = std::clamp(edge(cx + m), inside, right);
            }
            // A row with nothing to clear is skipped before its line is mapped.
            if (inside == rect.x && insideEnd == right)
                continue;
            level.StepToItem(i, rect.height);
            destination.KeepLineMapped(y);
            std::uint8_t* row = destination.GetLine(y);
            for (int x = rect.x; x < inside; ++x)
                alpha.Write(row, x, false);
            for (int x = insideEnd; x < right; ++x)
                alpha.Write(row, x, false);
        }
    }
    writing.Close();
}
