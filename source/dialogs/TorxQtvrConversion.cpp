// The converter's output names, checks and conversion loop.
#include "TorxQtvrConversion.h"

#include "TbqFileSystem.h"
#include "TbqFileUtilities.h"
#include "TbqPaths.h"
#include "TorxProjectionTable.h"
#include "TorxSourceImageLoading.h"
#include "TorxWarnings.h"
#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkOpenEXRFiles.h"
#include "TvkQTVRConverter.h"
#include "TvkRounding.h"
#include "TvkTranslation.h"

#include <wx/filename.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <utility>

namespace
{
// Turns each panorama of a list into a QuickTime movie, a strip of six cube faces or six face
// files. The clash and overwrite checks get their names from GetQtvrOutputFileNames, as the
// conversion does, so they judge the very paths that will be written. ConvertQtvrInputs loads one
// panorama at a time, derives the face size from its loaded width and hands it to the movie
// converter or to ConvertToCubeFaces. The conversion repeats none of the checks, so they have to
// run before it.
bool IsFaceOutput(const TorxQtvrConverterSettings& settings)
{
    return settings.outputKind != kQtvrOutputMovie;
}

// The format a face takes from the panorama's: JPEG 8-bit RGB, Radiance float RGB, OpenEXR
// float with the panorama's channels, TIFF the panorama's own.
TvkPixelFormat FacePixelFormat(int faceFormat, const TvkPixelFormat& panorama)
{
    switch (faceFormat)
    {
    case kFaceFormatJpeg:
        return TvkPixelFormat(3, vkpf8BitInt);
    case kFaceFormatHdr:
        return TvkPixelFormat(3, vkpf32BitFloat);
    case kFaceFormatExr:
        return TvkPixelFormat(panorama.NumChannels(), vkpf32BitFloat);
    default:
        return panorama;
    }
}

void WriteFace(const TorxQtvrConverterSettings& settings, TvkMemBitmap& face, const wxString& name)
{
    // The quality travels in the bitmap's record, so it has to be set before SaveToFile, which is
    // given only the name.
    if (settings.faceFormat == kFaceFormatJpeg)
        face.GetRecord().m_JpegQuality = settings.qtvr.jpegQuality;
    if (settings.faceFormat == kFaceFormatExr)
        SaveEXRFile(face, name, false);
    else
        face.SaveToFile(name, nullptr);
}

// The bitmaps' own refusal of sizes they cannot hold.
[[noreturn]] void ThrowBitmapTooLarge()
{
    throw TvkException(TranslateText(wxString::FromUTF8("位图尺寸太大")));
}

TvkQTVRViewLimits ViewLimits(const TorxQtvrParams& qtvr)
{
    // Zeroed first, so that a field GetViewValues should leave alone still has a defined value.
    TvkQTVRViewLimits limits{};
    qtvr.GetViewValues(limits);
    return limits;
}
}

wxString GetQtvrOutputExtension(const TorxQtvrConverterSettings& settings)
{
    if (settings.outputKind == kQtvrOutputMovie)
        return "mov";
    switch (settings.faceFormat)
    {
    case kFaceFormatJpeg:
        return "jpg";
    case kFaceFormatExr:
        return "exr";
    case kFaceFormatHdr:
        return "hdr";
    // TIFF and any code outside the enum end here, as in FacePixelFormat, so the extension and the
    // pixel format fall back together.
    default:
        return "tif";
    }
}

std::vector<wxString> GetQtvrOutputFileNames(const TorxQtvrConverterSettings& settings, const wxString& input)
{
    // Without sameFolder the input has no influence on the names: two different inputs get
    // identical outputs, which CheckQtvrOutputClashes then refuses.
    const wxString base = settings.sameFolder ? input : settings.outputPath;
    const wxString extension = GetQtvrOutputExtension(settings);
    switch (settings.outputKind)
    {
    case kQtvrOutputMovie:
        return {ChangeFileExt(base, "mov")};
    case kQtvrOutputStrip:
        // The name the same-folder check box announces.
        if (settings.sameFolder)
            return {RemoveFileExt(base) + ".cubic." + extension};
        // A chosen output path keeps its own name and only changes its extension, without the
        // ".cubic" part.
        return {ChangeFileExt(base, extension)};
    default:
    {
        // The face name goes in as part of the extension: "hall.tif" becomes "hall.front.jpg",
        // "hall.right.jpg" and so on for JPEG. ConvertToCubeFaces indexes this list by face
        // number, so the order must stay that of kCubeFaceNames.
        std::vector<wxString> names;
        for (const char* face : kCubeFaceNames)
            names.push_back(ChangeFileExt(base, wxString(face) + "." + extension));
        return names;
    }
    }
}

