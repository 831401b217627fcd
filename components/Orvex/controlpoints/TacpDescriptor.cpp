// Rotation-invariant corner descriptors: the sample pattern and the 80-value brightness vectors.
#include "TacpDescriptor.h"

#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkMemBitmapImpl.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

int MakeDescriptorSamples(double radius, double* xOffsets, double* yOffsets, int gridSize)
{
    const double step = 2 * radius / gridSize;
    const double first = -radius * (gridSize - 1) / gridSize;
    int count = 0;
    for (int j = 0; j < gridSize; ++j)
    {
        const double x = first + j * step;
        for (int k = 0; k < gridSize; ++k)
        {
            const double y = first + k * step;
            if (x * x + y * y < radius * radius)
            {
                xOffsets[count] = x;
                yOffsets[count] = y;
                ++count;
            }
        }
    }
    return count;
}

namespace
{
// Alpha on the 8-bit scale of one mask pixel.
int AlphaOf(const std::uint8_t* pixel, const TvkPixelFormat& format)
{
    const int alphaIndex = format.NumChannels() - 1;
    switch (format.DataType())
    {
    case vkpf8BitInt:
        return pixel[alphaIndex];
    case vkpf16BitInt:
    {
        const int q = reinterpret_cast<const std::uint16_t*>(pixel)[alphaIndex];
        return (q - q / 256 + 128) / 256;
    }
    default:
    {
        const float alpha = reinterpret_cast<const float*>(pixel)[alphaIndex];
        if (alpha >= 1)
            return 255;
        if (!(alpha > 0))
            return 0;
        return RoundToInt(255 * alpha);
    }
    }
}

// The pixels of the disc: per row, the first and last column (both included).
struct Disc
{
    int centreX;
    int centreY;
    int radius;

    // visit(dy, first column, last column, row of the float bitmap) for every disc row.
    template <class Visit>
    void ForEachRow(TvkMemBitmap& bitmap, Visit visit) const
    {
        for (int dy = -radius; dy <= radius; ++dy)
        {
            const double half = std::sqrt(static_cast<double>(radius) * radius - static_cast<double>(dy) * dy);
            const int first = static_cast<int>(std::trunc(centreX - half + 0.5));
            const int last = static_cast<int>(std::trunc(centreX + half + 0.5));
            if (!visit(dy, first, last, reinterpret_cast<const float*>(bitmap.GetLine(centreY + dy))))
                return;
        }
    }
};

// Mean of the disc; false when a disc pixel of the mask is less than half opaque.
bool DiscMean(TvkMemBitmap& bitmap, const Disc& disc, TvkMemBitmap* mask, double& mean, int& count)
{
    double sum = 0;
    count = 0;
    bool opaque = true;
    disc.ForEachRow(bitmap, [&](int dy, int first, int last, const float* row) {
        for (int x = first; x <= last; ++x)
            sum += row[x];
        count += last - first + 1;
        if (!mask)
            return true;
        const std::uint8_t* maskRow = mask->GetLine(disc.centreY + dy);
        const TvkPixelFormat& format = mask->GetPixelFormat();
        for (int x = first; x <= last && opaque; ++x)
            opaque = AlphaOf(maskRow + static_cast<std::size_t>(x) * format.BytesPerPixel(), format) >= 128;
        return opaque;
    });
    mean = sum / count;
    return opaque;
}

struct Moments
{
    double squares = 0;
    double alongX = 0;
    double alongY = 0;
    double absolute = 0;
};

Moments DiscMoments(TvkMemBitmap& bitmap, const Disc& disc, double mean)
{
    Moments moments;
    disc.ForEachRow(bitmap, [&](int dy, int first, int last, const float* row) {
        for (int x = first; x <= last; ++x)
        {
            const double d = row[x] - mean;
            moments.squares += d * d;
            moments.alongX += d * (x - disc.centreX);
            moments.alongY += d * dy;
            moments.absolute += std::fabs(d);
        }
        return true;
    });
    return moments;
}

// The mean-free brightness around (x, y), weighted by a cone of radius w.
double SampleWindow(TvkMemBitmap& bitmap, double x, double y, double w, double mean)
{
    const int x0 = std::max(0, static_cast<int>(std::floor(x - w)));
    const int x1 = std::min(bitmap.GetWidth(), static_cast<int>(std::floor(x + w)) + 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(y - w)));
    const int y1 = std::min(bitmap.GetHeight(), static_cast<int>(std::floor(y + w)) + 1);
    // Pixels whose squared distance passes this lie so far beyond the cone that the rounding of
    // the root cannot bring them back inside: their weight would be below 0, so they are skipped
    // before it. Any other radius skips nothing here. The distance is the root of the rounded
    // sum of squares: the library's hypot, exact to an ulp, cost more than the rest of the
    // descriptor, and the last bit it would add vanishes in the float sample of the window.
    const double beyond = w > 0 ? w * w * (1 + 1e-6) : std::numeric_limits<double>::infinity();
    double weighted = 0;
    double weights = 0;
    for (int py = y0; py < y1; ++py)
    {
        const auto* row = reinterpret_cast<const float*>(bitmap.GetLine(py));
        const double dy = py - y;
        for (int px = x0; px < x1; ++px)
        {
            const double dx = px - x;
            const double squared = dx * dx + dy * dy;
            if (squared > beyond)
                continue;
            const double t = 1 - std::sqrt(squared) / w;
            if (t <= 0)
                continue;
            weighted += t * (row[px] - mean);
            weights += t;
        }
    }
    return weights > 0 ? weighted / weights : weighted;
}
}

