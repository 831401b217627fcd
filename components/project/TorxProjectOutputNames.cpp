// The names of a project's files: the default project file, the panorama file with a valid
// extension, and the file and layer caption of every single output of a stitch.
#include "TorxOutputFileTypes.h"
#include "TorxOutputKind.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFileNames.h"

#include "TbqFileSystem.h"
#include "TbqFileUtilities.h"
#include "TbqPaths.h"
#include "TbqStringSplitting.h"
#include "TvkException.h"
#include "TvkTranslation.h"
#include "XdgFolders.h"

#include <charconv>
#include <cmath>

namespace
{
// The folder a project without an absolute first image is placed in.
wxString GetDocumentsFolder()
{
    const wxString documents = PathFromNative(platform::GetDocumentsFolderPath());
    // Not even the home folder is known: the root is the only folder left to name.
    return IsAbsolutePath(documents) ? IncludeTrailingBackslash(documents) : wxString("/");
}

wxString FormatExposure(double ev)
{
    // Negative zero also compares equal to 0 and gives "EV 0" without a sign.
    if (ev == 0)
        return "EV 0";
    // "%+0.2f" with '.' whatever the locale: the caption travels inside the output file.
    char text[64];
    // to_chars writes neither a plus sign nor a terminating zero, so the text is taken up to
    // result.ptr and the plus is added below. 1.5 becomes "EV +1.50" and -0.333 becomes "EV
    // -0.33".
    const auto result = std::to_chars(text, text + sizeof text, ev, std::chars_format::fixed, 2);
    const wxString number(text, result.ptr);
    return "EV " + (std::signbit(ev) ? number : "+" + number);
}

struct OutputName
{
    // Formats of the separate file: base, then the index for the numbered kinds, then the extension.
    const char* fileFormat;
    // Must agree with fileFormat: FormatSeparateFile passes the index only when this is set, so a
    // %d without it would shift the arguments.
    bool numbered;
};

// Indexed by TorxOutputKind.
const OutputName kOutputNames[] = {
    {"%s.%s", false},         {"%s.%s", false},        {"%s_b_%d.%s", true},     {"%s%04d.%s", true},
    {"%s_hdr.%s", false},     {"%s_hdr_%d.%s", true},  {"%s_layer_%d.%s", true}, {"%s_hdr.%s", false},
};
// Catches a missing or surplus entry, but not entries in the wrong order.
static_assert(std::size(kOutputNames) == orxokHdrPanorama + 1);

// The kind indexes the table unchecked; GetOutputFiles asserts its range beforehand. With base
// "/p/pano", index 3 and extension "tif", the format of the layers gives "/p/pano0003.tif".
wxString FormatSeparateFile(int kind, int n, const wxString& base, const wxString& extension)
{
    const OutputName& name = kOutputNames[kind];
    if (name.numbered)
        return wxString::Format(name.fileFormat, base, n, extension);
    return wxString::Format(name.fileFormat, base, extension);
}

wxString Translated(const char* utf8)
{
    return TranslateText(wxString::FromUTF8(utf8));
}

// The number is shown as passed in, so the first layer is number 0. Ordinary layers carry their
// exposure only when HDR is on, and a kind without a case gets an empty caption.
wxString FormatCaption(int kind, int n, const wxString& exposure, bool hdrEnabled, int hdrMethod)
{
    switch (kind)
    {
    case orxokToneMapped:
        return Translated(hdrMethod == kFusion ? "曝光融合" : "色调映射");
    case orxokBlended:
        return Translated("混合全景图");
    case orxokBlendPlanes:
        return wxString::Format(Translated("混合平面 (%s)"), exposure);
    case orxokLayers:
    {
        const wxString caption = wxString::Format(Translated("图像 %d"), n);
        return hdrEnabled ? caption + wxString::Format(" (%s)", exposure) : caption;
    }
    case orxokHdrBlended:
        return Translated("HDR 混合");
    case orxokHdrBlendPlanes:
        return wxString::Format(Translated("HDR 混合平面 (%s)"), exposure);
    case orxokHdrLayers:
        return wxString::Format(Translated("HDR 图层 %d (%s)"), n, exposure);
    default:
        return wxString();
    }
}
}

