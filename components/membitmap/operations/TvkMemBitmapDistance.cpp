// The distance map: for every pixel the distance to the nearest transparent pixel, crop-circle
// pixel or virtual pixel beyond the border, by vector propagation.
#include "TvkMemBitmap.h"

#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>

namespace
{
struct TvkNeighbour
{
    int dx, dy;
};

// Each pass sweeps in one diagonal direction and looks at the neighbours already visited in
// it, row offset first. Three sweeps leave some pixels of concave masks a few pixels too far;
// the fourth direction closes them.
struct TvkDistancePass
{
    bool downwards;
    bool rightwards;
    TvkNeighbour neighbours[3];
};

constexpr TvkDistancePass kPasses[] = {
    {true, true, {{-1, -1}, {0, -1}, {-1, 0}}},
    {false, false, {{1, 0}, {0, 1}, {1, 1}}},
    {true, false, {{0, -1}, {1, -1}, {1, 0}}},
    {false, true, {{-1, 0}, {-1, 1}, {0, 1}}},
};
constexpr int kPassCount = static_cast<int>(std::size(kPasses));

// The image's own outside pixels: transparent (alpha below half) or at or beyond the circle.
class TvkOutsideTest
{
public:
    TvkOutsideTest(const TvkPixelFormat& format, double centreX, double centreY, double radius)
        : m_Format(format), m_UseCircle(radius >= 0), m_CentreX(static_cast<float>(centreX)),
          m_CentreY(static_cast<float>(centreY)), m_Radius2(static_cast<float>(radius) * static_cast<float>(radius))
    {
    }

    bool Propagates() const { return m_Format.HasAlpha() || m_UseCircle; }

    bool IsOutside(const std::uint8_t* row, int x, int y) const
    {
        if (m_UseCircle)
        {
            const float dx = static_cast<float>(x) - m_CentreX, dy = static_cast<float>(y) - m_CentreY;
            if (dx * dx + dy * dy >= m_Radius2)
                return true;
        }
        if (!m_Format.HasAlpha())
            return false;
        const std::uint8_t* pixel = row + static_cast<std::size_t>(x) * m_Format.BytesPerPixel();
        const int alpha = m_Format.NumChannels() - 1;
        switch (m_Format.DataType())
        {
        case vkpf8BitInt:
            return pixel[alpha] < 128;
        case vkpf16BitInt:
            return pixel[2 * alpha + 1] < 128; // the high byte of the little-endian sample
        default:
            return !(SampleAsFloat(pixel, vkpf32BitFloat, alpha) >= 0.5f); // NaN counts as transparent
        }
    }

private:
    TvkPixelFormat m_Format;
    bool m_UseCircle;
    float m_CentreX, m_CentreY, m_Radius2;
};

// The vector from the nearest virtual border pixel: straight across to the nearest side.
void BorderVector(int x, int y, int width, int height, int& vx, int& vy)
{
    const int dx = x + 1 <= width - x ? x + 1 : x - width;
    const int dy = y + 1 <= height - y ? y + 1 : y - height;
    if (std::abs(dx) < std::abs(dy))
        vx = dx, vy = 0;
    else
        vx = 0, vy = dy;
}

std::int64_t LengthSquared(std::int64_t vx, std::int64_t vy)
{
    return vx * vx + vy * vy;
}
}

void TvkMemBitmap::CreateDistanceMap(TvkMemBitmap& target, bool squared, double centreX, double centreY, double radius)
{
    target.RequireOtherRecord(*this);
    const int width = GetWidth(), height = GetHeight();
    const TvkPixelFormat format = GetPixelFormat();
    const TvkOutsideTest outside(format, centreX, centreY, radius);
    const bool propagate = outside.Propagates();
    const int passes = propagate ? kPassCount : 1;

    TvkProgressLevelScope level(m_Progress, passes);
    std::optional<TvkBitmapAccess> reading;
    if (format.HasAlpha())
        reading.emplace(*this, TvkBitmapAccess::Read);
    TvkMemBitmap vectors;
    target.SetSizeAndFormat(width, height, 1, vkpf32BitFloat, false);
    if (propagate)
        vectors.SetSizeAndFormat(width, height, 2, vkpf32BitFloat, false);
    TvkBitmapAccess writing(target, TvkBitmapAccess::Write);
    std::optional<TvkBitmapAccess> vectorWriting;
    if (propagate)
        vectorWriting.emplace(vectors, TvkBitmapAccess::Write);
    const bool empty = width <= 0 || height <= 0;

    bool outsideFound = false;
    for (int p = 0; p < passes && !empty; ++p)
    {
        if (p > 0 && !outsideFound)
            break;
        const TvkDistancePass& pass = kPasses[p];
        const bool last = p == passes - 1;
        level.StepToItem(p);
        TvkProgressLevelScope rowLevel(m_Progress, height);
        for (int i = 0; i < height; ++i)
        {
            rowLevel.StepToItem(i);
            const int y = pass.downwards ? i : height - 1 - i;
            const int neighbourY = pass.downwards ? y - 1 : y + 1;
            const bool neighbourRowInside = neighbourY >= 0 && neighbourY < height;
            target.KeepLineMapped(y);
            auto* distances = reinterpret_cast<float*>(target.GetLine(y));
            const std::uint8_t* image = nullptr;
            if (p == 0 && format.HasAlpha())
            {
                KeepLineMapped(y);
                image = GetLine(y);
            }
            float* row = nullptr;
            const float* neighbourRow = nullptr;
            if (propagate)
            {
                vectors.KeepLinesMapped(y, neighbourRowInside ? neighbourY : -1);
                row = reinterpret_cast<float*>(vectors.GetLine(y));
                if (neighbourRowInside)
                    neighbourRow = reinterpret_cast<const float*>(vectors.GetLine(neighbourY));
            }
            for (int j = 0; j < width; ++j)
            {
                const int x = pass.rightwards ? j : width - 1 - j;
                int vx = 0, vy = 0;
                if (p > 0)
                    vx = static_cast<int>(row[2 * x]), vy = static_cast<int>(row[2 * x + 1]);
                else if (outside.IsOutside(image, x, y))
                    outsideFound = true;
                else
                    BorderVector(x, y, width, height, vx, vy);
                std::int64_t best = LengthSquared(vx, vy);
                if (outsideFound && best != 0)
                    for (const TvkNeighbour& n : pass.neighbours)
                    {
                        const int nx = x + n.dx;
                        if (nx < 0 || nx >= width || (n.dy != 0 && !neighbourRowInside))
                            continue;
                        const float* vector = (n.dy == 0 ? row : neighbourRow) + 2 * nx;
                        const int cx = static_cast<int>(vector[0]) - n.dx, cy = static_cast<int>(vector[1]) - n.dy;
                        const std::int64_t candidate = LengthSquared(cx, cy);
                        if (candidate < best)
                            best = candidate, vx = cx, vy = cy;
                    }
                if (propagate)
                    row[2 * x] = static_cast<float>(vx), row[2 * x + 1] = static_cast<float>(vy);
                distances[x] = last && !squared ? static_cast<float>(std::sqrt(static_cast<double>(best)))
                                                : static_cast<float>(best);
            }
            if (propagate)
                vectors.CheckMemoryBudget();
        }
    }
    if (propagate && !outsideFound && !squared && !empty)
    {
        // The border distances are exact already; only their roots are missing.
        level.StepToItem(passes - 1);
        target.ApplyArithmetic(4, 0.0, true);
    }
    if (vectorWriting)
        vectorWriting->Close();
    writing.Close();
    if (reading)
        reading->Close();
}
