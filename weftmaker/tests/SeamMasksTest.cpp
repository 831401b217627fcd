// Seam masks: distances with the ring rows, winners, the feather ramp against a numpy model
// with the same generator, compositing, and the whole mask builder on synthetic layers.
#include "Feather.h"
#include "Flatten.h"
#include "LayerTiff.h"
#include "Random15.h"
#include "SeamDistances.h"
#include "SeamMasks.h"
#include "TemporaryFiles.h"
#include "WeftmakerTestSupport.h"

#include <cstring>
#include <sstream>

namespace
{
using namespace weftest;

// Turns text rows into the row-major opacity flags that LayerDistances takes, '#' being opaque.
// The width comes from rows[0], so there must be at least one row and all rows need the same
// length.
std::vector<std::uint16_t> Distances(const std::vector<std::string>& rows)
{
    std::vector<bool> opaque;
    for (const std::string& row : rows)
        for (char c : row)
            opaque.push_back(c == '#');
    return weft::LayerDistances(opaque, static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
}

TEST(SeamDistances, RowsAreRingsAndColumnsEndAtTheBorder)
{
    // Tall columns, so that the rows decide: the row's ends meet.
    std::vector<std::string> rows(9, "##.##");
    // Offsets 20 to 24 are the middle row of nine, where the column distance to either border is
    // 5. Column 0 is 2 steps from the gap going right and 3 going left across the seam; if the row
    // ended at its border, 1 would be expected here.
    const std::vector<std::uint16_t> ring = Distances(rows);
    EXPECT_EQ(std::vector<std::uint16_t>(ring.begin() + 20, ring.begin() + 25),
              (std::vector<std::uint16_t>{2, 1, 0, 1, 2}));
    // A full row runs around the ring: the column decides.
    const std::vector<std::uint16_t> full = Distances({"####", "####", "####"});
    // With no transparent pixel in a row, only the columns give a limit: the first and last rows
    // are 1 from the border, the middle row 2.
    EXPECT_EQ(full, (std::vector<std::uint16_t>{1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1}));
}

TEST(SeamDistances, CountersSaturateOnWideRows)
{
    // 70000 exceeds the 65535 a 16-bit counter can hold. One that wrapped would restart at 0 and
    // undercut the column distance, which is 1 everywhere in two rows.
    const std::vector<std::uint16_t> distances = Distances({std::string(70000, '#'), std::string(70000, '#')});
    EXPECT_TRUE(std::all_of(distances.begin(), distances.end(), [](std::uint16_t d) { return d == 1; }));
}

TEST(SeamDistances, TheDeepestLayerWinsAndTiesKeepTheLower)
{
    // Layers 1 and 2 tie at 5, so index 1 is expected. The all-zero case below gives 0, so a
    // result of 0 does not by itself say that layer 0 covers the pixel.
    const std::uint16_t a[] = {3, 5, 5, 2};
    EXPECT_EQ(weft::WinningLayer(a, 4), 1);
    const std::uint16_t b[] = {0, 0, 0};
    EXPECT_EQ(weft::WinningLayer(b, 3), 0);
}

// The line feather as written down, in Python, with the same 15-bit generator.
constexpr const char* kFeatherModel = R"(
import sys
import numpy as np
w, m, start = (int(v) for v in sys.stdin.readline().split())
a = np.array([int(v) for v in sys.stdin.readline().split()], dtype=np.int64)
state = start
def draw():
    global state
    state = (state * 214013 + 2531011) % 2**32
    return (state >> 16) & 0x7FFF
def div(x, y):
    q = abs(x) // abs(y)
    return q if (x >= 0) == (y > 0) else -q
s = div(65024 if m == 255 else 16776704, w)
def noise():
    r = draw()
    return div(div(r - 16383, w) * 254, 32767) if m == 255 else div(r - 16383, w) * 2
L = len(a)
for j in range(L - 1):
    if a[j] == 0 or a[j + 1] == 0:
        continue
    diff = int(a[j + 1] - a[j])
    ln = abs(diff) * 256 // s
    if ln <= 1:
        continue
    half = ln // 2
    c = 1
    ks1 = range(j - half, j + 1) if diff > 0 else range(j + half, j, -1)
    for k in ks1:
        if 0 <= k < L and a[k] != 0:
            a[k] = min(max(a[k] + c * s // 256 + noise(), 0), m)
        c += 1
    ks2 = range(j + 1, j + half) if diff > 0 else range(j, j - half, -1)
    for k in ks2:
        if 0 <= k < L and a[k] != 0:
            a[k] = min(max(a[k] + c * s // 256 + (-diff if diff > 0 else diff) - noise(), 0), m)
        c += 1
print(" ".join(str(v) for v in a))
)";

// Runs FeatherLine and the Python model on the same lines and compares their printed output, so
// even a noise value drawn in a different order shows up. It then checks the shape of one ramp
// without the model.
TEST(Feather, RampEqualsTheModel)
{
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    struct Case
    {
        int w;
        int maxAlpha;
        std::vector<int> line;
    };
    std::vector<int> rising(12, 1);
    rising.resize(24, 255);
    // The three zeros put in front are transparent pixels: the model neither starts a ramp at them
    // nor changes them.
    std::vector<int> falling(12, 65535);
    falling.resize(24, 1);
    falling.insert(falling.begin(), 3, 0);
    std::vector<int> nearStart(2, 1);
    nearStart.resize(12, 255);
    // Width 30 overruns both ends of the 24-pixel line, and nearStart overruns the left end. The
    // model counts steps outside the line but draws no noise there: in nearStart the ramp begins
    // at position -4, so position 0 already gets step 5.
    const Case cases[] = {{10, 255, rising}, {7, 65535, falling}, {30, 255, rising}, {10, 255, nearStart}};
    for (const Case& c : cases)
    {
        std::ostringstream input;
        // The third number is the model's generator start and must match the SetRandomStart call
        // before FeatherLine.
        input << c.w << " " << c.maxAlpha << " " << 1 << "\n";
        for (int v : c.line)
            input << v << " ";
        input << "\n";
        const auto expected = oracle::RunPython(kFeatherModel, input.str());
        ASSERT_TRUE(expected.has_value());
        // The generator keeps its state between calls, so each case has to restart it to match a
        // model that always begins afresh.
        platform::SetRandomStart(1);
        std::vector<int> line = c.line;
        weft::FeatherLine(line, c.w, c.maxAlpha);
        std::ostringstream ours;
        for (std::size_t i = 0; i < line.size(); ++i)
            ours << (i ? " " : "") << line[i];
        EXPECT_EQ(ours.str() + "\n", *expected) << "w " << c.w;
    }
    // s = 6502: the loser's side rises towards the seam, the winner's from it to 255.
    platform::SetRandomStart(1);
    std::vector<int> line = rising;
    weft::FeatherLine(line, 10, 255);
    // The seam lies between 11 and 12, and the ramp length is 254 * 256 / 6502 = 10, half of it 5.
    // The ramp therefore covers 6 to 15, leaving 5 and 23 untouched. Noise is at most 12 either
    // way, too little to upset the comparisons between.
    EXPECT_EQ(line[5], 1);
    EXPECT_GT(line[6], 1);
    EXPECT_LT(line[8], line[11]);
    EXPECT_LT(line[12], 255);
    EXPECT_EQ(line[23], 255);
}

// A script's feather width is any int: widths past the ramp's step arithmetic (step 0) and
// steps so small that the ramp is far longer than the line must neither divide by zero nor walk
// millions of positions outside the line.
TEST(Feather, WidthsBeyondTheStepArithmeticStayBounded)
{
    struct Case
    {
        int w;
        int maxAlpha;
    };
    // Each width is just or far above 254 * 256 = 65024 or 65534 * 256 = 16776704, the largest
    // widths whose step is still 1.
    const Case cases[] = {{65025, 255}, {2000000000, 255}, {16776705, 65535}};
    for (const Case& c : cases)
    {
        std::vector<int> line(8, 1);
        line.resize(16, c.maxAlpha);
        std::vector<int> widest = line;
        platform::SetRandomStart(1);
        weft::FeatherLine(line, c.w, c.maxAlpha);
        platform::SetRandomStart(1);
        weft::FeatherLine(widest, c.maxAlpha == 255 ? 65024 : 16776704, c.maxAlpha);
        for (int v : line)
            EXPECT_TRUE(v >= 0 && v <= c.maxAlpha) << "w " << c.w << ": " << v;
        // Equality can be exact because the model's noise divides a value of at most 16384 by the
        // width first, which gives 0 at all these widths.
        EXPECT_EQ(line, widest) << "w " << c.w;
    }
}

TEST(Feather, WidthZeroOnlyClearsHiddenPixelsAndDrawsNothing)
{
    // Four pixels with alpha in the first byte: 1 marks a hidden pixel and must become 0, while
    // 255, 0 and 7 stay and the colour bytes keep their 9.
    std::uint8_t pixels[] = {1, 9, 9, 9, 255, 9, 9, 9, 0, 9, 9, 9, 7, 9, 9, 9};
    platform::SetRandomStart(1);
    weft::FeatherAlpha(pixels, 4, 1, sizeof pixels, 8, 0);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[4], 255);
    EXPECT_EQ(pixels[12], 7);
    EXPECT_EQ(pixels[1], 9);
    // If feathering had drawn a number, this would be the second or a later one of the sequence
    // instead of the first.
    const int next = platform::NextRandom15();
    platform::SetRandomStart(1);
    EXPECT_EQ(next, platform::NextRandom15());
}

TEST(Composite, LayersFromTheTopUntilCovered)
{
    const std::uint8_t only[] = {200, 100, 50, 128};
    const std::uint8_t* one[] = {only};
    std::uint8_t out[4];
    // Here alpha is the last sample, unlike in the layer files below. Colours come out multiplied
    // by alpha and truncated: 200 * 128 / 255 = 100.
    weft::CompositePixel8(one, 1, out);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{200 * 128 / 255, 100 * 128 / 255, 50 * 128 / 255, 128}));
    // Colour under zero alpha must not leak into the result.
    const std::uint8_t empty[] = {90, 90, 90, 0};
    const std::uint8_t* none[] = {empty, empty};
    weft::CompositePixel8(none, 2, out);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0, 0, 0, 0}));
    const std::uint8_t top[] = {10, 20, 30, 255};
    // The last entry is the topmost layer. Being opaque, it hides the half-transparent one
    // completely.
    const std::uint8_t* covered[] = {only, top};
    weft::CompositePixel8(covered, 2, out);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{10, 20, 30, 255}));
    const std::uint16_t deep[] = {60000, 30000, 0, 65535};
    const std::uint16_t* deepOne[] = {deep};
    std::uint16_t deepOut[4];
    weft::CompositePixel16(deepOne, 1, deepOut);
    EXPECT_EQ(std::vector<int>(deepOut, deepOut + 4), (std::vector<int>{60000, 30000, 0, 65535}));
}

