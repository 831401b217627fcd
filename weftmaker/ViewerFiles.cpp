// Viewer files.
#include "ViewerFiles.h"

#include "LayerTiff.h"
#include "OutputFile.h"
#include "PathRules.h"
#include "ScriptText.h"
#include "TemplateFormatter.h"
#include "pt_compat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

namespace weft
{
namespace
{
// Turns the finished flat panorama into files for panorama viewers. Each public writer derives its
// file names from viewer.output by replacing the extension, and writes through WriteBeside, whose
// callback fills the path it is given and reports success. Text files run through LoadTemplate,
// FormatTemplate and WriteText in that order, while cube faces and resized images come from the
// library through RunFilter. Writers that make a JPEG or BMP straight from the panorama may reduce
// the caller's image to 8 bits in place.
int FailWith(const std::string& message)
{
    ShowError(message);
    return -1;
}

bool Failed(const std::string& message)
{
    ShowError(message);
    return false;
}

double Radians(double degrees)
{
    return degrees * 2 * std::numbers::pi / 360;
}

// Any code other than 1 is handled as a sphere, here and in Shape.
bool Cylinder(const ViewerContext& viewer)
{
    return viewer.projection == 1;
}

// Half the vertical view in radians. A full-turn cylinder of width w has radius w / 2 pi, so half
// the height h is seen under atan(pi * h / w): 6000 by 1000 pixels give atan(0.5236), about 0.48.
// The sphere's 1.6 lies just above pi / 2, so the poles are not cut off.
double VerticalLimit(const Image& flat, const ViewerContext& viewer)
{
    return Cylinder(viewer) ? std::atan(std::numbers::pi * flat.height / flat.width) : 1.6;
}

bool WriteText(const std::string& target, const std::string& text, const std::string& failure)
{
    return WriteBeside(target, failure, [&](const std::string& path) {
        std::ofstream file(path);
        file << text;
        // Closing before the test brings out errors from the final flush; a failed open shows up
        // in the same test.
        file.close();
        return !file.fail();
    });
}

// A viewer file from its template; 0 or -1.
int WriteFromTemplate(const std::string& target, const std::string& name, const std::vector<TemplateArgument>& arguments,
                      const std::string& failure)
{
    const auto text = LoadTemplate(name);
    if (!text)
        return -1;
    // Arguments are used up in order and by type, so the list at each call must match its
    // template's conversions; a mismatch ends in the message below.
    const auto formatted = FormatTemplate(*text, arguments);
    if (!formatted)
        return FailWith("Could not load template file " + name);
    return WriteText(target, *formatted, failure) ? 0 : -1;
}

std::string Shape(const ViewerContext& viewer)
{
    return Cylinder(viewer) ? "CYLINDER" : "SPHERE";
}

// The library's filter with the stored size preferences (or their defaults); false when it
// cleared the success flag.
bool RunFilter(Image& source, Image& destination, int tool, void* data)
{
    sPrefs preferences;
    if (readPrefs(reinterpret_cast<char*>(&preferences), 5) != 0)
        SetSizeDefaults(&preferences);
    TrformStr request = {};
    request.src = &source;
    request.dest = &destination;
    // Starts as 1 so that a 0 after the call can only come from the library.
    request.success = 1;
    request.tool = tool;
    request.mode = 19;
    request.data = data;
    request.interpolator = preferences.interpolator;
    request.gamma = preferences.gamma;
    filter_main(&request, &preferences);
    return request.success != 0;
}
}

namespace
{
bool WriteJpegTo(Image& image, const std::string& path, const VRPanoOptions& options)
{
    // Converts the caller's image itself, which stays at 8 bits per channel afterwards.
    if (image.bitsPerPixel == 64 || image.bitsPerPixel == 48)
        TwoToOneByte(&image);
    fullPath slot;
    return ToSlot(slot, path) && writeJPEG(&image, &slot, options.cquality, options.progressive) == 0;
}
}

bool WriteJpeg(Image& image, const std::string& target, const VRPanoOptions& options)
{
    return WriteBeside(target, "Could not write JPEG file",
                       [&](const std::string& path) { return WriteJpegTo(image, path, options); });
}

std::optional<std::string> LoadTemplate(const std::string& name)
{
    // The folder is joined without a separator, so it must end in one. Each failure in the chain
    // falls through to the general message at the end, so a missing folder or a long path shows
    // two messages.
    const std::string folder = ProgramFolder();
    if (folder.empty())
        ShowError("Could not identify application");
    else if (folder.size() + std::string("Templates/").size() + name.size() > kMaxPathLength)
        ShowError("Path too long");
    else if (const ScriptTextPtr text = LoadScriptText(folder + "Templates/" + name))
        return std::string(text.get());
    ShowError("Could not load template file " + name);
    return std::nullopt;
}

int WriteIvr(Image& flat, const ViewerContext& viewer)
{
    // The JPEG is written first because the IVR text names it; if the IVR step fails, the JPEG
    // stays.
    const std::string jpeg = ReplaceExtension(viewer.output, ".JPG");
    if (!WriteJpeg(flat, jpeg, viewer.options))
        return -1;
    const double v = VerticalLimit(flat, viewer);
    return WriteFromTemplate(ReplaceExtension(viewer.output, ".IVR"), "LP_ivr",
                             {Radians(viewer.options.fov), Radians(viewer.options.pan), Shape(viewer), FileNamePart(jpeg),
                              -v, v, -v, v},
                             "Could not open IVR file");
}

// Writes in order of reference: the IVR file names the JPEG, and the HTML page names the IVR file.
// The argument list differs from WriteIvr's, starting with a string instead of a number, so the
// two IVR templates cannot be exchanged.
int WriteIvrJava(Image& flat, const ViewerContext& viewer)
{
    const std::string jpeg = ReplaceExtension(viewer.output, ".JPG");
    if (!WriteJpeg(flat, jpeg, viewer.options))
        return -1;
    const double v = VerticalLimit(flat, viewer);
    const std::string ivr = ReplaceExtension(viewer.output, ".IVR");
    if (WriteFromTemplate(ivr, "LPjava_ivr", {FileNamePart(jpeg), Shape(viewer), -v, v, -v, v}, "Could not open IVR file") != 0)
        return -1;
    return WriteFromTemplate(ReplaceExtension(viewer.output, ".HTML"), "LPjava_html", {FileNamePart(ivr)},
                             "Could not open HTML file");
}

int WriteVrmlCube(Image& flat, const ViewerContext& viewer)
{
    aPrefs adjust;
    SetAdjustDefaults(&adjust);
    adjust.mode = 3;
    adjust.im = flat;
    // The record only describes the geometry; the struct copy would otherwise share the panorama's
    // pixels.
    adjust.im.data = nullptr;
    // A face spans 90 of 360 degrees, hence a quarter of the width: 4000 pixels give faces of 1000
    // by 1000.
    adjust.im.width = adjust.im.height = flat.width / 4;
    adjust.im.format = 0;
    adjust.im.hfov = 90;
    adjust.pano = flat;
    adjust.pano.data = nullptr;
    Image face;
    SetImageDefaults(&face);
    struct Face
    {
        const char* suffix;
        double yaw;
        double pitch;
    };
    const Face faces[] = {{"_f.JPG", 0, 0}, {"_r.JPG", 90, 0}, {"_l.JPG", -90, 0},
                          {"_b.JPG", 180, 0}, {"_t.JPG", 0, 90}, {"_o.JPG", 0, -90}};
    for (const Face& f : faces)
    {
        adjust.im.yaw = f.yaw;
        adjust.im.pitch = f.pitch;
        if (!RunFilter(flat, face, 3, &adjust))
            return -1;
        const bool written = WriteJpeg(face, ReplaceExtension(viewer.output, f.suffix), viewer.options);
        // Released before the result is tested, so a failed write frees the face too and the next
        // pass starts without old pixels.
        ReleasePixels(face);
        if (!written)
            return -1;
    }
    const auto name = [&](const char* suffix) { return FileNamePart(ReplaceExtension(viewer.output, suffix)); };
    // The template takes the faces in another order than the table above; the suffixes tie them
    // together.
    return WriteFromTemplate(ReplaceExtension(viewer.output, ".WRL"), "vrml_wrl",
                             {name("_f.JPG"), name("_b.JPG"), name("_l.JPG"), name("_r.JPG"), name("_t.JPG"),
                              name("_o.JPG"), Radians(viewer.options.pan), Radians(viewer.options.fov)},
                             "Could not open WRL file");
}

namespace
{
// Stores the low byte first whatever the machine's byte order: 0x00012345 becomes 45 23 01 00. The
// caller must provide four bytes from the given position.
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The container written into path: the JPEG goes there first, so that a JPEG already kept
// under the output's ".JPG" name stays untouched, and is then read back behind the header.
bool WritePanInto(Image& flat, const ViewerContext& viewer, const std::string& path)
{
    if (!WriteJpegTo(flat, path, viewer.options))
        return Failed("Could not write JPEG file");
    std::ifstream input(path, std::ios::binary);
    if (!input)
        return Failed("Could not read JPEG image");
    // Reserves the header as 64 zero bytes; those not set below, such as 12 to 15 and 44 to 63,
    // stay zero.
    std::vector<std::uint8_t> bytes(64);
    bytes.insert(bytes.end(), std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    input.close();
    // Tested with the header included, so both the JPEG length and length + 64 fit in 32 bits. A
    // JPEG of 100000 bytes stores 100064 at offset 4 and 100000 at offset 40.
    if (bytes.size() > 0xFFFFFFFFu)
        return Failed("Not enough Memory to load image file");
    const std::uint32_t length = static_cast<std::uint32_t>(bytes.size() - 64);
    std::copy_n("IPSM", 4, bytes.begin());
    Put32(bytes, 4, length + 64);
    Put32(bytes, 8, 2);
    std::copy_n("INIT", 4, bytes.begin() + 16);
    Put32(bytes, 20, 48);
    Put32(bytes, 24, 16);
    std::copy_n("BTMP", 4, bytes.begin() + 32);
    Put32(bytes, 36, 64);
    Put32(bytes, 40, length);
    // Truncating the JPEG loses nothing, as its bytes are already in memory behind the header.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return !file.fail();
}
}

int WritePanContainer(Image& flat, const ViewerContext& viewer)
{
    return WriteBeside(ReplaceExtension(viewer.output, ".PAN"), "Error opening pano file",
                       [&](const std::string& path) { return WritePanInto(flat, viewer, path); })
               ? 0
               : -1;
}

// Writes the panorama as a BMP turned by a quarter, after cutting its size to a width divisible by
// 96 and a height divisible by 4 where needed.
int WriteQuickTimeSource(Image& flat, const ViewerContext& viewer)
{
    // The turn copies whole pixels: 16-bit panoramas go to 8 bits first.
    if (flat.bitsPerPixel == 64)
        TwoToOneByte(&flat);
    Image resized;
    SetImageDefaults(&resized);
    Image* source = &flat;
    if (flat.width % 96 != 0 || flat.height % 4 != 0)
    {
        cPrefs correction;
        SetCorrectDefaults(&correction);
        correction.resize = 1;
        // Integer division rounds down: 5000 by 1001 becomes 4992 by 1000.
        correction.width = flat.width / 96 * 96;
        correction.height = flat.height / 4 * 4;
        if (!RunFilter(flat, resized, 1, &correction))
            return FailWith("Could not resize image");
        source = &resized;
    }
    const std::size_t pixelBytes = source->bitsPerPixel / 8;
    // Copies the description only; the data pointer still belongs to the source until the
    // allocation below replaces it.
    Image turned = *source;
    turned.width = source->height;
    turned.height = source->width;
    turned.bytesPerLine = static_cast<std::uint32_t>(turned.width * pixelBytes);
    turned.dataSize = std::size_t{turned.bytesPerLine} * turned.height;
    turned.data = reinterpret_cast<unsigned char**>(mymalloc(turned.dataSize));
    if (!turned.data)
    {
        ReleasePixels(resized);
        return FailWith("Not enough memory");
    }
    // A quarter turn counter-clockwise: pixel (x, y) moves to row width - 1 - x, column y. With a
    // width of 4992 the top right pixel (4991, 0) lands at the top left, and (0, 0) at the bottom
    // left in row 4991. Source rows are stepped by bytesPerLine, which may exceed the pixels' own
    // length.
    for (std::uint32_t y = 0; y < source->height; ++y)
        for (std::uint32_t x = 0; x < source->width; ++x)
            std::copy_n(*source->data + std::size_t{y} * source->bytesPerLine + x * pixelBytes, pixelBytes,
                        *turned.data + std::size_t{source->width - 1 - x} * turned.bytesPerLine + y * pixelBytes);
    // The turned image has its own pixels now; source may point at resized and must not be read
    // after this.
    ReleasePixels(resized);
    const bool written = WriteBeside(ReplaceExtension(viewer.output, ".BMP"), "Could not write bmp-file",
                                     [&](const std::string& path) {
                                         fullPath slot;
                                         return ToSlot(slot, path) && writeImage(&turned, &slot) == 0;
                                     });
    ReleasePixels(turned);
    return written ? 0 : -1;
}
}
