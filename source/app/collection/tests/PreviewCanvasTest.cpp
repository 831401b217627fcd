// The preview canvas: the panorama's shape, cropped or not, fitted into the box.
#include "TorxPreviewCanvas.h"

#include <gtest/gtest.h>

#include <limits>

// Runs a table of aspect ratios, crops and boxes through one call and compares the canvas size it
// returns. Unless the uncropped flag is set, the crop's width over its height scales the aspect;
// the longer fit then fills one side of the box and the other side follows, never below one pixel.
// An aspect that is zero, negative or not a number, or a box without width, must give 1 x 1.
TEST(PreviewCanvas, FitsTheCroppedShapeIntoTheBox)
{
    const TorxCropFractions whole;
    // Half the width at full height: an aspect of 4.0 becomes 2.0 and fills 600 x 300.
    const TorxCropFractions middle{0.25, 0.75, 0.0, 1.0};
    const TorxCropFractions flat{0.0, 1.0, 0.5, 0.5};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        double aspect;
        bool uncropped;
        TorxCropFractions crop;
        int boxWidth, boxHeight;
        TorxCanvasSize expected;
    };
    for (const Case& c : std::vector<Case>{
             {"wide into a wide box", 2.0, false, whole, 600, 300, {600, 300}},
             {"wider than the box", 4.0, false, whole, 600, 300, {600, 150}},
             {"taller than the box", 1.0, false, whole, 600, 300, {300, 300}},
             {"halves round up", 3.0, false, whole, 601, 300, {601, 200}},
             {"crop halves the width", 4.0, false, middle, 600, 300, {600, 300}},
             {"uncropped ignores the crop", 4.0, true, middle, 600, 300, {600, 150}},
             {"crop without height", 1.0, false, flat, 600, 300, {600, 1}},
             {"hairline keeps one pixel", 1e6, false, whole, 600, 300, {600, 1}},
             {"no aspect", 0.0, false, whole, 600, 300, {1, 1}},
             {"negative aspect", -2.0, false, whole, 600, 300, {1, 1}},
             {"aspect not a number", nan, false, whole, 600, 300, {1, 1}},
             {"empty box", 2.0, false, whole, 0, 300, {1, 1}},
         })
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FitPreviewCanvas(c.aspect, c.uncropped, c.crop, c.boxWidth, c.boxHeight), c.expected);
    }
}