// Tries base.orp, then base (1).orp, base (2).orp and so on until a name is free. The name is not
// reserved, so a later call may return another one once the file has been saved.
wxString TorxProject::GetDefaultProjectFileName()
{
    const wxString base = GetDefaultProjectFileBase(*this);
    wxString candidate = NumberedProjectFileName(base, 0);
    for (int number = 1; FileExists(candidate); ++number)
        candidate = NumberedProjectFileName(base, number);
    return candidate;
}

wxString NumberedProjectFileName(const wxString& base, int number)
{
    return number == 0 ? base + ".orp" : wxString::Format("%s (%d).orp", base, number);
}

// With the plain TIFF type, layer files are expected only if one of the two outside blenders does
// the blending; the two layer types count with any blender.
bool WeftmakerWritesLayerFiles(TorxProject& project)
{
    TbqReadLocker read(&project);
    const int type = project.outputSettings.panoramaToolsFileType;
    const bool outsideBlender = project.blender == kEnblend || project.blender == kSeamweave;
    return project.stitcher == kWeftmaker &&
           (type == kPanoramaToolsTiffLayers || type == kPanoramaToolsTiffMaskLayers ||
            (type == kPanoramaToolsTiff && outsideBlender));
}

wxString InsertFileNumber(const wxString& path, int n)
{
    // "pano.tif" with 2 becomes "pano0002.tif", the same pattern as the separate layer files in
    // kOutputNames. Numbers above 9999 simply take more digits.
    return ReplaceFileExtension(path, "") + wxString::Format("%04d", n) + GetDottedExtension(path);
}

wxString GetDefaultProjectFileBase(TorxProject& project)
{
    TbqReadLocker read(&project);
    const TorxProjectDefaults& defaults = project.defaults;
    wxString base;
    if (!project.images.empty())
        base = project.images.front()->fileName.Get();
    // Covers both a project without images and a first image with a relative name.
    if (!IsAbsolutePath(base))
        base = GetDocumentsFolder();

    wxString folder;
    // A custom folder that is empty is ignored; the empty folder is then resolved against the base
    // like the default mode.
    if (defaults.projectFolderMode == 1 && !defaults.projectFolderCustom.empty())
        folder = IncludeTrailingBackslash(defaults.projectFolderCustom);
    folder = MakeAbsolutePath(folder, base);

    wxString name;
    if (defaults.projectFileNameMode == 0)
        name = RemoveFileExt(ExtractFileName(base));
    // In mode 0 the custom text is a suffix to the name of the first image, in other modes it is
    // the whole name. "IMG_1.jpg" with " pano" gives "IMG_1 pano". The extension is added later by
    // NumberedProjectFileName.
    return MakeAbsolutePath(TrimString(name + defaults.projectFileNameCustom), folder);
}

wxString TorxProject::GetAbsoluteOutputFileName(const wxString& projectFile)
{
    TbqReadLocker read(this);
    // A project that has not been saved has no absolute path, so the name it would get by default
    // stands in and relative output names still resolve.
    const wxString project = IsAbsolutePath(projectFile) ? projectFile : GetDefaultProjectFileName();
    // A name set by the user wins; the defaults for folder and name apply only when it is blank.
    wxString name = TrimString(outputSettings.outputFile);
    if (!name.empty())
        name = MakeAbsolutePath(name, project);
    else
    {
        wxString folder;
        if (defaults.panoramaFolderMode == 1 && !images.empty())
            folder = images.front()->fileName.Get();
        else if (defaults.panoramaFolderMode == 2 && !defaults.panoramaFolderCustom.empty())
            folder = IncludeTrailingBackslash(defaults.panoramaFolderCustom);
        // A folder still empty at this point, as in mode 0 or without images in mode 1, is
        // resolved against the project file.
        folder = MakeAbsolutePath(folder, project);
        const wxString baseName = defaults.panoramaFileNameMode != 0 ? defaults.panoramaFileNameCustom
                                                                       : RemoveFileExt(ExtractFileName(project));
        name = MakeAbsolutePath(baseName, folder);
    }
    return GetOutputFileWithExtension(name);
}

// With HDR on the name is kept without an extension, because one stitch can then write ordinary
// and HDR files of different types; GetOutputFiles adds the fitting extension to each.
wxString TorxProject::GetOutputExtension()
{
    TbqReadLocker read(this);
    if (hdrSettings.enabled)
        return wxString();
    if (stitcher == kWeftmaker)
        return GetPanoramaToolsFileTypeExtension(outputSettings.panoramaToolsFileType);
    return GetOutputFileTypeExtension(outputSettings.outputFileType);
}

