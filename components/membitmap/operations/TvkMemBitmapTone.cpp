// Tone adjustments in place: logarithmic channel-ratio limit, clamping, automatic contrast and
// brightness/contrast.
#include "TvkMemBitmap.h"

#include "TvkBrightnessContrast.h"
#include "TvkException.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"

#include <cmath>

namespace
{
// Ten to the power contrast / 100, so contrast 0 gives a gain of exactly 1, 100 gives 10 and -100
// gives 0.1. The gain stays positive over the whole signed char range, so the tones are never
// inverted.
float BrightnessContrastGain(signed char contrast)
{
    return static_cast<float>(std::pow(10.0, contrast / 100.0));
}

// Calls visit (pixel) for every pixel of the bitmap, inside its write bracket, with a progress
// step before each row.
template <class Visit>
void ForEachPixelWithProgress(TvkMemBitmap& bitmap, Visit visit)
{
    // An empty bitmap gets zero rows: the bracket still opens and closes, but visit is not called.
    const int height = bitmap.IsEmpty() ? 0 : bitmap.GetHeight();
    const int bytes = bitmap.GetBytesPerPixel();
    TvkProgressLevelScope level(bitmap.m_Progress, height);
    TvkBitmapAccess writing(bitmap, TvkBitmapAccess::Write);
    for (int y = 0; y < height; ++y)
    {
        level.StepToItem(y);
        // The row is mapped before its address is fetched, and the address is fetched anew for
        // each row rather than carried over from the last one.
        bitmap.KeepLineMapped(y);
        std::uint8_t* pixel = bitmap.GetLine(y);
        for (int x = 0; x < bitmap.GetWidth(); ++x, pixel += bytes)
            visit(pixel);
    }
    writing.Close();
}
}

// With toLogarithm set, each colour is replaced by its natural logarithm and the spread within the
// pixel is then limited. Otherwise exp takes the values back and no limit applies. Channels past
// the colour count are left alone.
void TvkMemBitmap::LimitChannelRatio(bool toLogarithm)
{
    // A difference of logarithms is a ratio of values, so ln 100, about 4.605, stands for a ratio
    // of 100 to 1.
    const float limit = std::log(100.0f);
    const TvkPixelDataType type = GetPixelFormat().DataType();
    const int colours = ColourChannelCount(GetPixelFormat());
    ForEachPixelWithProgress(*this, [&](std::uint8_t* pixel) {
        float largest = -HUGE_VALF, smallest = HUGE_VALF;
        for (int c = 0; c < colours; ++c)
        {
            float v = NormalisedSample(pixel, type, c);
            float w;
            if (toLogarithm)
            {
                // Zero and negative samples are raised to 1e-15, which keeps the logarithm finite
                // at about -34.5.
                w = std::log(v <= 1e-15f ? 1e-15f : v);
                largest = std::fmax(largest, w);
                smallest = std::fmin(smallest, w);
            }
            else
            {
                w = std::exp(v);
                // The threshold lies a little above 1e-15, so a zero that was stored as ln(1e-15)
                // returns as exactly 0 despite rounding in log and exp.
                if (w < 1.1e-15f)
                    w = 0.0f;
            }
            StoreNormalisedSample(pixel, type, c, w);
        }
        // The darkest colour is raised to 1/100 of the brightest.
        if (toLogarithm && largest - smallest > limit)
        {
            // Colours 1 and 0.001 have logarithms 0 and about -6.9. The floor is then -4.605, and
            // the darker one comes back from exp as 0.01.
            const float floor = largest - limit;
            for (int c = 0; c < colours; ++c)
                if (NormalisedSample(pixel, type, c) < floor)
                    StoreNormalisedSample(pixel, type, c, floor);
        }
    });
}

// Only the upper end is limited. Negative samples stay, and so does NaN, because its comparison
// with maximum is false.
void TvkMemBitmap::ClampValues(float maximum)
{
    const TvkPixelDataType type = GetPixelFormat().DataType();
    const int colours = ColourChannelCount(GetPixelFormat());
    ForEachPixelWithProgress(*this, [&](std::uint8_t* pixel) {
        for (int c = 0; c < colours; ++c)
            if (NormalisedSample(pixel, type, c) > maximum)
                StoreNormalisedSample(pixel, type, c, maximum);
    });
}

