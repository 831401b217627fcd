// The colour and brightness correction run: overlap histograms, fit, log and layers.
#include "ColourCorrection.h"

#include "LayerTiff.h"
#include "pt_compat.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace weft
{
namespace
{
using Counts = std::array<unsigned, 256>;

// The overlap of layers a and b, a below b: how many pixels both cover, and each layer's own
// histograms over just those pixels. The six histograms stand in the order AddQuantities fills,
// and the six curves of an image use the same index.
struct Pair
{
    int a = 0;
    int b = 0;
    unsigned pixels = 0;
    std::array<Counts, 6> ofA{};
    std::array<Counts, 6> ofB{};
};

void AddQuantities(std::array<Counts, 6>& histograms, const std::uint8_t* argb)
{
    const int r = argb[1], g = argb[2], b = argb[3];
    // The two differences are halved and shifted to fit a histogram of 256 entries: equal channels
    // give 128, r = 0 with g = 255 gives 0, and r = 255 with g = 0 gives 255. CorrectPixel undoes
    // this mapping, so the two must change together.
    const int values[6] = {r, g, b, (r + g + b) / 3, (r - g + 256) / 2, (r - b + 256) / 2};
    for (int q = 0; q < 6; ++q)
        ++histograms[q][values[q]];
}

// Keeps all layers open and goes down them together, holding one row of each, so that every pair
// is counted in a single pass. Returns nothing when a layer fails or the user cancels.
std::optional<std::vector<Pair>> ReadHistograms(const std::vector<std::string>& layers)
{
    const int n = static_cast<int>(layers.size());
    std::vector<std::unique_ptr<LayerReader>> readers;
    for (const std::string& layer : layers)
    {
        readers.push_back(std::make_unique<LayerReader>());
        if (!readers.back()->Open(layer))
        {
            ShowError("Could not open TIFF-file");
            return std::nullopt;
        }
    }
    // Needs at least one layer, which the caller's check of the reference ensures.
    const LayerFormat format = readers[0]->Format();
    std::vector<Pair> pairs;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            pairs.push_back(Pair{a, b});
    std::vector<std::vector<std::uint8_t>> rows(n, std::vector<std::uint8_t>(format.RowBytes()));
    Progress(_initProgress, const_cast<char*>("Reading Histograms"));
    for (std::uint32_t y = 0; y < format.height; ++y)
    {
        char number[16];
        std::snprintf(number, sizeof number, "%d", static_cast<int>(std::uint64_t{y} * 100 / format.height));
        if (y % 5 == 0 && Progress(_setProgress, number) == 0)
            return std::nullopt;
        for (int k = 0; k < n; ++k)
        {
            const LayerFormat& own = readers[k]->Format();
            // The size is compared before the row is read, because the row buffers were sized from
            // the first layer.
            if (own.width != format.width || own.height != format.height || !readers[k]->ReadRow(y, rows[k].data()))
            {
                ShowError("Could not read TIFF-file");
                return std::nullopt;
            }
            RGBAtoARGB(rows[k].data(), static_cast<int>(format.width), 32);
        }
        for (std::uint32_t x = 0; x < format.width; ++x)
            for (Pair& pair : pairs)
            {
                const std::uint8_t* pa = rows[pair.a].data() + 4 * x;
                const std::uint8_t* pb = rows[pair.b].data() + 4 * x;
                // A pixel counts only where neither layer is fully transparent, so both sides of a
                // pair hold the same number of pixels.
                if (pa[0] == 0 || pb[0] == 0)
                    continue;
                ++pair.pixels;
                AddQuantities(pair.ofA, pa);
                AddQuantities(pair.ofB, pb);
            }
    }
    return pairs;
}

void LogQuality(std::FILE* log, const std::vector<Pair>& pairs)
{
    if (!log)
        return;
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        const Pair& pair = pairs[i];
        if (pair.pixels < 1000)
            continue;
        // The number logged is the place in the list of pairs, so it jumps where small overlaps
        // were passed over.
        std::fprintf(log, "Histogram %d Images %d %d, %d Pixels: ", static_cast<int>(i), pair.a, pair.b,
                     static_cast<int>(pair.pixels));
        for (int q = 0; q < 3; ++q)
        {
            double sum = 0;
            for (int k = 0; k < 256; ++k)
            {
                // The counts are unsigned: 3 - 5 would wrap round, so they become doubles first.
                const double d = double(pair.ofA[q][k]) - double(pair.ofB[q][k]);
                sum += d * d;
            }
            // The squared differences are divided by the overlap's size; 0 means that both layers
            // have the same histogram there.
            std::fprintf(log, "  %g", sum / pair.pixels);
        }
        std::fprintf(log, "\n");
    }
}

using Curves = std::vector<std::array<Curve, 6>>;

Curve Identity()
{
    Curve curve;
    for (int k = 0; k < 256; ++k)
        curve[k] = k;
    return curve;
}

// Works outwards from the reference. Each round takes the unfitted image that shares the most
// pixels with fitted ones, matches its six histograms to theirs and marks it as fitted. With
// reference 0 and overlaps 0-1 of 5000, 0-2 of 2000 and 1-2 of 8000 pixels, image 1 comes first
// with 5000, then image 2 with 2000 + 8000.
Curves FitCurves(const std::vector<Pair>& pairs, int n, int reference)
{
    Curves curves(n);
    for (auto& set : curves)
        set.fill(Identity());
    std::vector<bool> processed(n, false);
    processed[reference] = true;
    for (;;)
    {
        std::vector<double> sums(n, 0);
        for (const Pair& pair : pairs)
        {
            if (pair.pixels <= 1000)
                continue;
            if (!processed[pair.a] && processed[pair.b])
                sums[pair.a] += pair.pixels;
            if (!processed[pair.b] && processed[pair.a])
                sums[pair.b] += pair.pixels;
        }
        const int p = static_cast<int>(std::max_element(sums.begin(), sums.end()) - sums.begin());
        // No sum is left when all images are fitted or the rest share too few pixels with the
        // fitted ones; those keep the identity curve.
        if (sums[p] <= 0)
            return curves;
        for (int q = 0; q < 6; ++q)
        {
            Histogram target{};
            Histogram own{};
            for (const Pair& pair : pairs)
            {
                if (pair.pixels <= 1000 || (pair.a != p && pair.b != p))
                    continue;
                const int other = pair.a == p ? pair.b : pair.a;
                if (!processed[other])
                    continue;
                // Which side of the pair belongs to p depends on the order of the pair, so the
                // histograms are picked to suit.
                const Counts& otherCounts = pair.a == p ? pair.ofB[q] : pair.ofA[q];
                const Counts& ownCounts = pair.a == p ? pair.ofA[q] : pair.ofB[q];
                // The neighbour's counts go through its own fitted curve, so p is matched to the
                // neighbour as it will look after correction. The reference has the identity
                // curve, which leaves its counts as they are.
                const Histogram moved = TransferHistogram(otherCounts, curves[other][q]);
                for (int k = 0; k < 256; ++k)
                {
                    target[k] += moved[k];
                    own[k] += ownCounts[k];
                }
            }
            curves[p][q] = MatchHistogram(own, target);
        }
        processed[p] = true;
    }
}

std::uint8_t Clamp(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

void CorrectPixel(std::uint8_t* argb, const std::array<Curve, 6>& curves, CorrectionMode mode)
{
    // The originals are copied first, since each formula needs all three after argb has begun to
    // change. Alpha is left alone.
    const int r = argb[1], g = argb[2], b = argb[3];
    const int y = (r + g + b) / 3;
    if (mode == CorrectionMode::ColourAndBrightness)
    {
        argb[1] = Clamp(DitheredLookup(r, curves[0]));
        argb[2] = Clamp(DitheredLookup(g, curves[1]));
        argb[3] = Clamp(DitheredLookup(b, curves[2]));
    }
    else if (mode == CorrectionMode::Brightness)
    {
        // One shift for all three channels keeps their differences, except where a channel is
        // clamped.
        const int d = DitheredLookup(y, curves[3]) - y;
        argb[1] = Clamp(r + d);
        argb[2] = Clamp(g + d);
        argb[3] = Clamp(b + d);
    }
    else
    {
        const int u = DitheredLookup((r - g + 256) / 2, curves[4]);
        const int v = DitheredLookup((r - b + 256) / 2, curves[5]);
        // Solves y, u and v back for the channels: r - g is 2u - 256, r - b is 2v - 256 and the
        // channels add up to 3y. For 120, 100, 80 with unchanged curves, y = 100, u = 138 and v =
        // 148, and red is (300 + 276 + 296 - 512) / 3 = 120.
        argb[1] = Clamp((3 * y + 2 * u + 2 * v - 512) / 3);
        argb[2] = Clamp((3 * y - 4 * u + 2 * v + 256) / 3);
        argb[3] = Clamp((3 * y + 2 * u - 4 * v + 256) / 3);
    }
}

void LogCurves(std::FILE* log, const Curves& curves)
{
    if (!log)
        return;
    std::fprintf(log, "\nResults of Optimization:\n");
    const char* labels[3] = {"\nRed Channel:   ", "\nGreen Channel: ", "\nBlue Channel:  "};
    for (std::size_t i = 0; i < curves.size(); ++i)
    {
        std::fprintf(log, "\nImage %d:", static_cast<int>(i));
        for (int q = 0; q < 3; ++q)
        {
            std::fprintf(log, "%s", labels[q]);
            for (double entry : curves[i][q])
                std::fprintf(log, "%g ", entry);
        }
    }
}

// Rewrites each layer under its own name, one at a time. A failure or a cancel part way leaves the
// earlier layers corrected and the later ones as they were.
bool CorrectLayers(const std::vector<std::string>& layers, const Curves& curves, int reference, CorrectionMode mode)
{
    const int n = static_cast<int>(layers.size());
    Progress(_initProgress, const_cast<char*>("Adjusting Colour and Brightness"));
    for (int i = 0; i < n; ++i)
    {
        char number[16];
        std::snprintf(number, sizeof number, "%d", 100 * i / n);
        if (Progress(_setProgress, number) == 0)
            return false;
        // The others were fitted to the reference, so its file is not touched.
        if (i == reference)
            continue;
        Image image;
        SetImageDefaults(&image);
        if (!ReadLayerImage(layers[i], image))
        {
            ShowError("Could not read TIFF-file");
            return false;
        }
        for (std::uint32_t y = 0; y < image.height; ++y)
        {
            std::uint8_t* pixel = *image.data + std::size_t{y} * image.bytesPerLine;
            for (std::uint32_t x = 0; x < image.width; ++x, pixel += 4)
                if (pixel[0] != 0)
                    CorrectPixel(pixel, curves[i], mode);
        }
        const bool written = WriteLayerImage(image, layers[i]);
        // Released before the result is looked at, so that a failed write frees the pixels too.
        ReleasePixels(image);
        if (!written)
        {
            ShowError("Could not create TIFF-file");
            return false;
        }
    }
    return true;
}

// A layer whose format cannot be read counts as unfit, which stops the run before any file is
// changed.
bool AllEightBit(const std::vector<std::string>& layers)
{
    return std::all_of(layers.begin(), layers.end(), [](const std::string& layer) {
        LayerFormat format;
        return ReadLayerFormat(layer, format) && format.bitsPerSample == 8;
    });
}
}

void CorrectColourAndBrightness(const std::vector<std::string>& layers, int reference, CorrectionMode mode)
{
    const int n = static_cast<int>(layers.size());
    // The range check also turns away an empty list, since no reference is below 0 layers.
    if (reference < 0 || reference >= n || !AllEightBit(layers))
        return;
    // The log is optional: without it the run goes on, and the logging functions return at once on
    // null.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(std::fopen("Debug.txt", "w"), std::fclose);
    if (log)
        std::fprintf(log.get(), "Entering function \"colourbrightness\" with %d images, nfix = %d\n", n, reference);
    const auto before = ReadHistograms(layers);
    if (!before)
        return;
    if (log)
        std::fprintf(log.get(), "\nQuality before optimization:\n");
    LogQuality(log.get(), *before);
    const Curves curves = FitCurves(*before, n, reference);
    LogCurves(log.get(), curves);
    if (!CorrectLayers(layers, curves, reference, mode))
        return;
    // The layers are read again from disk only to log the result; a failure or cancel here leaves
    // the corrected files in place.
    if (const auto after = ReadHistograms(layers))
    {
        if (log)
            std::fprintf(log.get(), "\nQuality after optimization:\n");
        LogQuality(log.get(), *after);
    }
}
}
