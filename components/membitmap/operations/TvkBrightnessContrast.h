// Brightness and contrast on rows of samples, shared by bitmaps and on-screen images.
#pragma once

#include "TvkPixelFormat.h"

#include <cstdint>

// 8-bit samples: ((v + brightness - 128) x g16 >> 4) + 128, limited to 0..255, with g16 the gain
// 10^(contrast / 100) in four fractional bits; every channels-th sample from the last is alpha
// and stays when hasAlpha.
void AdjustBrightnessContrast8(std::uint8_t* samples, int count, int channels, bool hasAlpha, signed char brightness,
                               signed char contrast);
// 16-bit and float pixels: (v + brightness / 255 - 0.5) x gain + 0.5 on the normalised colour
// samples, limited to 0..1.
void AdjustBrightnessContrast(std::uint8_t* pixels, int width, const TvkPixelFormat& format, signed char brightness,
                              signed char contrast);
