// The soft shadow against a numpy model of its alpha, and the transparency checkerboard, drawn
// through a graphics context over a memory DC.
#include "GuiTestMain.h"
#include "OutsideProgram.h"
#include "TvkBitmapDrawing.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/region.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace
{
// Draws shadows and checkerboards into a small white bitmap and compares the pixels with expected
// values. DrawOnWhite supplies the canvas and returns it as an image. The shadow cases send their
// geometry to a Python model over standard input and read back one grey value a pixel, while the
// checkerboard's values are worked out in the test itself.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

wxImage DrawOnWhite(const std::function<void(wxGraphicsContext&)>& draw)
{
    wxBitmap bitmap(kWidth, kHeight, 24);
    {
        // The inner block ends the drawing before the bitmap is read: the context is destroyed
        // first, which completes its output, then the device context, which releases the bitmap.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        std::unique_ptr<wxGraphicsContext> context(wxGraphicsContext::Create(dc));
        draw(*context);
    }
    return bitmap.ConvertToImage();
}

// The shadow over white as the model gives it: alpha per pixel in single precision, the band
// only, composited as white x (1 - alpha / 255).
const char* const kShadowModel = R"(
import sys
import numpy as np
w, h, ox, oy, ow, oh, ix, iy, iw, ih, rx, ry, amax = [int(v) for v in sys.stdin.read().split()]
f = np.float32
s = np.sqrt(f(amax))
kx = f(1) / f(rx) if rx > 0 else f(0)
ky = f(1) / f(ry) if ry > 0 else f(0)
def ramp(pos, extent, r, k):
    near = np.where(pos < r, (pos.astype(f) + f(0.5)) * k, f(1)).astype(f)
    far = np.where(pos >= extent - r, (f(extent) - pos.astype(f) - f(0.5)) * k, f(1)).astype(f)
    return (near * far).astype(f)
X = np.arange(ow)
Y = np.arange(oh)
col = (s * ramp(X, ow, rx, kx)).astype(f)
row = ramp(Y, oh, ry, ky)
factor = (col[None, :] * row[:, None]).astype(f)
alpha = np.rint(factor * factor).clip(0, 255)
band = np.ones((oh, ow), bool)
band[max(iy - oy, 0):max(iy - oy + ih, 0), max(ix - ox, 0):max(ix - ox + iw, 0)] = False
out = np.full((h, w), 255.0)
out[oy:oy + oh, ox:ox + ow] = np.where(band, 255.0 * (1 - alpha / 255.0), 255.0)
print(' '.join(str(int(v)) for v in np.rint(out).ravel()))
)";

// One shadow for the model and the drawing alike. In the first case below, canvas pixel (9, 23)
// lies 5 columns into the outer rectangle, so its ramp is 5.5 / 10; squared and multiplied by 180
// this gives alpha 54, and 255 - 54 = 201 over white.
struct ShadowCase
{
    const char* name;
    wxRect outer, inner;
    int rampX, rampY, maxAlpha;
};

void PrintTo(const ShadowCase& c, std::ostream* out)
{
    *out << c.name;
}

class ShadowDrawing : public testing::TestWithParam<ShadowCase>
{
protected:
    // Skipping here, rather than in the test body, keeps the body from running at all. A Python
    // without numpy skips the test instead of failing it.
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        const std::string missing = oracle::NumpyMissingReason();
        if (!missing.empty())
            GTEST_SKIP() << missing;
    }
};

TEST_P(ShadowDrawing, MatchesTheModelWithinOneLevel)
{
    const ShadowCase& c = GetParam();
    const wxImage image =
        DrawOnWhite([&](wxGraphicsContext& context) { DrawShadow(context, c.outer, c.inner, c.rampX, c.rampY, c.maxAlpha); });
    std::ostringstream input;
    // The script unpacks these thirteen numbers by position, so their order must match its list of
    // names.
    input << kWidth << ' ' << kHeight << ' ' << c.outer.x << ' ' << c.outer.y << ' ' << c.outer.width << ' '
          << c.outer.height << ' ' << c.inner.x << ' ' << c.inner.y << ' ' << c.inner.width << ' ' << c.inner.height
          << ' ' << c.rampX << ' ' << c.rampY << ' ' << c.maxAlpha;
    const auto output = oracle::RunPython(kShadowModel, input.str());
    ASSERT_TRUE(output.has_value());
    std::istringstream expected(*output);
    int worst = 0;
    // Rows outside, columns inside: the model prints its picture flattened row by row.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            int value = -1;
            expected >> value;
            // Ends the test at the first missing number instead of reporting a mismatch for each
            // pixel that remains.
            ASSERT_TRUE(expected) << "the model gave too few pixels";
            // The shadow is black over white, so red, green and blue must all match the one grey
            // value.
            for (int channel : {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)})
            {
                EXPECT_LE(std::abs(channel - value), 1) << "pixel " << x << ", " << y;
                worst = std::max(worst, std::abs(channel - value));
            }
        }
    EXPECT_LE(worst, 1);
}

// Ramps of 30 and 25 exceed half of the 56 by 40 rectangle, so the ramps from opposite sides
// overlap and multiply. Without ramps the band is an even 255 - 180 = 75. The offset inner
// rectangle ends at column 70, past the outer one's 62, which leaves no band on the right.
INSTANTIATE_TEST_SUITE_P(
    Bands, ShadowDrawing,
    testing::Values(ShadowCase{"RampsOnBothAxes", {4, 3, 56, 40}, {14, 11, 30, 22}, 10, 8, 180},
                    ShadowCase{"RampsLongerThanTheBand", {4, 3, 56, 40}, {20, 15, 20, 10}, 30, 25, 255},
                    ShadowCase{"NoRampsGiveAnEvenShadow", {4, 3, 56, 40}, {14, 11, 30, 22}, 0, 0, 180},
                    ShadowCase{"RampOnOneAxisOnly", {4, 3, 56, 40}, {14, 11, 30, 22}, 0, 6, 120},
                    ShadowCase{"InnerOffsetFromTheCentre", {2, 2, 60, 44}, {30, 5, 40, 30}, 8, 8, 200},
                    ShadowCase{"InnerEqualToOuterDrawsNothing", {4, 3, 56, 40}, {4, 3, 56, 40}, 10, 8, 180}));

class Checkerboard : public testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
};

TEST_F(Checkerboard, GreySquareOfEightPixelsAtTheOrigin)
{
    const wxRect rect(3, 5, 40, 30);
    const wxImage image = DrawOnWhite([&](wxGraphicsContext& context) {
        // The region covers the whole canvas, so the white expected outside rect must come from
        // DrawCheckerboard keeping to rect.
        const wxRegion region(0, 0, kWidth, kHeight);
        context.Clip(region);
        DrawCheckerboard(context, region, rect);
    });
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const bool inside = rect.Contains(x, y);
            // The squares count from the canvas origin, not from the corner of rect: pixel (3, 5)
            // is in square (0, 0) and grey, pixel (8, 5) is in square (1, 0) and white.
            const bool grey = inside && ((x / 8 + y / 8) % 2 == 0);
            const int expected = grey ? 180 : 255;
            ASSERT_EQ(image.GetRed(x, y), expected) << "pixel " << x << ", " << y;
            ASSERT_EQ(image.GetBlue(x, y), expected) << "pixel " << x << ", " << y;
        }
}
}
