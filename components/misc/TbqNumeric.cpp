// Small numeric helpers: significant-digit rounding, byte order and colour conversion.
#include "TbqNumeric.h"

#include "TvkException.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

double RoundToSignificantDigits(double value, int digits, bool keepIntegerDigits)
{
    if (value == 0)
        return 0;
    const double magnitude = std::fabs(value);
    // The decimal exponent of the leading digit: 1234 gives 3, 0.05 gives -2.
    const int exponent = static_cast<int>(std::floor(std::log(magnitude) / std::log(10.0)));
    int count = digits;
    // An integer part longer than digits raises the count, so 1234 at two digits uses four and
    // stays 1234 instead of becoming 1200.
    if (keepIntegerDigits && digits < exponent + 1)
        count = exponent + 1;
    const double scale = std::pow(10.0, count - exponent - 1);
    const double rounded = std::floor(magnitude * scale + 0.5) / scale;
    // Rounding worked on the magnitude, so halves move away from zero for both signs: -2.5 at one
    // digit gives -3.
    return value < 0 ? -rounded : rounded;
}

double RoundToSignificantDigits(double value, int digits)
{
    if (value == 0 || !std::isfinite(value))
        return value;
    const double magnitude = std::fabs(value);
    // Adding 0.5 moves the step up within a decade: at three digits 1.234 has c = 0 and keeps
    // three decimals, while 5.678 has c = 1 and becomes 5.68.
    const double c = std::trunc(std::log10(magnitude) + 0.5);
    // In double: the scale of a tiny value does not fit any integer type.
    const double scale = c < digits ? std::pow(10.0, digits - c) : 1.0;
    // For a tiny value the power can overflow to infinity, and dividing by it would lose the
    // value.
    if (!std::isfinite(scale))
        return value;
    const double rounded = std::floor(scale * magnitude + 0.5) / scale;
    return value < 0 ? -rounded : rounded;
}

void SwapByteOrder(void* data, int elementSize, int count)
{
    if (elementSize != 1 && elementSize != 2 && elementSize != 4)
        throw TvkException("Unsupported data type");
    // Checked after the size, so an unsupported size throws even when count is zero.
    if (elementSize == 1 || count <= 0)
        return;
    auto* bytes = static_cast<std::uint8_t*>(data);
    for (int i = 0; i < count; ++i, bytes += elementSize)
        std::reverse(bytes, bytes + elementSize);
}

void HSVToRGB(double hue, double saturation, double value, double& red, double& green, double& blue)
{
    if (saturation == 0)
    {
        red = green = blue = value;
        return;
    }
    const double h = hue * 6;
    const double i = std::floor(h);
    const double f = h - i;
    const double p = value * (1 - saturation);
    const double q = value * (1 - saturation * f);
    const double t = value * (1 - saturation * (1 - f));
    // Hue 0.25 at full saturation and value gives h = 1.5, sector 1 and q = 0.5, hence (0.5, 1,
    // 0).
    switch (static_cast<int>(std::min(i, 5.0)))
    {
    case 0: red = value, green = t, blue = p; break;
    case 1: red = q, green = value, blue = p; break;
    case 2: red = p, green = value, blue = t; break;
    case 3: red = p, green = q, blue = value; break;
    case 4: red = t, green = p, blue = value; break;
    default: red = value, green = p, blue = q; break;
    }
}
