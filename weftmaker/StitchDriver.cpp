// The stitch driver.
#include "StitchDriver.h"

#include "ColourCorrection.h"
#include "LayerTiff.h"
#include "OutputFormats.h"
#include "ScriptText.h"
#include "SourceMask.h"
#include "TemporaryFiles.h"
#include "pt_compat.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

namespace weft
{
namespace
{
// Renders each source image into its own panorama-sized temporary layer file, then runs the
// requested corrections on these files and passes them to the output stage. RunStitch calls
// RenderLayers, which calls RenderImage for one image after another; Rendering carries the strip
// buffer, the source image and the library request between the calls. The first image fixes the
// panorama size, strip height and pixel depth, and later images must fit them. Layer paths and
// script settings gather in StitchState. A failed or cancelled image stops the run.
constexpr std::size_t kStripBytes = 500000;

// The destructor releases the pixels on each early return; the defaults are set first so that it
// does not meet an unset record.
struct ImageRecord
{
    Image image;
    ImageRecord() { SetImageDefaults(&image); }
    ~ImageRecord() { ReleasePixels(image); }
};

// The panorama record that serves as the strip buffer.
struct Strip
{
    // Width and height are those of the whole panorama, but data holds just the given number of
    // rows.
    Image pano;
    std::uint32_t rows = 0;
    Strip() { SetImageDefaults(&pano); }
    ~Strip() { ReleasePixels(pano); }
};

bool Fail(const char* message)
{
    ShowError(message);
    return false;
}

// Runs for each image, so plain settings end up with the last image's values, while a brightness
// or colour request stays once set. The added 1 keeps image 0 apart from no request: a parameter
// of 0 is stored as 1, and RunStitch takes the 1 off again.
void Remember(const aPrefs& record, StitchState& state)
{
    state.colourAndBrightness = record.sBuf.colcorrect;
    if (record.pano.cP.radial)
        state.brightnessRequest = static_cast<int>(record.pano.cP.radial_params[0][2]) + 1;
    if (record.pano.cP.horizontal)
        state.colourRequest = static_cast<int>(record.pano.cP.horizontal_params[0]) + 1;
    state.projection = record.pano.format;
    state.hfov = record.pano.hfov;
    state.formatText = record.pano.name;
    state.settings = record.sBuf;
}

// Zero from Progress counts as a cancel; callers then return false without a message.
bool ProgressGoesOn(const char* text)
{
    return Progress(_setProgress, const_cast<char*>(text)) != 0;
}

// The first image (its cropped size, written into the record) fixes the panorama's size when the
// script leaves it open.
bool SetPanoramaSize(aPrefs& record)
{
    const Image& image = record.im;
    if (record.pano.width == 0 && image.hfov != 0)
    {
        // 3000 pixels at 70 degrees in a 360 degree panorama give 15428.57, cut to 15428 and then
        // to 15420, a multiple of 10. The range test comes before the cast because converting a
        // double that does not fit is undefined.
        const double width = image.width * record.pano.hfov / image.hfov;
        if (width > 0 && width < std::numeric_limits<std::uint32_t>::max())
            record.pano.width = static_cast<std::uint32_t>(width) / 10 * 10;
    }
    if (record.pano.height == 0)
        record.pano.height = record.pano.width / 2;
    return record.pano.width != 0 && record.pano.height != 0 ? true : Fail("Please set Panorama width/height");
}

// Strip buffer of the first image; a scanline beyond the arithmetic counts as no memory.
bool PrepareStrip(Strip& strip, const aPrefs& record, const Image& image, const LayerFormat& format)
{
    const std::uint64_t rowBytes = std::uint64_t{format.width} * 4 * format.bitsPerSample / 8;
    if (rowBytes > std::numeric_limits<std::int32_t>::max())
        return Fail("Not enough memory");
    strip.pano.bitsPerPixel = image.bitsPerPixel;
    strip.pano.bytesPerLine = static_cast<std::uint32_t>(rowBytes);
    strip.pano.width = record.pano.width;
    strip.pano.height = record.pano.height;
    // An 8-bit panorama 3000 pixels wide has rows of 12000 bytes, so a strip takes 41 of them; a
    // row longer than kStripBytes gives 0, raised to 1.
    strip.rows = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, kStripBytes / rowBytes));
    strip.rows = std::min(strip.rows, strip.pano.height);
    strip.pano.dataSize = rowBytes * strip.rows;
    strip.pano.data = reinterpret_cast<unsigned char**>(mymalloc(strip.pano.dataSize));
    return strip.pano.data ? true : Fail("Not enough memory");
}

// Renders the image strip by strip into the layer file.
bool RenderStrips(TrformStr& request, aPrefs& record, Strip& strip, LayerWriter& layer)
{
    Image& pano = strip.pano;
    pano.selection.top = 0;
    pano.selection.bottom = static_cast<std::int32_t>(strip.rows);
    while (static_cast<std::uint32_t>(pano.selection.top) < pano.height)
    {
        // Renders panorama rows from selection.top up to, but not including, selection.bottom; row
        // 0 of the buffer is panorama row top.
        MakePano(&request, &record);
        if (!request.success)
            return Fail("Error converting image");
        const int rows = pano.selection.bottom - pano.selection.top;
        for (int r = 0; r < rows; ++r)
        {
            std::uint8_t* row = *pano.data + std::size_t(r) * pano.bytesPerLine;
            ARGBtoRGBA(row, pano.selection.right, static_cast<int>(pano.bitsPerPixel));
            if (!layer.WriteRow(static_cast<std::uint32_t>(pano.selection.top + r), row))
                return Fail("Could not create TIFF-file");
        }
        char number[16];
        std::snprintf(number, sizeof number, "%d",
                      static_cast<int>(std::int64_t{pano.selection.bottom} * 100 / pano.height));
        if (!ProgressGoesOn(number))
            return false;
        pano.selection.top = pano.selection.bottom;
        // The last strip may be shorter: 100 rows in strips of 41 go as 0-41, 41-82 and 82-100,
        // then top equals the height and the loop ends.
        pano.selection.bottom =
            static_cast<std::int32_t>(std::min<std::uint64_t>(std::uint64_t(pano.selection.top) + strip.rows, pano.height));
    }
    return true;
}