// Measures the mean and standard deviation in 8-bit units, averages them over the three channels
// and turns them into one brightness and one contrast for ApplyBrightnessContrast. That call opens
// its own write bracket inside the one held here.
void TvkMemBitmap::AutoContrast(double amount)
{
    TvkBitmapAccess writing(*this, TvkBitmapAccess::Write);
    const TvkPixelFormat format = GetPixelFormat();
    // A grey bitmap stands for red, green and blue alike.
    const int channelOf[3] = {0, format.NumChannels() >= 3 ? 1 : 0, format.NumChannels() >= 3 ? 2 : 0};
    double sum[3] = {}, squares[3] = {};
    std::int64_t count = 0;
    const int height = IsEmpty() ? 0 : GetHeight();
    for (int y = 0; y < height; ++y)
    {
        KeepLineMapped(y);
        const std::uint8_t* pixel = GetLine(y);
        for (int x = 0; x < GetWidth(); ++x, pixel += format.BytesPerPixel())
        {
            // Pixels with alpha below 1 on the 8-bit scale do not count towards the statistics,
            // though the adjustment at the end still covers them.
            if (format.HasAlpha() && SampleAs8Bit(pixel, format.DataType(), format.NumChannels() - 1) < 1)
                continue;
            for (int k = 0; k < 3; ++k)
            {
                const double v = SampleAs8Bit(pixel, format.DataType(), channelOf[k]);
                sum[k] += v;
                squares[k] += v * v;
            }
            ++count;
        }
    }
    double mean = 0, deviation = 0;
    // Without a counted pixel the division by n is skipped and both mean and deviation stay 0.
    if (count >= 1)
    {
        const double n = static_cast<double>(count);
        for (int k = 0; k < 3; ++k)
        {
            mean += sum[k] / n / 3;
            // Cancellation may leave a tiny negative variance for a flat image.
            const double variance = (n * squares[k] - sum[k] * sum[k]) / (n * n);
            deviation += std::sqrt(variance > 0 ? variance : 0) / 3;
        }
    }
    // An amount of 0.5 or more moves the mean all the way to 128. With amount 0.25 and mean 100
    // the share is 0.5 and the brightness 14.
    const double share = 2 * amount > 1 ? 1 : 2 * amount; // NaN stays NaN
    double brightness = share * (128 - mean);
    // A signed char cannot hold 128, so the result is kept within -127..127 before the conversion.
    brightness = brightness >= 128 ? 127 : brightness <= -128 ? -127 : brightness;
    // The flatter the image, the larger the contrast: deviation 32 with amount 0.5 gives 20 *
    // log10(4), about 12. A deviation of 0 would divide by zero, so a flat image gets no contrast
    // change.
    double contrast = deviation != 0 ? amount * 40 * std::log10(128 / deviation) : 0;
    contrast = contrast > 127 ? 127 : contrast;
    // NaN fails every comparison: it counts as 0, like a negative contrast.
    const auto toByte = [](double value) { return static_cast<signed char>(value > 0 || value < 0 ? value : 0); };
    ApplyBrightnessContrast(toByte(brightness), toByte(contrast > 0 ? contrast : 0));
    writing.Close();
}

void TvkMemBitmap::ApplyBrightnessContrast(signed char brightness, signed char contrast)
{
    TvkBitmapAccess writing(*this, TvkBitmapAccess::Write);
    // Zero for both is the identity, so the rows are not touched at all.
    if (brightness != 0 || contrast != 0)
    {
        const TvkPixelFormat format = GetPixelFormat();
        const int height = IsEmpty() ? 0 : GetHeight();
        // The 8-bit routine counts samples, the general one pixels; hence the two different
        // lengths passed below.
        const int samplesPerRow = GetWidth() * format.NumChannels();
        for (int y = 0; y < height; ++y)
        {
            KeepLineMapped(y);
            if (format.DataType() == vkpf8BitInt)
                AdjustBrightnessContrast8(GetLine(y), samplesPerRow, format.NumChannels(), format.HasAlpha(),
                                          brightness, contrast);
            else
                AdjustBrightnessContrast(GetLine(y), GetWidth(), format, brightness, contrast);
        }
    }
    writing.Close();
}

// Works in integers around the pivot 128. Contrast 30 gives g16 = 31, so sample 100 with
// brightness 10 becomes ((-18 * 31) >> 4) + 128 = 93.
void AdjustBrightnessContrast8(std::uint8_t* samples, int count, int channels, bool hasAlpha, signed char brightness,
                               signed char contrast)
{
    // Four fractional bits of gain; the offset in 8-bit units is the brightness itself.
    const int g16 = static_cast<int>(BrightnessContrastGain(contrast) * 16.0f);
    // i % channels is never negative, so -1 matches no sample when there is no alpha. The test
    // relies on samples starting at a pixel boundary.
    const int alpha = hasAlpha ? channels - 1 : -1;
    for (int i = 0; i < count; ++i)
    {
        if (i % channels == alpha)
            continue;
        const int r = (((samples[i] + brightness - 128) * g16) >> 4) + 128;
        // Limited before the narrowing cast, as a value such as 260 would otherwise wrap to 4.
        samples[i] = static_cast<std::uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
    }
}

// The floating-point counterpart, with its pivot at 0.5. At contrast 0 and brightness 51 the
// offset is 0.2, so a sample of 0.3 becomes 0.5.
void AdjustBrightnessContrast(std::uint8_t* pixels, int width, const TvkPixelFormat& format, signed char brightness,
                              signed char contrast)
{
    const float gain = BrightnessContrastGain(contrast);
    const float offset = static_cast<float>(brightness) / 255.0f;
    const int colours = ColourChannelCount(format);
    for (int x = 0; x < width; ++x, pixels += format.BytesPerPixel())
        for (int c = 0; c < colours; ++c)
        {
            const float v = NormalisedSample(pixels, format.DataType(), c);
            StoreNormalisedSample(pixels, format.DataType(), c, ClampToUnit((v + offset - 0.5f) * gain + 0.5f));
        }
}
