// The HDR settings of a project.
#include "TorxHdrSettings.h"

TorxHdrSettings::TorxHdrSettings()
{
    // HDR files keep floats, LZW-compressed in TIFF and uncompressed in PSD/PSB.
    tiffParams.compression = 2;
    tiffParams.depth = 2;
    psdParams.compression = 0;
    psdParams.depth = 2;
}

wxString GetHdrFileFormatExtension(int format)
{
    static const char* const kExtensions[] = {"tif", "psd", "psb", "exr", "hdr"};
    if (format < 0 || format >= static_cast<int>(std::size(kExtensions)))
        return wxString();
    return kExtensions[format];
}
