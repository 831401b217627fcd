// Flattening of the layers.
#include "Flatten.h"

#include "LayerTiff.h"
#include "TemporaryFiles.h"
#include "pt_compat.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace weft
{
namespace
{
// Merges a stack of equally sized layer files into one file that takes over layer 0's name.
// FlattenLayers checks the layers against the first one's format and opens a temporary for the
// result; FlattenBlocks then reads the same band of rows from every layer, composites it pixel by
// pixel and writes it out before moving on. The layer files are deleted only after the result has
// been closed successfully, so a failure up to that point leaves them in place.
constexpr std::size_t kBlockBytes = 500000;

// Layers from the top down until the pixel is covered; cover stays in 0..255 for both depths.
template <typename Sample, long long kFull>
void Composite(const Sample* const* layers, int n, Sample* out)
{
    long long cover = 0;
    long long sum[3] = {0, 0, 0};
    for (int layer = n - 1; layer >= 0; --layer)
    {
        const Sample* pixel = layers[layer];
        // The share of the still uncovered part that this layer takes. With 8 bits, a top alpha of
        // 128 gives d 128 and an opaque layer below gives 255 * 127 / 255 = 127, which completes
        // 255. With 16 bits, an alpha below 257 rounds to 0 and adds nothing.
        long long d = pixel[3] * (255 - cover) / kFull;
        if (cover + d > 255)
            d = 255 - cover;
        cover += d;
        for (int c = 0; c < 3; ++c)
            sum[c] += pixel[c] * d / 255;
        if (cover > 254)
            break;
    }
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<Sample>(std::min(sum[c], kFull));
    // 16-bit alpha therefore comes out in multiples of 257: 32768 in a single layer becomes cover
    // 127 and is written as 32639.
    out[3] = static_cast<Sample>(kFull == 255 ? std::min(cover, 255LL) : std::min(cover, 255LL) * 257);
}

bool Fail(const std::string& message)
{
    ShowError(message);
    return false;
}

int FailWith(const std::string& message)
{
    ShowError(message);
    return -1;
}

bool FlattenBlocks(std::vector<std::unique_ptr<LayerReader>>& readers, LayerWriter& writer, const LayerFormat& format)
{
    const std::size_t n = readers.size();
    const std::size_t rowBytes = format.RowBytes();
    // Bounds memory to about kBlockBytes for each layer and the output, but takes at least one
    // row: 4000-byte rows give 125 per block, 800000-byte rows give 1.
    const std::uint32_t blockRows =
        std::min<std::uint32_t>(format.height, static_cast<std::uint32_t>(std::max<std::size_t>(1, kBlockBytes / rowBytes)));
    std::vector<std::vector<std::uint8_t>> blocks(n, std::vector<std::uint8_t>(rowBytes * blockRows));
    std::vector<std::uint8_t> outBlock(rowBytes * blockRows);
    std::vector<const std::uint8_t*> pixels(n);
    const std::size_t pixelBytes = std::size_t(format.BitsPerPixel()) / 8;
    Progress(_initProgress, const_cast<char*>("Flattening Image"));
    for (std::uint32_t top = 0; top < format.height; top += blockRows)
    {
        const std::uint32_t bottom = std::min(format.height, top + blockRows);
        for (std::size_t k = 0; k < n; ++k)
            for (std::uint32_t y = top; y < bottom; ++y)
                if (!readers[k]->ReadRow(y, blocks[k].data() + (y - top) * rowBytes))
                    return Fail("Could not read TIFF-file");
        char number[16];
        // The 64-bit product keeps bottom * 100 from wrapping on very tall images.
        std::snprintf(number, sizeof number, "%d", static_cast<int>(std::uint64_t{bottom} * 100 / format.height));
        // A 0 from Progress is a cancel, which ends the work without an error message.
        if (Progress(_setProgress, number) == 0)
            return false;
        const std::size_t count = std::size_t(bottom - top) * format.width;
        for (std::size_t i = 0; i < count; ++i)
        {
            for (std::size_t k = 0; k < n; ++k)
                pixels[k] = blocks[k].data() + i * pixelBytes;
            std::uint8_t* out = outBlock.data() + i * pixelBytes;
            if (format.bitsPerSample == 8)
                CompositePixel8(pixels.data(), static_cast<int>(n), out);
            else
                CompositePixel16(reinterpret_cast<const std::uint16_t* const*>(pixels.data()), static_cast<int>(n),
                                 reinterpret_cast<std::uint16_t*>(out));
        }
        for (std::uint32_t y = top; y < bottom; ++y)
            if (!writer.WriteRow(y, outBlock.data() + (y - top) * rowBytes))
                return Fail("Could not create TIFF-file");
    }
    return true;
}
}

void CompositePixel8(const std::uint8_t* const* layers, int n, std::uint8_t* out)
{
    Composite<std::uint8_t, 255>(layers, n, out);
}

void CompositePixel16(const std::uint16_t* const* layers, int n, std::uint16_t* out)
{
    Composite<std::uint16_t, 65535>(layers, n, out);
}

int FlattenLayers(std::vector<std::string>& layers)
{
    LayerFormat format;
    if (layers.empty() || !ReadLayerFormat(layers[0], format))
        return FailWith("Could not open TIFF-file");
    const std::string flat = NewTemporaryBeside(layers[0]);
    if (flat.empty())
        return -1;
    LayerWriter writer;
    if (!writer.Create(flat, format))
        return FailWith("Could not create TIFF-file");
    std::vector<std::unique_ptr<LayerReader>> readers;
    for (std::size_t k = 0; k < layers.size(); ++k)
    {
        readers.push_back(std::make_unique<LayerReader>());
        // FlattenBlocks sizes its buffers and pixel offsets from layer 0's format alone, so a
        // layer of another size or depth must be refused before any row is read.
        const bool same = readers[k]->Open(layers[k]) && readers[k]->Format().width == format.width &&
                          readers[k]->Format().height == format.height &&
                          readers[k]->Format().bitsPerSample == format.bitsPerSample;
        if (!same)
            return FailWith("Could not open TIFF-Layer " + std::to_string(k));
    }
    // FlattenBlocks has already reported its failure, or was cancelled, so no second message is
    // shown here.
    if (!FlattenBlocks(readers, writer, format))
        return -1;
    // Closing writes out what libtiff still holds, so its result has to be known before the layers
    // are deleted.
    if (!writer.Close())
        return FailWith("Could not create TIFF-file");
    // Destroying the readers closes the layer files ahead of their deletion.
    readers.clear();
    for (const std::string& layer : layers)
        DeleteTemporary(layer);
    if (std::rename(flat.c_str(), layers[0].c_str()) != 0)
        return FailWith("Could not create TIFF-file");
    ForgetTemporary(flat);
    RememberTemporary(layers[0]);
    // The caller goes on with layers[0], now the flat panorama.
    layers.resize(1);
    return 0;
}
}