// Two layers overlapping in columns 8 to 11 of a 20 x 10 panorama.
void WriteOverlappingLayers(const Folder& folder, int bitsPerSample, std::vector<std::string>& layers)
{
    const int full = bitsPerSample == 8 ? 255 : 65535;
    for (int k = 0; k < 2; ++k)
    {
        Image image;
        SetImageDefaults(&image);
        image.width = 20;
        image.height = 10;
        image.bitsPerPixel = static_cast<std::uint32_t>(4 * bitsPerSample);
        image.bytesPerLine = image.width * image.bitsPerPixel / 8;
        std::vector<std::uint8_t> pixels(std::size_t{image.bytesPerLine} * image.height, 0);
        unsigned char* data = pixels.data();
        image.data = &data;
        for (int y = 0; y < 10; ++y)
            for (int x = k == 0 ? 0 : 8; x < (k == 0 ? 12 : 20); ++x)
            {
                std::uint8_t* pixel = data + std::size_t(y) * image.bytesPerLine + std::size_t(x) * image.bitsPerPixel / 8;
                if (bitsPerSample == 8)
                    pixel[0] = static_cast<std::uint8_t>(full), pixel[1] = static_cast<std::uint8_t>(40 + k);
                else
                {
                    const std::uint16_t words[] = {static_cast<std::uint16_t>(full), static_cast<std::uint16_t>(4000 + k)};
                    std::memcpy(pixel, words, sizeof words);
                }
            }
        layers.push_back(folder / ("layer" + std::to_string(k) + ".tif"));
        ASSERT_TRUE(weft::WriteLayerImage(image, layers.back()));
        // Registers the file so that RemoveTemporaries can delete it at the end of the test.
        weft::RememberTemporary(layers.back());
    }
}