bool TorxProject::HasValidOutputExtension(const wxString& name)
{
    TbqReadLocker read(this);
    // A blank name counts as valid. FixOutputFileExtension therefore leaves it blank and the name
    // goes on being derived from the defaults.
    if (TrimString(name).empty())
        return true;
    const wxString extension = ExtractFileExt(name);
    if (hdrSettings.enabled)
        return extension.empty();
    if (stitcher == kWeftmaker)
        return IsPanoramaToolsFileTypeExtension(outputSettings.panoramaToolsFileType, extension);
    return IsOutputFileTypeExtension(outputSettings.outputFileType, extension);
}

wxString TorxProject::GetOutputFileWithExtension(const wxString& name)
{
    TbqReadLocker read(this);
    if (HasValidOutputExtension(name))
        return name;
    const wxString extension = GetOutputExtension();
    if (!extension.empty())
        return ChangeFileExt(name, extension);
    const wxString withoutExtension = RemoveFileExt(name);
    // Reached when no extension is wanted. The closing dot protects a dot inside the name:
    // "pano.v2.tif" becomes "pano.v2.", so that a later RemoveFileExt takes off only the dot and
    // not ".v2".
    return ExtractFileName(withoutExtension).Contains(".") ? withoutExtension + "." : withoutExtension;
}

void TorxProject::FixOutputFileExtension()
{
    TbqUpdateLocker update(this);
    SetStringUnlocked(&outputSettings.outputFile, GetOutputFileWithExtension(outputSettings.outputFile));
}

// False means that all outputs of this range go into one layered Photoshop document. The ordinary
// and the HDR outputs are decided apart, so one stitch can have separate files for one and a
// single document for the other.
bool TorxProject::WritesSeparateFiles(bool hdrOutputs)
{
    TbqReadLocker read(this);
    if (hdrOutputs)
    {
        const bool photoshop = hdrSettings.fileFormat == kHdrFormatPsd || hdrSettings.fileFormat == kHdrFormatPsb;
        // Float depth leads to separate files even if a layered layout is set.
        return !(photoshop && hdrSettings.psdParams.depth != kFloatDepth &&
                 hdrSettings.psdParams.layout != kFlatLayout);
    }
    if (stitcher == kWeftmaker)
        return outputSettings.panoramaToolsFileType == 9 || outputSettings.panoramaToolsFileType == 10;
    const bool photoshop =
        outputSettings.outputFileType == kOwnTypePsd || outputSettings.outputFileType == kOwnTypePsb;
    return !(photoshop && outputSettings.psdParams.layout != kFlatLayout);
}

bool TorxProject::GetOutputFiles(int kind, int n, double ev, wxString& fileName, wxString& caption,
                                 const wxString& projectFile)
{
    // Guards the table lookup in FormatSeparateFile.
    TVK_ASSERT(kind >= orxokToneMapped && kind <= orxokHdrPanorama);
    TbqReadLocker read(this);
    fileName.clear();
    caption.clear();
    wxString base = GetAbsoluteOutputFileName(projectFile);
    if (base.empty())
        return false;
    // With HDR on, the base name has no extension to take over, so it comes from the file type;
    // otherwise the extension already settled in the name is kept.
    const wxString extension =
        hdrSettings.enabled ? GetOutputFileTypeExtension(outputSettings.outputFileType) : ExtractFileExt(base);
    const wxString hdrExtension = GetHdrFileFormatExtension(hdrSettings.fileFormat);
    base = RemoveFileExt(base);
    const bool hdr = IsHdrOutputKind(kind);
    // Separate files are told apart by name and leave the caption empty.
    if (WritesSeparateFiles(hdr))
    {
        fileName = FormatSeparateFile(kind, n, base, hdr ? hdrExtension : extension);
        return true;
    }
    // In a single document every kind and index of the same range gets the same file name; only
    // the caption tells the outputs apart.
    fileName = hdr ? wxString::Format("%s_hdr.%s", base, hdrExtension) : wxString::Format("%s.%s", base, extension);
    caption = FormatCaption(kind, n, FormatExposure(ev), hdrSettings.enabled, hdrSettings.method);
    return true;
}
