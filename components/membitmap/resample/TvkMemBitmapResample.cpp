// Resampling a whole bitmap into this one's size and format with the bicubic kernel samplers.
#include "TvkMemBitmap.h"

#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkSampler.h"

#include <cmath>

void TvkMemBitmap::ResampleFrom(TvkMemBitmap& source)
{
    RequireOtherRecord(source);
    // Checked before any bracket: the samplers look source rows up by image row, and the row
    // loop keeps destination rows mapped one chunk at a time.
    if (IsTiled() || source.IsTiled())
        ThrowBitmapIsTiled();
    const int width = GetWidth();
    const int height = GetHeight();
    if (width <= 0 || height <= 0)
        return;
    const TvkPixelFormat sourceFormat = source.GetPixelFormat();
    const TvkPixelFormat format = GetPixelFormat();
    const double sx = static_cast<double>(source.GetWidth()) / width;
    const double sy = static_cast<double>(source.GetHeight()) / height;
    const double diagonal = std::sqrt(sx * sx + sy * sy);

    TvkProgressLevelScope level(m_Progress, height);
    TvkInterpolator interpolator;
    // Float sources may hold highlights far above 1, which negative lobes would ring around.
    interpolator.SetKind(vkipBicubicNormal, sourceFormat.DataType() == vkpf32BitFloat);
    double radius = TvkInterpolator::GetRadius(vkipBicubicNormal);
    if (diagonal > 1.0)
        radius *= diagonal;
    const float samplerRadius = static_cast<float>(radius);
    const float distanceScale = static_cast<float>(1.0 / radius);
    const TvkSamplerMember sample = SelectSampler(CurrentSamplerRoute(), KindOf(sourceFormat), KindOf(format));
    const std::ptrdiff_t bytesPerPixel = GetBytesPerPixel();

    TvkBitmapAccess reading(source, TvkBitmapAccess::Read);
    TvkBitmapAccess writing(*this, TvkBitmapAccess::Write);
    // Source positions grow by addition from the centre of the first destination pixel.
    double ys = 0.5 * sy;
    for (int y = 0; y < height; ++y, ys += sy)
    {
        level.StepToItem(y);
        std::uint8_t* pixel = GetLine(y);
        KeepLinesMapped(y, -1);
        double xs = 0.5 * sx;
        for (int x = 0; x < width; ++x, xs += sx, pixel += bytesPerPixel)
            sample(interpolator, source, sourceFormat, static_cast<float>(xs), static_cast<float>(ys), samplerRadius,
                   distanceScale, pixel, format);
        // The samplers map source rows as they go; a large source must not stay wholly mapped.
        source.CheckMemoryBudget();
    }
    writing.Close();
    reading.Close();
}