bool GetFloatFeatureVector(TvkMemBitmap& bitmap, int x, int y, int discRadius, const TacpDescriptorPattern& pattern,
                           TvkMemBitmap* mask, TacpDiscFeature& feature, float* values)
{
    if (!(bitmap.GetPixelFormat() == pfFloat))
        throw TvkException(TranslateText(wxString::FromUTF8("像素格式应该是 pfFloat!")));
    if (mask && !mask->GetPixelFormat().HasAlpha())
        mask = nullptr;
    TvkBitmapAccess access(bitmap, TvkBitmapAccess::Read);
    std::optional<TvkBitmapAccess> maskAccess;
    if (mask)
        maskAccess.emplace(*mask, TvkBitmapAccess::Read);
    const int c = discRadius;
    if (x - c < 0 || x + c >= bitmap.GetWidth() || y - c < 0 || y + c >= bitmap.GetHeight())
        return false;
    const Disc disc{x, y, c};
    double mean = 0;
    int count = 0;
    if (!DiscMean(bitmap, disc, mask, mean, count))
        return false;
    const Moments moments = DiscMoments(bitmap, disc, mean);
    const double deviation = std::sqrt(moments.squares / count);
    feature.deviation = static_cast<float>(deviation);
    if (!(mean * pattern.minContrast <= moments.absolute / count))
        return false;
    // A flat or black disc has no moment to turn by; refusing it here keeps NaN out of the angle.
    const double scale = moments.absolute * deviation;
    if (!(scale > 0))
        return false;
    const double mx = moments.alongX / scale;
    const double my = moments.alongY / scale;
    const double strength = std::sqrt(mx * mx + my * my);
    feature.strength = static_cast<float>(strength);
    if (!std::isfinite(strength) || strength < 0.01)
        return false;
    const double theta = std::atan2(my, mx);
    feature.orientation = static_cast<float>(theta * 180 / std::numbers::pi);
    const double cosTheta = std::cos(theta);
    const double sinTheta = std::sin(theta);
    for (int i = 0; i < pattern.count; ++i)
    {
        const double r = pattern.xOffsets[i];
        const double s = pattern.yOffsets[i];
        values[i] = static_cast<float>(SampleWindow(bitmap, x + r * cosTheta - s * sinTheta,
                                                    y + r * sinTheta + s * cosTheta, pattern.windowRadius, mean));
    }
    NormalizeVector(values, pattern.count);
    return true;
}

bool GetFeatureVector(TvkMemBitmap& bitmap, int x, int y, int discRadius, const TacpDescriptorPattern& pattern,
                      TvkMemBitmap* mask, TacpDiscFeature& feature, std::int16_t* values)
{
    std::vector<float> floats(static_cast<std::size_t>(std::max(pattern.count, 0)));
    const bool described = GetFloatFeatureVector(bitmap, x, y, discRadius, pattern, mask, feature, floats.data());
    for (int i = 0; i < pattern.count; ++i)
    {
        // A sample window reaches past the disc, so a non-finite source pixel may land here.
        const float v = std::isnan(floats[i]) ? 0.0f : std::clamp(floats[i], -1.0f, 1.0f);
        values[i] = static_cast<std::int16_t>(std::floor(static_cast<double>(32767 * v) + 0.5));
    }
    return described;
}

void NormalizeVector(float* values, int count)
{
    long double squares = 0;
    for (int i = 0; i < count; ++i)
        squares += static_cast<long double>(values[i]) * values[i];
    const long double length = std::sqrt(squares);
    if (!(length > 0.0001L))
        return;
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<float>(values[i] / length);
}
