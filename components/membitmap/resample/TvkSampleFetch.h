// The sample fetchers of the SSE2 route: nearest and bilinear, one member per source kind.
#pragma once

#include "TvkPixelKind.h"

#include <array>

class TvkMemBitmap;

// Fills out (four floats, 16-byte aligned) with red, green, blue and alpha of the sample at
// (x, y) of the untiled source, open for reading: raw, or with integer samples scaled to
// 0..1 when normalise is set; (0, 0, 0, 0) where nothing lies. Only the Any member reads
// sourceFormat.
using TvkSampleFetcher = void (*)(float* out, TvkMemBitmap& source, const TvkPixelFormat& sourceFormat, float x,
                                  float y, bool normalise);

template <TvkPixelKind Source>
void FetchNearest(float* out, TvkMemBitmap& source, const TvkPixelFormat& sourceFormat, float x, float y,
                  bool normalise);
template <TvkPixelKind Source>
void FetchBilinear(float* out, TvkMemBitmap& source, const TvkPixelFormat& sourceFormat, float x, float y,
                   bool normalise);

struct TvkFetcherTable
{
    std::array<TvkSampleFetcher, kPixelKindCount> nearest;
    std::array<TvkSampleFetcher, kPixelKindCount> bilinear;
};

const TvkFetcherTable& Sse2FetcherTable();
