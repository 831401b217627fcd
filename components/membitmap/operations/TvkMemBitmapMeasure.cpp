// Read-only measurements: difference at a placement, mean value, local maxima and bilinear samples.
#include "TvkMemBitmap.h"

#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// A double as a 64-bit integer, clamped first so that the conversion is defined; NaN gives 0.
std::int64_t ClampedInt64(double value)
{
    if (!(value == value))
        return 0;
    return static_cast<std::int64_t>(std::clamp(value, -9.0e18, 9.0e18));
}

// The channels that stand for red, green and blue: 0, 1, 2, or channel 0 three times for grey.
struct TvkColourChannels
{
    explicit TvkColourChannels(const TvkPixelFormat& format)
        : channel{0, format.NumChannels() >= 3 ? 1 : 0, format.NumChannels() >= 3 ? 2 : 0}
    {
    }
    int channel[3];
};

bool IsByteColour(const TvkPixelFormat& format)
{
    return format.DataType() == vkpf8BitInt && format.NumChannels() >= 3;
}
}

void TvkMemBitmap::GetDifferenceAt(TvkMemBitmap& other, double centreX, double centreY, int step, double& difference,
                                   double& weightSum)
{
    RequireOtherRecord(other);
    weightSum = 0;
    difference = 1.0;
    step = step <= 0 ? 1 : step;
    TvkBitmapAccess readingPatch(*this, TvkBitmapAccess::Read);
    TvkBitmapAccess readingOther(other, TvkBitmapAccess::Read);
    const std::int64_t width = GetWidth(), height = GetHeight();
    const std::int64_t otherWidth = other.GetWidth(), otherHeight = other.GetHeight();
    const std::int64_t x0 = ClampedInt64(std::floor(centreX - width * 0.5 + 0.5));
    const std::int64_t y0 = ClampedInt64(std::floor(centreY - height * 0.5 + 0.5));
    // The other bitmap's last column and row never take part.
    const std::int64_t uFirst = std::max<std::int64_t>(0, -x0);
    const std::int64_t uEnd = x0 + width >= otherWidth ? otherWidth - x0 - 1 : width;
    const std::int64_t vFirst = std::max<std::int64_t>(0, -y0);
    const std::int64_t vEnd = y0 + height >= otherHeight ? otherHeight - y0 - 1 : height;

    const TvkPixelFormat patchFormat = GetPixelFormat(), otherFormat = other.GetPixelFormat();
    const bool bytePath = IsByteColour(patchFormat) && IsByteColour(otherFormat);
    const TvkColourChannels patchColours(patchFormat), otherColours(otherFormat);
    double sum = 0;
    for (std::int64_t v = vEnd - 1; v >= vFirst; v -= step)
    {
        KeepLineMapped(static_cast<int>(v));
        other.KeepLineMapped(static_cast<int>(y0 + v));
        const std::uint8_t* patchRow = GetLine(static_cast<int>(v));
        const std::uint8_t* otherRow = other.GetLine(static_cast<int>(y0 + v));
        for (std::int64_t u = uFirst; u < uEnd; u += step)
        {
            const std::uint8_t* p = patchRow + u * patchFormat.BytesPerPixel();
            const std::uint8_t* o = otherRow + (x0 + u) * otherFormat.BytesPerPixel();
            double weight;
            double d2 = 0;
            if (bytePath)
            {
                int squares = 0;
                for (int k = 0; k < 3; ++k)
                    squares += (p[k] - o[k]) * (p[k] - o[k]);
                d2 = squares;
                const int pa = patchFormat.HasAlpha() ? p[3] : 255, oa = otherFormat.HasAlpha() ? o[3] : 255;
                weight = pa * oa / 65025.0;
            }
            else
            {
                float squares = 0;
                for (int k = 0; k < 3; ++k)
                {
                    const float d = NormalisedSample(p, patchFormat.DataType(), patchColours.channel[k]) -
                                    NormalisedSample(o, otherFormat.DataType(), otherColours.channel[k]);
                    squares += d * d;
                }
                d2 = squares;
                weight = NormalisedAlpha(p, patchFormat) * NormalisedAlpha(o, otherFormat);
            }
            sum += weight * d2;
            weightSum += weight;
        }
    }
    if (weightSum > 0)
        difference = std::sqrt(sum / weightSum / 3) / (bytePath ? 255.0 : 1.0);
    readingOther.Close();
    readingPatch.Close();
}

float TvkMemBitmap::GetAverageValue()
{
    TvkBitmapAccess reading(*this, TvkBitmapAccess::Read);
    const TvkPixelFormat format = GetPixelFormat();
    const int colours = format.NumChannels() - (format.HasAlpha() ? 1 : 0);
    // Double sums: a float weight stops growing at 2^24, which a few megapixels reach.
    double total = 0, weight = 0;
    {
        const int height = IsEmpty() ? 0 : GetHeight();
        TvkProgressLevelScope level(m_Progress, height);
        for (int y = 0; y < height; ++y)
        {
            level.StepToItem(y);
            KeepLineMapped(y);
            const std::uint8_t* pixel = GetLine(y);
            for (int x = 0; x < GetWidth(); ++x, pixel += format.BytesPerPixel())
            {
                float s = 0;
                for (int c = 0; c < colours; ++c)
                    s += NormalisedSample(pixel, format.DataType(), c);
                const double a = NormalisedAlpha(pixel, format);
                total += a * s;
                weight += a * colours;
            }
        }
    }
    reading.Close();
    return static_cast<float>(weight > 0 ? total / weight : total);
}

