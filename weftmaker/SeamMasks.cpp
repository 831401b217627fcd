// Seam masks: distances, winners, feathering, then the alpha inserted into the layers.
#include "SeamMasks.h"

#include "AlphaSample.h"
#include "Feather.h"
#include "LayerTiff.h"
#include "SeamDistances.h"
#include "TemporaryFiles.h"
#include "pt_compat.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace weft
{
namespace
{
bool Fail(const char* message)
{
    ShowError(message);
    return false;
}

bool GoesOn(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    // A zero from Progress means cancel; the callers then return false without a message of their
    // own.
    return Progress(_setProgress, text) != 0;
}

void Title(const char* title)
{
    Progress(_initProgress, const_cast<char*>(title));
}

// Where an alpha-first pixel carries its distance: the two colour bytes behind red for
// 8-bit layers, the red word for 16-bit ones; both start at byte 2.
constexpr std::size_t kDistanceOffset = 2;

// Reads a file as an image record, lets change work on it and writes the result into a new
// temporary file beside it; the temporary's name, or empty after a message.
template <typename Change>
std::string ChangedCopy(const std::string& path, const char* readFailure, const Change& change)
{
    Image image;
    SetImageDefaults(&image);
    if (!ReadLayerImage(path, image))
    {
        ShowError(readFailure);
        return {};
    }
    // The change works in place on the pixels in memory, so the file at path stays as it was.
    change(image);
    const std::string file = NewTemporaryBeside(path);
    const bool written = !file.empty() && WriteLayerImage(image, file);
    // Released before the outcome is judged, so every way out below has freed the pixels.
    ReleasePixels(image);
    // Without a name nothing was written, and the empty string goes back through the last return.
    if (!file.empty() && !written)
    {
        ShowError("Could not create TIFF-file");
        return {};
    }
    return file;
}

// The distances of one layer written into the colour samples that carry them.
void StoreDistances(Image& image)
{
    // A pixel has four samples, so a quarter of its bits is the sample depth: 32 gives 8 and 64
    // gives 16.
    const int bits = static_cast<int>(image.bitsPerPixel / 4);
    const std::size_t pixelBytes = image.bitsPerPixel / 8;
    const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        // Rows are stepped by bytesPerLine and not by width times pixel size, since a line may be
        // longer than its pixels.
        return *image.data + std::size_t(y) * image.bytesPerLine + x * pixelBytes;
    };
    // The alpha is gathered for the whole image first, because a distance depends on pixels in all
    // directions.
    std::vector<bool> opaque(std::size_t(image.width) * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            opaque[std::size_t(y) * image.width + x] = AlphaOf(pixel(x, y), bits) != 0;
    const std::vector<std::uint16_t> distance =
        LayerDistances(opaque, static_cast<int>(image.width), static_cast<int>(image.height));
    // Alpha lies in front of byte 2 at both depths, so it survives and WriteWinnerFiles can still
    // test it. The value is copied as two bytes because a pixel's address need not suit a 16-bit
    // access.
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            std::memcpy(pixel(x, y) + kDistanceOffset, &distance[std::size_t(y) * image.width + x], 2);
}

// Step 1: one distance file per layer.
bool WriteDistanceFiles(const std::vector<std::string>& layers, std::vector<std::string>& distanceFiles)
{
    Title("Preparing Stitching Masks");
    const int n = static_cast<int>(layers.size());
    for (int k = 0; k < n; ++k)
    {
        if (!GoesOn(100 * k / n))
            return false;
        // Only the copy loses its colours to the distances; the layer itself is kept for
        // InsertAlpha, which takes the colours from there.
        const std::string file = ChangedCopy(layers[k], "Could not read TIFF-file", StoreDistances);
        if (file.empty())
            return false;
        distanceFiles.push_back(file);
    }
    return true;
}

// Step 3: the winner of every pixel; layers above it that have image there get alpha 1.
bool WriteWinnerFiles(const std::vector<std::string>& distanceFiles, std::vector<std::string>& winnerFiles)
{
    const std::size_t n = distanceFiles.size();
    // All files stay open together, because the winner of a pixel needs the same row of every
    // layer. Memory then holds one row per layer and not whole images.
    std::vector<std::unique_ptr<LayerReader>> readers;
    std::vector<std::unique_ptr<LayerWriter>> writers;
    LayerFormat format;
    for (std::size_t k = 0; k < n; ++k)
    {
        readers.push_back(std::make_unique<LayerReader>());
        if (!readers[k]->Open(distanceFiles[k]))
            return Fail("Could not open TIFF-file");
        // The first file's format serves for all writers, row buffers and loops, so the layers
        // must agree in size and sample depth.
        format = readers[0]->Format();
        const std::string file = NewTemporaryBeside(distanceFiles[k]);
        if (file.empty())
            return false;
        winnerFiles.push_back(file);
        writers.push_back(std::make_unique<LayerWriter>());
        if (!writers[k]->Create(file, format))
            return Fail("Could not create TIFF-file");
    }
    const int bits = format.bitsPerSample;
    const std::size_t pixelBytes = std::size_t(format.BitsPerPixel()) / 8;
    std::vector<std::vector<std::uint8_t>> rows(n, std::vector<std::uint8_t>(format.RowBytes()));
    std::vector<std::uint16_t> distances(n);
    Title("Calculating Alpha Channel");
    for (std::uint32_t y = 0; y < format.height; ++y)
    {
        // The hook is asked on every fifth row only. The product is formed in 64 bits so that a
        // large y cannot overflow it.
        if (y % 5 == 0 && !GoesOn(static_cast<int>(std::uint64_t{y} * 100 / format.height)))
            return false;
        for (std::size_t k = 0; k < n; ++k)
        {
            if (!readers[k]->ReadRow(y, rows[k].data()))
                return Fail("Could not read TIFF-file");
            // The files keep alpha last, while kDistanceOffset and AlphaOf count on alpha first,
            // so each row is turned around here and back again before it is written.
            RGBAtoARGB(rows[k].data(), static_cast<int>(format.width), format.BitsPerPixel());
        }
        for (std::uint32_t x = 0; x < format.width; ++x)
        {
            for (std::size_t k = 0; k < n; ++k)
                std::memcpy(&distances[k], rows[k].data() + x * pixelBytes + kDistanceOffset, 2);
            const int winner = WinningLayer(distances.data(), static_cast<int>(n));
            // An opaque pixel has a distance of at least 1, so a winner with 0 means that no layer
            // has image here and there is nothing to mark.
            if (distances[winner] == 0)
                continue;
            // Only higher layers could hide the winner. With distances 3, 9, 4 layer 1 wins, layer
            // 2 gets alpha 1 and layer 0 keeps its alpha.
            for (std::size_t k = winner + 1; k < n; ++k)
            {
                std::uint8_t* pixel = rows[k].data() + x * pixelBytes;
                // A pixel without image keeps 0, and the 1 keeps a beaten pixel distinct from it.
                if (AlphaOf(pixel, bits) != 0)
                    SetAlphaOf(pixel, bits, 1);
            }
        }
        for (std::size_t k = 0; k < n; ++k)
        {
            ARGBtoRGBA(rows[k].data(), static_cast<int>(format.width), format.BitsPerPixel());
            if (!writers[k]->WriteRow(y, rows[k].data()))
                return Fail("Could not create TIFF-file");
        }
    }
    // Every writer must be closed before WriteFeatheredFiles reads the files again, and a failed
    // close counts as a failed write. The distance files are deleted only after that.
    for (std::size_t k = 0; k < n; ++k)
        if (!writers[k]->Close())
            return Fail("Could not create TIFF-file");
    for (const std::string& file : distanceFiles)
        DeleteTemporary(file);
    return true;
}

// Step 4: the feathered masks.
bool WriteFeatheredFiles(const std::vector<std::string>& winnerFiles, int w, std::vector<std::string>& featheredFiles)
{
    Title("Applying Feather Tool");
    const int n = static_cast<int>(winnerFiles.size());
    for (int k = 0; k < n; ++k)
    {
        if (!GoesOn(100 * k / n))
            return false;
        // The winner files still carry distances in place of colours, so only the alpha of the
        // feathered copy is of use later.
        const std::string file = ChangedCopy(winnerFiles[k], "Could not open TIFF-file", [w](Image& image) {
            FeatherAlpha(*image.data, static_cast<int>(image.width), static_cast<int>(image.height),
                         image.bytesPerLine, static_cast<int>(image.bitsPerPixel / 4), w);
        });
        if (file.empty())
            return false;
        featheredFiles.push_back(file);
        // Deleted as soon as its feathered copy exists, so that two full sets of masks never stand
        // on the disk together.
        DeleteTemporary(winnerFiles[k]);
    }
    return true;
}

// Step 5: each layer gets its feathered mask as alpha; its colours stay.
bool InsertAlpha(const std::vector<std::string>& layers, const std::vector<std::string>& featheredFiles)
{
    Title("Inserting Alpha Channel");
    const int n = static_cast<int>(layers.size());
    for (int k = 0; k < n; ++k)
    {
        if (!GoesOn(100 * k / n))
            return false;
        LayerReader layer;
        LayerReader mask;
        if (!layer.Open(layers[k]) || !mask.Open(featheredFiles[k]))
            return Fail("Could not open TIFF-file");
        // The layer's format also sizes the mask's row. This holds because the mask descends from
        // the same layer through the earlier steps, so featheredFiles must keep the order of
        // layers.
        const LayerFormat format = layer.Format();
        const std::string file = NewTemporaryBeside(layers[k]);
        if (file.empty())
            return false;
        LayerWriter writer;
        if (!writer.Create(file, format))
            return Fail("Could not create TIFF-file");
        const std::size_t sampleBytes = format.bitsPerSample / 8;
        std::vector<std::uint8_t> row(format.RowBytes());
        std::vector<std::uint8_t> maskRow(format.RowBytes());
        for (std::uint32_t y = 0; y < format.height; ++y)
        {
            if (!layer.ReadRow(y, row.data()) || !mask.ReadRow(y, maskRow.data()))
                return Fail("Could not read TIFF-file");
            for (std::uint32_t x = 0; x < format.width; ++x)
            {
                // Both rows stay in file order with alpha last, so no turning is needed. For x 2
                // in a 16-bit layer the alpha starts at byte (2 * 4 + 3) * 2 = 22.
                const std::size_t alpha = (std::size_t(x) * 4 + 3) * sampleBytes;
                std::memcpy(&row[alpha], &maskRow[alpha], sampleBytes);
            }
            if (!writer.WriteRow(y, row.data()))
                return Fail("Could not create TIFF-file");
        }
        // Closed before the rename, so that only a completely written file can take the layer's
        // place.
        if (!writer.Close())
            return Fail("Could not create TIFF-file");
        layer.Close();
        mask.Close();
        DeleteTemporary(featheredFiles[k]);
        // Until this rename the layer is untouched. A failure or cancel at a later layer leaves
        // the earlier ones with their new alpha and the rest with the old.
        if (std::rename(file.c_str(), layers[k].c_str()) != 0)
            return Fail("Could not create TIFF-file");
        ForgetTemporary(file);
    }
    return true;
}
}

int BuildSeamMasks(const std::vector<std::string>& layers, int featherWidth)
{
    std::vector<std::string> distanceFiles;
    std::vector<std::string> winnerFiles;
    std::vector<std::string> featheredFiles;
    // Each step reads the files the one before it listed, and the first failure skips the rest.
    // Files left over then are not deleted here; the exit handler in Signals.cpp calls
    // RemoveTemporaries.
    const bool built = WriteDistanceFiles(layers, distanceFiles) && WriteWinnerFiles(distanceFiles, winnerFiles) &&
                       WriteFeatheredFiles(winnerFiles, featherWidth, featheredFiles) &&
                       InsertAlpha(layers, featheredFiles);
    return built ? 0 : -1;
}
}