void CheckQtvrJpegFaceSize(const TorxQtvrConverterSettings& settings)
{
    // An automatic size is not known before the panorama is loaded; GetQtvrFaceSize limits it
    // then.
    if (!IsFaceOutput(settings) || settings.faceFormat != kFaceFormatJpeg || settings.qtvr.autoCubeFaceSize)
        return;
    // A strip holds six faces side by side, so its faces must be smaller: 6 x 4166 = 24996 still
    // fits into 25000, 6 x 4167 = 25002 does not.
    const int limit = settings.outputKind == kQtvrOutputStrip ? kStripFaceLimit : kFaceFileLimit;
    if (settings.qtvr.cubeFaceSize > limit)
        throw TvkException(TranslateText(
            wxString::FromUTF8("Orvex 不能创建 JPEG 文件超过 25000 像素。请选择 TIFF 输出格式代替。")));
}

void CheckQtvrOutputClashes(const TorxQtvrConverterSettings& settings, const std::vector<wxString>& inputs)
{
    std::vector<std::pair<wxString, wxString>> written;  // output, the input it comes from
    for (const wxString& input : inputs)
        for (const wxString& name : GetQtvrOutputFileNames(settings, input))
        {
            // Compared with every input, not just its own: inputs are converted in order, so an
            // early output could replace a later input before that one is loaded.
            for (const wxString& other : inputs)
                if (IsSameFile(name, other))
                    throw TvkException(wxString::Format(
                        TranslateText(wxString::FromUTF8("输出文件:\n%s\n是一个源文件；转换将覆写它。请选择不同的输出文件。")),
                        name));
            // The same file listed twice passes, because both runs would write the same result;
            // only different sources meeting in one output are refused.
            for (const auto& [output, source] : written)
                if (IsSameFile(name, output) && !IsSameFile(input, source))
                    throw TvkException(wxString::Format(
                        TranslateText(wxString::FromUTF8("两个源文件将被转换到同一个输出文件:\n%s\n请移除其中一个源文件。")),
                        name));
            written.emplace_back(name, input);
        }
}

void CheckQtvrOverwrite(const TorxQtvrConverterSettings& settings, const std::vector<wxString>& inputs)
{
    // Comes first, so that nobody is asked about overwriting when the outputs are refused anyway.
    CheckQtvrOutputClashes(settings, inputs);
    // A single existing file is named in the question, so the first one is remembered; for several
    // only the number is told. With no existing file nothing is asked.
    int count = 0;
    wxString first;
    for (const wxString& input : inputs)
        for (const wxString& name : GetQtvrOutputFileNames(settings, input))
            if (wxFileName::FileExists(name))
            {
                if (count == 0)
                    first = name;
                ++count;
            }
    if (count == 1)
        WarnOkCancelOrAbort(
            wxString::Format(TranslateText(wxString::FromUTF8("输出文件:\n%s\n已经存在。要覆写它吗?")), first));
    else if (count > 1)
        WarnOkCancelOrAbort(wxString::Format(TranslateText(wxString::FromUTF8("%d 文件将被覆盖。继续吗?")), count));
}

int GetQtvrFaceSize(const TorxQtvrConverterSettings& settings, double panoramaWidth)
{
    // A fixed size is returned as it is, without a limit; for JPEG faces CheckQtvrJpegFaceSize is
    // what refuses one that is too large.
    if (!settings.qtvr.autoCubeFaceSize)
        return settings.qtvr.cubeFaceSize;
    // Limited before rounding: a narrow field of view gives natural sizes beyond any int.
    double size = GetCubeFaceSize(ToWarperProjection(settings.inputProjection), settings.inputHfov, panoramaWidth);
    if (settings.outputKind == kQtvrOutputFaces)
        size = std::min(size, double{kFaceFileLimit});
    else if (settings.outputKind == kQtvrOutputStrip)
        size = std::min(size, double{kStripFaceLimit});
    // INT_MIN is taken as the mark of a value that no int can hold. A movie's size passes the
    // limits above untouched, so it can grow that far.
    const int rounded = RoundToInt(size);
    if (rounded == INT_MIN)
        ThrowBitmapTooLarge();
    return rounded;
}

