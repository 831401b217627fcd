// The pixel conversion of bitmap copies between formats: byte RGB(A) shortcuts, grey floats and the general rule.
#pragma once

#include "TvkPixelFormat.h"

#include <cstdint>

// Converts count pixels of a rectangle copy, by the first rule that applies:
// 1. both pf24bit or pf32bit: bytes copied, a missing alpha 255, an alpha dropped;
// 2. pf24bit or pf32bit into pfFloat: (byte 0 + byte 1 + byte 2) / 765;
// 3. pfFloat into pf24bit or pf32bit: t = f x 255 + 0.5 in single precision, truncated and
//    saturated into all three colour bytes (NaN gives 0), alpha 255;
// 4. otherwise normalised samples, grey read into red, green and blue, a missing alpha 1; a
//    destination without alpha gets the colour multiplied by an alpha other than 1; integer
//    destinations clamp to 0..1 (NaN to 0) and round ties to even; grey destinations store
//    (R + G + B) / 3.
// Unlike ConvertLine this keeps the copy's own rules: grey is the mean of the colours, and
// flattening onto black happens whenever alpha is not exactly 1.
void ConvertCopiedPixels(const std::uint8_t* source, std::uint8_t* destination, const TvkPixelFormat& sourceFormat,
                         const TvkPixelFormat& destinationFormat, int count);
