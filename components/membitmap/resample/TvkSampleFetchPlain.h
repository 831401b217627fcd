// The plain route's single-pixel conversion and its nearest and bilinear fetchers, one member per (source kind, destination kind) pair.
#pragma once

#include "TvkPixelKind.h"

#include <array>
#include <cstdint>

class TvkMemBitmap;

// One pixel of the source format written in the destination format: shared samples
// converted, grey repeated into colour, alpha carried or set opaque, and a transparent pixel
// written without alpha all zero. Only the Any sides read their format. A four-channel pixel
// written with two channels keeps red as grey and its alpha.
using TvkPixelConverter = void (*)(const TvkPixelFormat& sourceFormat, const std::uint8_t* source,
                                   std::uint8_t* destination, const TvkPixelFormat& destinationFormat);

// One destination pixel from the untiled source, open for reading, at (x, y) (pixel centres at
// half-integers); the all-zero pixel where nothing lies. Rows are mapped on demand and never
// unmapped. Nearest converts the pixel under the position; bilinear weights the 2 x 2 pixels
// around it by area and alpha, with the alpha of the nearest pixel.
using TvkPlainFetcher = void (*)(TvkMemBitmap& source, const TvkPixelFormat& sourceFormat, float x, float y,
                                 std::uint8_t* destination, const TvkPixelFormat& destinationFormat);

template <TvkPixelKind Source, TvkPixelKind Destination>
void ConvertPixel(const TvkPixelFormat& sourceFormat, const std::uint8_t* source, std::uint8_t* destination,
                  const TvkPixelFormat& destinationFormat);
template <TvkPixelKind Source, TvkPixelKind Destination>
void FetchNearestX87(TvkMemBitmap& source, const TvkPixelFormat& sourceFormat, float x, float y,
                     std::uint8_t* destination, const TvkPixelFormat& destinationFormat);
template <TvkPixelKind Source, TvkPixelKind Destination>
void FetchBilinearX87(TvkMemBitmap& source, const TvkPixelFormat& sourceFormat, float x, float y,
                      std::uint8_t* destination, const TvkPixelFormat& destinationFormat);

inline constexpr int kPixelPairCount = kPixelKindCount * kPixelKindCount;

// The members at 8 x source kind + destination kind.
struct TvkPlainPixelTables
{
    std::array<TvkPixelConverter, kPixelPairCount> convert;
    std::array<TvkPlainFetcher, kPixelPairCount> nearest;
    std::array<TvkPlainFetcher, kPixelPairCount> bilinear;
};

const TvkPlainPixelTables& PlainPixelTables();
