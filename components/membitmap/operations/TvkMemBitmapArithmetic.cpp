// Float arithmetic on the colour samples of a bitmap, and the weighted luminance of a source.
#include "TvkMemBitmap.h"

#include "TvkException.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"

#include <cmath>
#include <optional>

namespace
{
// Codes 0 to 3 add, multiply, raise to a power and cap at value; any other code takes the square
// root, so the caller has to check the range. Sums and products are formed in double and rounded
// to float once. A negative sample gives NaN for the square root and for fractional powers.
float Operate(int code, float s, double value)
{
    switch (code)
    {
    case 0:
        return static_cast<float>(s + value);
    case 1:
        return static_cast<float>(s * value);
    case 2:
        // Squaring is exact; other powers are single-precision ones.
        return value == 2.0 ? s * s : std::pow(s, static_cast<float>(value));
    case 3:
        return s > value ? static_cast<float>(value) : s; // a NaN sample stays
    default:
        return std::sqrt(s);
    }
}
}

TvkMemBitmap TvkMemBitmap::ApplyArithmetic(int code, double value, bool inPlace)
{
    const TvkPixelFormat format = GetPixelFormat();
    if (format.DataType() != vkpf32BitFloat)
        throw TvkException(TranslateText(wxString::FromUTF8("PixelFormat 应该是 32 bit 浮点型!")));
    TvkMemBitmap result = inPlace ? TvkMemBitmap(*this) : TvkMemBitmap();
    if (!inPlace)
        result.SetSizeAndFormat(GetWidth(), GetHeight(), format, false);
    // Tested after the format check and the sizing, so an unknown code still throws for a bitmap
    // that is not float, and otherwise returns without any arithmetic.
    if (code < 0 || code > 4 || IsEmpty())
        return result;

    TvkBitmapAccess writing(result, TvkBitmapAccess::Write);
    // Opened only when source and result are separate; in place, the write access on result covers
    // the reads too.
    std::optional<TvkBitmapAccess> reading;
    if (!inPlace)
        reading.emplace(*this, TvkBitmapAccess::Read);
    const int channels = format.NumChannels();
    const int colours = channels - (format.HasAlpha() ? 1 : 0);
    const int width = GetWidth();
    for (int y = GetHeight() - 1; y >= 0; --y)
    {
        // The line is kept mapped before its pointer is fetched, and the pointer is fetched anew
        // for every line.
        result.KeepLineMapped(y);
        auto* target = reinterpret_cast<float*>(result.GetLine(y));
        // In place, samples and target are the same address; each sample is read before it is
        // overwritten and depends on no other, so this works.
        const float* samples = target;
        if (!inPlace)
        {
            KeepLineMapped(y);
            samples = reinterpret_cast<const float*>(GetLine(y));
        }
        for (int x = 0; x < width; ++x, target += channels, samples += channels)
            for (int c = 0; c < colours; ++c)
                target[c] = Operate(code, samples[c], value);
    }
    if (reading)
        reading->Close();
    writing.Close();
    return result;
}

// Takes the size of source but keeps this bitmap's own format, then writes the weighted sum to
// channel 0 of each pixel.
void TvkMemBitmap::CreateLuminanceFrom(TvkMemBitmap& source, double weight0, double weight1, double weight2)
{
    // Has to come before SetSizeAndFormat, which would otherwise resize the very bitmap that is to
    // be read.
    RequireOtherRecord(source);
    const TvkPixelFormat format = GetPixelFormat();
    SetSizeAndFormat(source.GetWidth(), source.GetHeight(), format, false);
    TvkBitmapAccess writing(*this, TvkBitmapAccess::Write);
    TvkBitmapAccess reading(source, TvkBitmapAccess::Read);
    {
        // An empty bitmap gets height 0, so no line is touched, yet both accesses are still closed
        // below.
        const int height = IsEmpty() ? 0 : GetHeight();
        TvkProgressLevelScope level(m_Progress, height);
        const TvkPixelFormat from = source.GetPixelFormat();
        // A grey source stands for red, green and blue alike.
        const int green = from.NumChannels() >= 3 ? 1 : 0, blue = from.NumChannels() >= 3 ? 2 : 0;
        for (int y = 0; y < height; ++y)
        {
            level.StepToItem(y);
            source.KeepLineMapped(y);
            const std::uint8_t* sourcePixel = source.GetLine(y);
            KeepLineMapped(y);
            std::uint8_t* pixel = GetLine(y);
            for (int x = 0; x < GetWidth(); ++x, sourcePixel += from.BytesPerPixel(), pixel += format.BytesPerPixel())
            {
                // The weights are used as given, without normalising: 0.25, 0.5 and 0.25 keep a
                // grey 0.4 at 0.4, while weights adding up to 2 would double it.
                const double sum = NormalisedSample(sourcePixel, from.DataType(), 0) * weight0 +
                                   NormalisedSample(sourcePixel, from.DataType(), green) * weight1 +
                                   NormalisedSample(sourcePixel, from.DataType(), blue) * weight2;
                StoreNormalisedSample(pixel, format.DataType(), 0, static_cast<float>(sum));
            }
        }
    }
    reading.Close();
    writing.Close();
}
