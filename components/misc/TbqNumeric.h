// Small numeric helpers: significant-digit rounding, byte order and colour conversion.
#pragma once

#include <cstddef>

// Rounds |value| to digits significant digits (never below its integer digits when
// keepIntegerDigits is set), keeping the sign; 0 stays 0.
double RoundToSignificantDigits(double value, int digits, bool keepIntegerDigits);
// The geometry's form, which counts digits from log10(|value|) + 0.5 truncated (c): |value|
// is rounded to a multiple of 10^(c - digits), or to a whole number when c >= digits,
// keeping the sign; 0, NaN and infinities come back unchanged.
double RoundToSignificantDigits(double value, int digits);
// Reverses the bytes of count elements of size 1, 2 or 4 in place; other sizes throw.
void SwapByteOrder(void* data, int elementSize, int count);
// Hue in [0, 1), saturation and value in [0, 1].
void HSVToRGB(double hue, double saturation, double value, double& red, double& green, double& blue);