// The request points into source and strip of the same object, so a Rendering must stay where it
// is once RenderLayers has set those pointers.
struct Rendering
{
    const std::vector<std::string>& images;
    const std::string& scriptCopy;
    StitchState& state;
    Strip strip;
    ImageRecord source;
    TrformStr request = {};
};

bool RenderImage(Rendering& run, std::size_t k)
{
    const AdjustPtr record = ReadAdjust(run.scriptCopy);
    if (!record)
        return Fail("Could not read Scriptfile");
    aPrefs& adjust = *record;
    Remember(adjust, run.state);
    fullPath slot;
    if (!ToSlot(slot, run.state.output) || makeTempPath(&slot) != 0)
        return Fail("Could not make Tempfile");
    run.state.layers.push_back(slot.name);
    run.request.interpolator = adjust.interpolator;
    run.request.gamma = adjust.gamma;

    char title[64];
    std::snprintf(title, sizeof title, "Converting Image %d", static_cast<int>(k));
    Progress(_initProgress, title);
    Image& image = run.source.image;
    ReleasePixels(image);
    fullPath imageSlot;
    if (!ToSlot(imageSlot, run.images[k]) || readImage(&image, &imageSlot) != 0)
        return Fail("Could not read image");
    // The selection is measured on the uncropped image, so a successful crop clears it and the
    // flag; left in place, they would apply again to the smaller image. If CropImage returns
    // anything but 0, the image goes on with both kept.
    if (adjust.im.cP.cutFrame && CropImage(&image, &adjust.im.selection) == 0)
    {
        adjust.im.selection = PTRect{};
        adjust.im.cP.cutFrame = 0;
    }
    adjust.im.width = image.width;
    adjust.im.height = image.height;
    if (!ProgressGoesOn("5"))
        return false;
    if (k == 0 && !SetPanoramaSize(adjust))
        return false;

    LayerFormat format;
    format.width = k == 0 ? adjust.pano.width : run.strip.pano.width;
    format.height = k == 0 ? adjust.pano.height : run.strip.pano.height;
    format.bitsPerSample = image.bitsPerPixel >= 48 ? 16 : 8;
    if (k == 0 && !PrepareStrip(run.strip, adjust, image, format))
        return false;
    // The strip's row length was computed from the first image's depth.
    if (k > 0 && image.bitsPerPixel != run.strip.pano.bitsPerPixel)
        return Fail("All source images must have the same pixelsize.");
    LayerWriter layer;
    if (!layer.Create(run.state.layers.back(), format))
        return Fail("Could not create TIFF-file");

    CopyPosition(&image, &adjust.im);
    // Must come before MaskSourceAlpha, which masks by the image's own selection.
    image.selection = adjust.im.selection;
    CopyPosition(&run.strip.pano, &adjust.pano);
    run.strip.pano.selection.left = 0;
    run.strip.pano.selection.right = static_cast<std::int32_t>(run.strip.pano.width);
    MaskSourceAlpha(image);
    // Only the first record goes through SetPanoramaSize; a later one may still have a size of 0,
    // so it takes the strip's.
    adjust.pano.width = run.strip.pano.width;
    adjust.pano.height = run.strip.pano.height;
    if (!RenderStrips(run.request, adjust, run.strip, layer))
        return false;
    if (!layer.Close())
        return Fail("Could not create TIFF-file");
    ReleasePixels(image);
    return true;
}
}

int RenderLayers(const std::vector<std::string>& images, const std::string& script, StitchState& state)
{
    const ScriptTextPtr text = LoadScriptText(script);
    if (!text)
    {
        ShowError("Could not load Scriptfile");
        return -1;
    }
    const std::string copy = WriteScriptCopy(script, text.get());
    if (copy.empty())
        return -1;
    Rendering run{images, copy, state, {}, {}, {}};
    run.request.src = &run.source.image;
    run.request.dest = &run.strip.pano;
    run.request.success = 1;
    run.request.mode = _useScript;
    for (std::size_t k = 0; k < images.size(); ++k)
        if (!RenderImage(run, k))
            return -1;
    DeleteTemporary(copy);
    return 0;
}

int RunStitch(const std::vector<std::string>& images, const std::string& output, const std::string& script)
{
    StitchState state;
    state.output = output;
    if (RenderLayers(images, script, state) != 0)
        return -1;
    if (state.brightnessRequest != 0)
        CorrectColourAndBrightness(state.layers, state.brightnessRequest - 1, CorrectionMode::Brightness);
    if (state.colourRequest != 0)
        CorrectColourAndBrightness(state.layers, state.colourRequest - 1, CorrectionMode::Colour);
    // The division drops the remainder: 4 passes image 0, while 8 and 9 both pass image 1.
    if (state.colourAndBrightness != 0)
        CorrectColourAndBrightness(state.layers, state.colourAndBrightness / 4 - 1, CorrectionMode::ColourAndBrightness);
    return WriteOutput(state);
}
}
