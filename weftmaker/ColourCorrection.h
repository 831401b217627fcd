// Colour and brightness correction: curves fitted to the overlap histograms, image after
// image from the reference, applied to the 8-bit layers with a dither that keeps the
// histogram's shape. The fit is logged to "Debug.txt".
#pragma once

#include <array>
#include <string>
#include <vector>

namespace weft
{
enum class CorrectionMode
{
    ColourAndBrightness = 0,
    Brightness = 1,
    Colour = 2
};

using Curve = std::array<double, 256>;
using Histogram = std::array<double, 256>;

// The histogram H carried through curve C.
Histogram TransferHistogram(const std::array<unsigned, 256>& counts, const Curve& curve);
// The curve that matches own to target (target is used up).
Curve MatchHistogram(const Histogram& own, Histogram target);
// The dithered lookup of v in curve.
int DitheredLookup(int v, const Curve& curve);

// A reference outside 0..n-1 or 16-bit layers: nothing is done.
void CorrectColourAndBrightness(const std::vector<std::string>& layers, int reference, CorrectionMode mode);
}
