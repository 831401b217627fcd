// Output dispatch by format word.
#include "OutputFormats.h"

#include "Flatten.h"
#include "LayerTiff.h"
#include "OutputFile.h"
#include "PathRules.h"
#include "PhotoshopFile.h"
#include "SeamMasks.h"
#include "TemporaryFiles.h"
#include "ViewerFiles.h"
#include "WholeFiles.h"
#include "pt_compat.h"

#include <endian.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

namespace weft
{
namespace
{
int FailWith(const std::string& message)
{
    ShowError(message);
    return -1;
}

// Each layer moved to its numbered ".tif" name, replacing what was there.
int MoveNumberedLayers(const StitchState& state)
{
    for (std::size_t k = 0; k < state.layers.size(); ++k)
        if (!MoveTemporary(state.layers[k], NumberedName(state.output, static_cast<int>(k), ".tif")))
            return -1;
    return 0;
}

// PNG stores 16-bit samples most significant byte first; the image holds them in this
// machine's order, which the library's PNG writer passes on as they are.
void SamplesToBigEndian(Image& image)
{
    if (image.bitsPerPixel != 64)
        return;
    for (std::uint32_t y = 0; y < image.height; ++y)
    {
        std::uint8_t* row = *image.data + std::size_t{y} * image.bytesPerLine;
        for (std::size_t i = 0; i < std::size_t{image.width} * 4; ++i)
        {
            std::uint16_t sample;
            std::memcpy(&sample, row + 2 * i, 2);
            sample = htobe16(sample);
            std::memcpy(row + 2 * i, &sample, 2);
        }
    }
}

// The formats whose files the options shape: the JPEG quality and progressive flag, and the
// viewers' window and view.
bool TakesFormatOptions(const std::string& word)
{
    for (const char* taking : {"JPEG", "JPG", "QTVR", "IVR", "IVR_java", "VRML", "PAN"})
        if (word == taking)
            return true;
    return false;
}

// A flat panorama through one of the library's writers. Where the writer does not tell of a
// failed write, the file's structure does.
struct FlatWriter
{
    const char* word;  // null for every word no other writer takes
    const char* extension;
    const char* failure;
    int (*write)(Image*, fullPath*);
    std::optional<LibraryFormat> check;
};

constexpr FlatWriter kFlatWriters[] = {
    {"PSD", ".PSD", "Could not write PSD-file", writePSD, LibraryFormat::Photoshop},
    {"PNG", ".PNG", "Could not write PNG-file", writePNG, LibraryFormat::Png},
    {nullptr, ".BMP", "Could not write bmp-file", writeImage, std::nullopt},
};

int WriteThrough(const FlatWriter& writer, Image& flat, const std::string& output)
{
    return WriteBeside(ReplaceExtension(output, writer.extension), writer.failure,
                       [&](const std::string& path) {
                           fullPath slot;
                           return ToSlot(slot, path) && writer.write(&flat, &slot) == 0 &&
                                  (!writer.check || IsWholeFile(path, *writer.check));
                       })
               ? 0
               : -1;
}

int WriteFlatImage(const std::string& word, Image& flat, const StitchState& state, const VRPanoOptions& options)
{
    ViewerContext viewer{state.output, state.projection, state.hfov, options};
    if (word == "QTVR")
        return WriteQuickTimeSource(flat, viewer);
    if (word == "IVR_java")
        return WriteIvrJava(flat, viewer);
    if (word == "VRML")
        return WriteVrmlCube(flat, viewer);
    if (word == "IVR")
        return WriteIvr(flat, viewer);
    if (word == "PAN")
        return WritePanContainer(flat, viewer);
    if (word == "JPEG" || word == "JPG")
        return WriteJpeg(flat, ReplaceExtension(state.output, ".JPG"), options) ? 0 : -1;
    if (word == "PNG")
        SamplesToBigEndian(flat);
    const FlatWriter* writer = std::begin(kFlatWriters);
    while (writer->word && word != writer->word)
        ++writer;
    return WriteThrough(*writer, flat, state.output);
}

// The flattened layers as one image: TIFF as it stands, any other word from the image read back.
int WriteFlattened(const std::string& word, StitchState& state, const VRPanoOptions& options)
{
    if (FlattenLayers(state.layers) != 0)
        return FailWith("Error while flattening TIFF-image");
    const std::string flatTiff = state.layers[0];
    if (word == "TIFF" || word == "TIF")
        return MoveTemporary(flatTiff, ReplaceExtension(state.output, ".tif")) ? 0 : -1;
    Image flat;
    SetImageDefaults(&flat);
    if (!ReadLayerImage(flatTiff, flat))
        return FailWith("Could not read result image");
    DeleteTemporary(flatTiff);
    flat.format = state.projection;
    flat.hfov = state.hfov;
    const int result = WriteFlatImage(word, flat, state, options);
    ReleasePixels(flat);
    return result;
}
}

int WriteOutput(StitchState& state)
{
    VRPanoOptions options;
    SetVRPanoOptionsDefaults(&options);
    std::string format;
    std::string optionText;
    SplitFormatText(state.formatText, format, optionText);
    // The library answers options it cannot read with the defaults for all of them: a file
    // written so would not be the one the script asks for.
    if (getVRPanoOptions(&options, optionText.data()) != 0 && TakesFormatOptions(format))
        return FailWith("Could not read the format options:" + optionText);

    if (format == "TIFF_m")
        return MoveNumberedLayers(state);
    if (format == "PSD_nomask" || format == "PSD_m")
        return WriteLayeredPhotoshop(state.layers, ReplaceExtension(state.output, ".psd"), "Error creating PSD file");
    if (BuildSeamMasks(state.layers, state.settings.feather) != 0)
        return FailWith("Could not create stitching masks");
    if (format == "TIFF_mask")
        return MoveNumberedLayers(state);
    if (format == "PSD_mask")
        return WriteLayeredPhotoshop(state.layers, ReplaceExtension(state.output, ".psd"),
                                     "Error while creating PSD file");
    return WriteFlattened(format, state, options);
}
}