int AlphaAt(const std::string& layer, int x, int y)
{
    Image image;
    SetImageDefaults(&image);
    EXPECT_TRUE(weft::ReadLayerImage(layer, image));
    const std::uint8_t* pixel = *image.data + std::size_t(y) * image.bytesPerLine + std::size_t(x) * image.bitsPerPixel / 8;
    // 32 bits per pixel means 8-bit samples; otherwise the 16-bit alpha is put together low byte
    // first. It must be read before ReleasePixels, as pixel points into the image's buffer.
    const int alpha = image.bitsPerPixel == 32 ? pixel[0] : pixel[0] | pixel[1] << 8;
    weft::ReleasePixels(image);
    return alpha;
}

TEST(MaskBuilder, OverlapShowsTheDeeperLayerAtBothDepths)
{
    for (int bits : {8, 16})
    {
        Folder folder;
        std::vector<std::string> layers;
        WriteOverlappingLayers(folder, bits, layers);
        ASSERT_EQ(weft::BuildSeamMasks(layers, 0), 0);
        const int full = bits == 8 ? 255 : 65535;
        std::vector<int> upper;
        std::vector<int> lower;
        for (int x = 6; x < 14; ++x)
        {
            upper.push_back(AlphaAt(layers[1], x, 5));
            lower.push_back(AlphaAt(layers[0], x, 5));
        }
        // In row 5 layer 0 has distances 4, 3, 2, 1 across columns 8 to 11 and layer 1 has 1, 2,
        // 3, 4. The column limit of 5 does not interfere, so layer 1 wins from column 10.
        EXPECT_EQ(upper, (std::vector<int>{0, 0, 0, 0, full, full, full, full})) << bits;
        // The lower layer keeps its alpha in columns 10 and 11 although it lost them, since the
        // upper layer covers it there.
        EXPECT_EQ(lower, (std::vector<int>{full, full, full, full, full, full, 0, 0})) << bits;
        ASSERT_EQ(weft::FlattenLayers(layers), 0);
        EXPECT_EQ(layers.size(), 1u);
        // Flattening leaves one file in the list. Column 19 was opaque only in layer 1, so full
        // alpha here shows that the upper layer was merged in.
        EXPECT_EQ(AlphaAt(layers[0], 19, 5), full);
        weft::RemoveTemporaries();
        EXPECT_TRUE(folder.Leftovers().empty());
    }
}
}
