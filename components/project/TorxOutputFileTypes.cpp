// The output file types of the own route and of the Panorama Tools routes.
#include "TorxOutputFileTypes.h"

#include <array>

namespace
{
// Maps output file types to their project or script words and their extensions, for two separate
// code sets. Panorama Tools codes are found by searching a table, while the own types index theirs
// directly together with a layer mode. Extension checks for both sets meet in ExtensionFits, which
// adds alternative spellings to the table's extension. Two further mappings turn interpolator and
// alpha settings into the codes of the warper and the TIFF writer.
struct PanoramaToolsFileType
{
    int code;
    const char* word;
    const char* extension;
    bool takesJpegQuality;
};

// Codes are stored in each row because the last two are far outside the run 0 to 11, so the table
// cannot be indexed by code.
const PanoramaToolsFileType kPanoramaToolsFileTypes[] = {
    {0, "PICT", "bmp", false},          {1, "PSD_mask", "psd", false},   {2, "PSD_nomask", "psd", false},
    {3, "PSD", "psd", false},           {4, "PAN", "pan", true},         {5, "IVR", "ivr", true},
    {6, "IVR_java", "ivr", true},       {7, "JPEG", "jpg", true},        {8, "TIFF", "tif", false},
    {9, "TIFF_m", "tif", false},        {10, "TIFF_mask", "tif", false}, {11, "PNG", "png", false},
    {0x10000001, "VRML", "wrl", true}, {0x10000002, "QTVR", "bmp", false},
};

const PanoramaToolsFileType* FindPanoramaToolsFileType(int code)
{
    for (const PanoramaToolsFileType& type : kPanoramaToolsFileTypes)
        if (type.code == code)
            return &type;
    // Null marks an unknown code, and callers test for it before reading the row. A found row
    // lives in static storage, so the pointer stays valid.
    return nullptr;
}

constexpr int kLayerModeCount = 3;

struct OutputFileType
{
    // Indexed by layer mode, so the order within a row matters: for PSD, "PSD_nomask" is mode 1
    // and "PSD_mask" is mode 2.
    std::array<const char*, kLayerModeCount> words;
    const char* extension;
};

// Indexed by the own output file type.
const OutputFileType kOutputFileTypes[] = {
    {{"JPEG", "JPEG_m", "JPEG_mb"}, "jpg"},
    {{"TIFF", "TIFF_m", "TIFF_mb"}, "tif"},
    {{"PSD", "PSD_nomask", "PSD_mask"}, "psd"},
    {{"PSB", "PSB_nomask", "PSB_mask"}, "psb"},
    {{"MOV", "MOV_nomask", "MOV_mask"}, "mov"},
};
// Derived from the table, so a new row widens the range checks and the word search by itself.
constexpr int kOutputFileTypeCount = static_cast<int>(std::size(kOutputFileTypes));

bool IsOutputFileType(int type)
{
    return type >= 0 && type < kOutputFileTypeCount;
}

// The extension matches its table entry, or one of the other spellings of the same type.
bool ExtensionFits(const wxString& extension, const wxString& tableExtension,
                   std::initializer_list<const char*> otherSpellings)
{
    // Only the tested extension is lower-cased, so table entries and other spellings must be lower
    // case. They carry no dot, so ".jpg" does not match "jpg".
    const wxString lower = extension.Lower();
    if (lower == tableExtension)
        return true;
    for (const char* spelling : otherSpellings)
        if (lower == spelling)
            return true;
    return false;
}
}

int ParsePanoramaToolsFileType(const wxString& word)
{
    for (const PanoramaToolsFileType& type : kPanoramaToolsFileTypes)
        if (word == type.word)
            return type.code;
    // The result for an unknown word equals the code of "PICT", so a caller cannot tell the two
    // apart.
    return 0;
}

wxString FormatPanoramaToolsFileType(int code)
{
    const PanoramaToolsFileType* type = FindPanoramaToolsFileType(code);
    return type ? wxString(type->word) : wxString();
}

// True for each type whose row takes a JPEG quality, which includes PAN, both IVR types and VRML
// besides JPEG itself.
bool IsJpegPanoramaToolsFileType(int code)
{
    const PanoramaToolsFileType* type = FindPanoramaToolsFileType(code);
    return type && type->takesJpegQuality;
}

wxString GetPanoramaToolsFileTypeExtension(int code)
{
    const PanoramaToolsFileType* type = FindPanoramaToolsFileType(code);
    return type ? wxString(type->extension) : wxString();
}

bool IsPanoramaToolsFileTypeExtension(int code, const wxString& extension)
{
    if (code == 7)
        return ExtensionFits(extension, GetPanoramaToolsFileTypeExtension(code), {"jpeg"});
    // Codes 8 to 10 are the three TIFF variants, which share the longer spelling.
    if (code >= 8 && code <= 10)
        return ExtensionFits(extension, GetPanoramaToolsFileTypeExtension(code), {"tiff"});
    // An unknown code has an empty table extension, so only an empty extension fits it.
    return ExtensionFits(extension, GetPanoramaToolsFileTypeExtension(code), {});
}

void ParseOutputFileType(const wxString& word, int& type, int& layerMode)
{
    // The row found gives the type and the column the layer mode: "TIFF_mb" sets type 1 and mode
    // 2.
    for (int t = 0; t < kOutputFileTypeCount; ++t)
        for (int mode = 0; mode < kLayerModeCount; ++mode)
            if (word == kOutputFileTypes[t].words[mode])
            {
                type = t;
                layerMode = mode;
                return;
            }
}

wxString FormatOutputFileType(int type, int layerMode)
{
    // Both indexes are checked before the table is read, since either may be out of range.
    if (!IsOutputFileType(type) || layerMode < 0 || layerMode >= kLayerModeCount)
        return wxString();
    return kOutputFileTypes[type].words[layerMode];
}

wxString GetOutputFileTypeExtension(int type)
{
    return IsOutputFileType(type) ? wxString(kOutputFileTypes[type].extension) : wxString();
}

bool IsOutputFileTypeExtension(int type, const wxString& extension)
{
    switch (type)
    {
    case 0:
        return ExtensionFits(extension, GetOutputFileTypeExtension(type), {"jpeg", "jpe"});
    case 1:
        return ExtensionFits(extension, GetOutputFileTypeExtension(type), {"tiff"});
    default:
        return ExtensionFits(extension, GetOutputFileTypeExtension(type), {});
    }
}

TvkInterpolatorKind ToInterpolatorKind(int interpolator)
{
    switch (interpolator)
    {
    case 0:
        return vkipBicubicSoft;
    case 1:
        return vkipBicubicNormal;
    case 2:
        return vkipBicubicSharp;
    case 4:
        return vkipBilinear;
    // Setting 3 arrives here too, together with values outside the known settings.
    default:
        return vkipLanczos2;
    }
}

int ToTiffWriterAlphaMode(int tiffAlpha)
{
    // The two numberings differ: 1, 2 and 3 become 1, 3 and 0, and anything else becomes 2.
    switch (tiffAlpha)
    {
    case 1:
        return 1;
    case 2:
        return 3;
    case 3:
        return 0;
    default:
        return 2;
    }
}