void ConvertQtvrInputs(TvkMultiLevelProgress* progress, const TorxQtvrConverterSettings& settings,
                       const std::vector<wxString>& inputs)
{
    const TvkQTVRViewLimits limits = ViewLimits(settings.qtvr);
    const TvkWarpProjection projection = ToWarperProjection(settings.inputProjection);
    TvkQTVRConverter converter;
    converter.m_Progress = progress;
    const int n = static_cast<int>(inputs.size());
    // Every input gets an equal share of the progress, and the nested level splits that share:
    // loading fills it up to 20 percent, converting the rest. StepTo is called before the work and
    // names the percent at which that work ends.
    TvkProgressLevelScope level(progress, n);
    for (int i = 0; i < n; ++i)
    {
        level.StepToItem(i);
        TvkProgressLevelScope nested(progress, 1);
        // progress may be null; then no text is set and the conversion runs without reports.
        if (progress)
            progress->SetText(n == 1 ? TranslateText(wxString::FromUTF8("转换图像..."))
                                     : wxString::Format(TranslateText(wxString::FromUTF8("转换图像 %d / %d...")),
                                                        i + 1, n));
        nested.StepTo(20);
        // Declared inside the loop, so one panorama is released before the next is loaded.
        TvkMemBitmap panorama;
        panorama.m_Progress = progress;
        LoadSourceImage(inputs[i], panorama, false, true);
        nested.StepTo(100);
        const int faceSize = GetQtvrFaceSize(settings, panorama.GetWidth());
        if (settings.outputKind == kQtvrOutputMovie)
            converter.Convert(&panorama, GetQtvrOutputFileNames(settings, inputs[i]).front(), projection,
                              settings.inputHfov, faceSize, &limits, settings.qtvr.jpegQuality,
                              settings.qtvr.windowWidth, settings.qtvr.windowHeight);
        else
            ConvertToCubeFaces(progress, settings, panorama, faceSize, inputs[i]);
    }
}

void ConvertToCubeFaces(TvkMultiLevelProgress* progress, const TorxQtvrConverterSettings& settings,
                        TvkMemBitmap& panorama, int faceSize, const wxString& input)
{
    // Six names in face order, or a single one for the strip.
    const std::vector<wxString> names = GetQtvrOutputFileNames(settings, input);
    const bool strip = settings.outputKind == kQtvrOutputStrip;
    const TvkPixelFormat format = FacePixelFormat(settings.faceFormat, panorama.GetPixelFormat());
    const TvkWarpProjection projection = ToWarperProjection(settings.inputProjection);
    TvkMemBitmap stripBitmap;
    if (strip)
    {
        // Six of the largest fixed faces are wider than any bitmap; an int product would wrap.
        const std::int64_t stripWidth = std::int64_t{6} * faceSize;
        // The largest face that passes is 357913941 pixels, whose strip is 2147483646 wide, one
        // less than the largest int.
        if (stripWidth > std::numeric_limits<int>::max())
            ThrowBitmapTooLarge();
        stripBitmap.SetSizeAndFormat(static_cast<int>(stripWidth), faceSize, format, false);
    }
    TvkProgressLevelScope outer(progress, 1);
    // For a strip the faces fill 85 percent and saving the finished strip the rest; separate faces
    // are saved inside the loop, so they take it all.
    outer.StepTo(strip ? 85 : 100);
    // Names of the faces saved so far, for the clean-up below. A strip leaves it empty, since its
    // file is written only after all six faces are in place.
    std::vector<wxString> written;
    try
    {
        TvkProgressLevelScope nested(progress, 6);
        for (int f = 0; f < 6; ++f)
        {
            TvkMemBitmap face;
            face.SetSizeAndFormat(faceSize, faceSize, format, false);
            nested.StepToItem(f);
            TvkProgressLevelScope third(progress, 1);
            // Rendering takes more of a face's share when just a paste follows, and less when a
            // file has to be written.
            third.StepTo(strip ? 95 : 85);
            RenderCubeFace(progress, panorama, face, f, projection, settings.inputHfov, faceSize);
            third.StepTo(100);
            // Face f starts at column f x faceSize: with faces of 1000 pixels, face 2 fills
            // columns 2000 to 2999.
            if (strip)
                stripBitmap.PasteRect(face, TvkRect{0, 0, faceSize, faceSize}, f * faceSize, 0, false);
            else
            {
                WriteFace(settings, face, names[f]);
                written.push_back(names[f]);
            }
        }
    }
    catch (...)
    {
        // A cancel or a failure leaves no half set of this input's faces that looks complete.
        for (const wxString& name : written)
            RemoveFileIfExists(name);
        // Passed on unchanged, so a cancel or an error also ends the loop over the inputs.
        throw;
    }
    if (!strip)
        return;
    outer.StepTo(100);
    stripBitmap.m_Progress = progress;
    WriteFace(settings, stripBitmap, names.front());
}