void TvkMemBitmap::GetPixelBilinear(double x, double y, float* values)
{
    TvkBitmapAccess reading(*this, TvkBitmapAccess::Read);
    const TvkPixelFormat format = GetPixelFormat();
    const int channels = format.NumChannels();
    std::fill(values, values + channels, 0.0f);
    if (x >= 0 && x < GetWidth() && y >= 0 && y < GetHeight())
    {
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const int x1 = x0 + 1 == GetWidth() ? x0 : x0 + 1, y1 = y0 + 1 == GetHeight() ? y0 : y0 + 1;
        const float fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
        KeepLinesMapped(y0, y1);
        const std::uint8_t* rows[2] = {GetLine(y0), GetLine(y1)};
        const std::uint8_t* pixels[4] = {rows[0] + x0 * format.BytesPerPixel(), rows[0] + x1 * format.BytesPerPixel(),
                                         rows[1] + x0 * format.BytesPerPixel(), rows[1] + x1 * format.BytesPerPixel()};
        float weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
        float total = 0;
        for (int i = 0; i < 4; ++i)
        {
            weights[i] *= NormalisedAlpha(pixels[i], format);
            total += weights[i];
        }
        if (total > 0.00001f)
        {
            const int colours = channels - (format.HasAlpha() ? 1 : 0);
            for (int c = 0; c < colours; ++c)
            {
                float sum = 0;
                for (int i = 0; i < 4; ++i)
                    sum += weights[i] * NormalisedSample(pixels[i], format.DataType(), c);
                values[c] = sum / total;
            }
            if (format.HasAlpha())
                values[channels - 1] = total;
        }
    }
    reading.Close();
}

void TvkMemBitmap::FindLocalMaxima(int radius, float threshold, std::vector<TvkLocalMaximum>& maxima)
{
    if (radius < 1)
        throw TvkException(TranslateText(wxString::FromUTF8("半径应该是正数")));
    if (GetPixelFormat() != pfFloat)
        throw TvkException(TranslateText(wxString::FromUTF8("像素格式应该是 pfFloat!")));
    TvkBitmapAccess reading(*this, TvkBitmapAccess::Read);
    maxima.clear();
    MapAllLines();
    const std::int64_t width = GetWidth(), height = GetHeight();
    const std::int64_t cell = 2 * static_cast<std::int64_t>(radius) + 1;
    const auto valueAt = [this](std::int64_t x, std::int64_t y) {
        return reinterpret_cast<const float*>(GetLine(static_cast<int>(y)))[x];
    };
    for (std::int64_t top = 0; top < height; top += cell)
        for (std::int64_t left = 0; left < width; left += cell)
        {
            const std::int64_t right = std::min(left + cell, width), bottom = std::min(top + cell, height);
            bool found = false;
            TvkLocalMaximum best{threshold, 0, 0};
            for (std::int64_t y = top; y < bottom; ++y)
                for (std::int64_t x = left; x < right; ++x)
                    if (valueAt(x, y) > best.value)
                        best = {valueAt(x, y), static_cast<int>(x), static_cast<int>(y)}, found = true;
            if (!found)
                continue;
            // r pixels left of and above the maximum, r - 1 right of and below it, in the bitmap.
            const TvkRect around{static_cast<int>(std::max<std::int64_t>(0, best.x - radius)),
                                 static_cast<int>(std::max<std::int64_t>(0, best.y - radius)), 0, 0};
            const TvkRect neighbourhood{
                around.x, around.y,
                static_cast<int>(std::min<std::int64_t>(width, best.x + static_cast<std::int64_t>(radius)) - around.x),
                static_cast<int>(std::min<std::int64_t>(height, best.y + static_cast<std::int64_t>(radius)) - around.y)};
            const TvkRect ownCell{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                                  static_cast<int>(bottom - top)};
            TvkRect parts[4];
            const int count = TvkRect::Subtract(neighbourhood, ownCell, parts);
            bool larger = false;
            for (int i = 0; i < count && !larger; ++i)
                for (std::int64_t y = parts[i].y; y < parts[i].y + parts[i].height && !larger; ++y)
                    for (std::int64_t x = parts[i].x; x < parts[i].x + parts[i].width; ++x)
                        if (valueAt(x, y) > best.value)
                        {
                            larger = true;
                            break;
                        }
            if (!larger)
                maxima.push_back(best);
        }
    std::sort(maxima.begin(), maxima.end());
    reading.Close();
}
