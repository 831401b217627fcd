// The transparency checkerboard and the soft shadow the bitmap viewer draws around an image.
#include "TvkBitmapDrawing.h"

#include "TbqGuiShutdown.h"
#include "TvkGraphicsDrawing.h"
#include "TvkMemBitmap.h"
#include "TvkRect.h"
#include "TvkRounding.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// Paints a viewer's backdrop and shadow through a wxGraphicsContext. The checkerboard is tiled
// from one cached bitmap that is built on demand and shared by later calls. The shadow has no
// cache: each call cuts the uncovered part of the outer rectangle into bands and computes a black
// image with its own alpha channel for each.
constexpr int kPatternSize = 256;
constexpr int kSquareSize = 8;

wxBitmap* g_CheckerboardPattern = nullptr;

const wxBitmap& CheckerboardPattern()
{
    if (!g_CheckerboardPattern || !g_CheckerboardPattern->IsOk())
    {
        TvkMemBitmap pattern;
        pattern.SetSizeAndFormat(kPatternSize, kPatternSize, pf24bit, false);
        pattern.FillCheckerboard(wxColour(180, 180, 180), wxColour(255, 255, 255), kSquareSize, 0, 0);
        wxImage image;
        pattern.ToWxImage(&image);
        // The release is registered only while the pointer is null, so replacing a bitmap that is
        // no longer valid does not register it a second time.
        if (!g_CheckerboardPattern)
            ReleaseAtGuiShutdown([] {
                delete g_CheckerboardPattern;
                g_CheckerboardPattern = nullptr;
            });
        delete g_CheckerboardPattern;
        g_CheckerboardPattern = new wxBitmap(image);
    }
    return *g_CheckerboardPattern;
}

TvkRect ToTvkRect(const wxRect& r)
{
    return TvkRect{r.x, r.y, r.width, r.height};
}

// The fade of one axis at distance position from the outer edge of an extent: rising over
// ramp pixels at both ends, 1 between them.
float RampFactor(int position, int extent, int ramp, float k)
{
    // Sampled at pixel centres, so both ends fade alike: with extent 10, ramp 4 and k 0.25,
    // positions 0 to 3 give 0.125, 0.375, 0.625 and 0.875, and position 9 gives 0.125 again.
    const float near = position < ramp ? (static_cast<float>(position) + 0.5f) * k : 1.0f;
    const float far = position >= extent - ramp ? (static_cast<float>(extent - position) - 0.5f) * k : 1.0f;
    return near * far;
}
}

void DrawCheckerboard(wxGraphicsContext& context, const wxRegion& callerClip, const wxRect& rect)
{
    DrawTiledBitmap(context, callerClip, rect, CheckerboardPattern());
}

void DrawShadow(wxGraphicsContext& context, const wxRect& outer, const wxRect& inner, int rampX, int rampY,
                int maxAlpha)
{
    TvkRect bands[4];
    const int count = SubtractRect(ToTvkRect(outer), ToTvkRect(inner), bands);
    // The factor is squared per pixel below, so the root goes in here: for maxAlpha 100, s is 10,
    // and a fade of 0.5 gives 5 squared, alpha 25.
    const float s = std::sqrt(static_cast<float>(maxAlpha));
    const float kx = rampX > 0 ? 1.0f / static_cast<float>(rampX) : 0.0f;
    const float ky = rampY > 0 ? 1.0f / static_cast<float>(rampY) : 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const TvkRect& band = bands[i];
        wxImage image(band.width, band.height, true);
        image.InitAlpha();
        std::vector<float> columns(band.width);
        // Positions count from outer's edge, not the band's, so the fade runs on unbroken where
        // two bands meet.
        for (int x = 0; x < band.width; ++x)
            columns[x] = s * RampFactor(band.x - outer.x + x, outer.width, rampX, kx);
        std::uint8_t* alpha = image.GetAlpha();
        for (int y = 0; y < band.height; ++y)
        {
            const float row = RampFactor(band.y - outer.y + y, outer.height, rampY, ky);
            for (int x = 0; x < band.width; ++x)
            {
                const float factor = columns[x] * row;
                // Out of range (a maximum above 255) or NaN (a negative one) stays inside the byte.
                *alpha++ = static_cast<std::uint8_t>(std::clamp(RoundToInt(factor * factor), 0, 255));
            }
        }
        context.DrawBitmap(wxBitmap(image), band.x, band.y, band.width, band.height);
    }
}
