// The bitmap viewer's display transform and contrast decisions.
#include "TvkDisplayTransform.h"

#include "TvkMemBitmap.h"
#include "TvkRounding.h"

#include <wx/gdicmn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Turns stored samples into what the viewer shows and decides whether that looks dark.
// TvkDisplaySettings packs curves and multipliers into a transform; MakeDisplayBitmap applies it
// to a whole bitmap, and DisplayPixel to one pixel. For contrast, ReadPixelValues first brings a
// sample of any format to four floats, which IsDarkPixel passes through DisplayPixel and weighs.
bool HasEntries(const TorxCurvePtr& curve)
{
    return curve && curve->GetCount() > 0;
}

// The entry nearest to value x the curve's scale; NaN counts as 0, the index stays in the table.
float LookUp(const TorxCurve& curve, float value)
{
    // Has to come before the clamp, which would let NaN through to the index.
    if (std::isnan(value))
        value = 0.0f;
    value = std::clamp(value, 0.0f, 1.0f);
    // With a scale of 255 and 256 entries, 0.2 reads entry 51, and 1.7 was cut to 1 and reads
    // entry 255. The table must not be empty.
    const int index = std::clamp(RoundToInt(value * curve.GetScale()), 0, curve.GetCount() - 1);
    return curve.GetValues()[index];
}

void LookUpAll(const TorxCurvePtr& curve, float rgb[3])
{
    if (!curve || curve->GetCount() < 2)
        return;
    for (int c = 0; c < 3; ++c)
        rgb[c] = LookUp(*curve, rgb[c]);
}
}

bool TvkDisplaySettings::NeedsTransform() const
{
    return (red != 1.0f || green != 1.0f || blue != 1.0f || linearData) && HasEntries(responseCurve) &&
           HasEntries(inverseCurve);
}

TvkPhotometricTransform TvkDisplaySettings::MakeTransform() const
{
    TvkPhotometricTransform transform;
    if (responseCurve)
        transform.inverseResponse = responseCurve;
    // Linear data must not be made linear a second time, so the first curve is left out for it.
    if (!linearData && inverseCurve)
        transform.response = inverseCurve;
    transform.redMultiplier = red;
    transform.greenMultiplier = green;
    transform.blueMultiplier = blue;
    transform.nearestLookup = false;
    return transform;
}

void DisplayPixel(const TvkPhotometricTransform& transform, float rgb[3])
{
    LookUpAll(transform.response, rgb);
    // The multipliers act on linear values, between the curves. A product may exceed 1, such as
    // 0.8 x 1.5 = 1.2; the last lookup cuts it to 1, but without that curve it stays 1.2.
    rgb[0] *= transform.redMultiplier;
    rgb[1] *= transform.greenMultiplier;
    rgb[2] *= transform.blueMultiplier;
    LookUpAll(transform.inverseResponse, rgb);
}

TvkMemBitmap MakeDisplayBitmap(TvkMemBitmap& bitmap, const TvkDisplaySettings& settings)
{
    TvkMemBitmap result;
    if (settings.NeedsTransform())
    {
        result.SetSizeAndFormat(bitmap.GetWidth(), bitmap.GetHeight(), bitmap.GetPixelFormat().NumChannels(),
                                vkpf8BitInt, false);
        result.ApplyPhotometricCorrection(bitmap, true, settings.MakeTransform());
        return result;
    }
    if (bitmap.GetPixelFormat().DataType() == vkpf8BitInt)
        return bitmap;
    // Alpha stays, so that what is transparent still shows the checkerboard beneath.
    result.SetSizeAndFormat(0, 0, bitmap.GetPixelFormat().NumChannels() % 2 == 0 ? 4 : 3, vkpf8BitInt, false);
    result.CopyFrom(bitmap, true);
    return result;
}

void ReadPixelValues(const std::uint8_t* line, int x, const TvkPixelFormat& format, float rgba[4])
{
    const int channels = format.NumChannels();
    float values[4] = {0, 0, 0, 0};
    for (int c = 0; c < channels; ++c)
    {
        // Samples are interleaved: with 3 channels, pixel 2 starts at sample 6, which is byte 12
        // for 16-bit data. The wider types are copied out with memcpy, so the row needs no
        // alignment.
        const std::size_t at = static_cast<std::size_t>(x) * channels + c;
        switch (format.DataType())
        {
        case vkpf8BitInt:
            values[c] = line[at] / 255.0f;
            break;
        case vkpf16BitInt:
        {
            std::uint16_t sample;
            std::memcpy(&sample, line + at * 2, 2);
            values[c] = sample / 65535.0f;
            break;
        }
        default:
            std::memcpy(&values[c], line + at * 4, 4);
            break;
        }
    }
    const bool colour = channels >= 3;
    rgba[0] = values[0];
    rgba[1] = colour ? values[1] : values[0];
    rgba[2] = colour ? values[2] : values[0];
    // With two channels the second is alpha, not green.
    rgba[3] = channels % 2 == 0 ? values[channels - 1] : 1.0f;
}

bool IsDarkPixel(const float rgba[4], const TvkPhotometricTransform& transform)
{
    if (rgba[3] < 0.3f)
        return false;
    float rgb[3] = {rgba[0], rgba[1], rgba[2]};
    DisplayPixel(transform, rgb);
    // Without curves or multipliers, grey 0.33 sums to 1.155 and is dark, while 0.34 gives 1.19
    // and is not.
    return rgb[0] + 1.5f * rgb[1] + rgb[2] < 1.18f;
}

wxColour ContrastColour(const wxColour& colour)
{
    // About the same threshold as in IsDarkPixel, on a scale to 255: grey 85 sums to 297.5 and
    // gets white, 86 sums to 301 and gets black.
    return colour.Red() + 1.5 * colour.Green() + colour.Blue() > 300 ? *wxBLACK : *wxWHITE;
}
