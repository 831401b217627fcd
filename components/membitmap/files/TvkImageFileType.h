// Image file types by name and by content, pixel formats of TIFF and PNG headers, and the TIFF size probe and EXIF orientation.
#pragma once

#include "TvkPixelFormat.h"

#include <wx/string.h>

class Tvk64BitStream;
class TvkEXIFIFD;
class TvkEXIFReader;

enum TvkImageFileType : int
{
    vkifTIFF = 0,
    vkifJPEG = 1,
    vkifPNG = 2,
    vkifHDR = 3,
    vkifBMP = 4,
    vkifUnknown = 5,
};

// By the extension of the file name (the folder part does not count), in lower case.
int GetImageFileType(const wxString& path);
// By the first four bytes; the stream position is unchanged. BMP is never recognised here.
int GetImageFileTypeFromContent(Tvk64BitStream& stream);
inline int DetectImageFileType(Tvk64BitStream& stream)
{
    return GetImageFileTypeFromContent(stream);
}

// From BitsPerSample, SamplesPerPixel and SampleFormat: 8 or 16-bit integers or 32-bit floats.
TvkPixelFormat GetTiffPixelFormat(const TvkEXIFIFD& directory);
inline TvkPixelFormat GetTIFFPixelFormat(const TvkEXIFIFD& directory)
{
    return GetTiffPixelFormat(directory);
}
// Palettes and depths below 8 come out as 8-bit samples, as the reader expands them.
TvkPixelFormat GetPngPixelFormat(int colorType, int bitDepth);
inline TvkPixelFormat GetPNGPixelFormat(int colorType, int bitDepth)
{
    return GetPngPixelFormat(colorType, bitDepth);
}

// Size and format of a TIFF directory; each output only when it is not null.
void GetTiffIFDInfo(const TvkEXIFIFD& directory, int* width, int* height, TvkPixelFormat* format);
// The same for the main directory of a TIFF stream; failures read "Error loading TIFF file: " and the reason.
void GetTiffFileInfo(Tvk64BitStream& stream, int* width, int* height, TvkPixelFormat* format);
inline void GetTIFFFileInfo(Tvk64BitStream& stream, int* width, int* height, TvkPixelFormat* format)
{
    GetTiffFileInfo(stream, width, height, format);
}

// The turn that Orientation (274) asks for in degrees: 3 → 180, 6 → 270, 8 → 90; 0 for anything
// else, also when reading fails.
int GetExifOrientation(TvkEXIFReader& reader);
// The same for the JPEG stream at its position; a failed parse throws.
int GetStreamExifOrientation(Tvk64BitStream& stream);
inline int ReadJpegExifOrientation(Tvk64BitStream& stream)
{
    return GetStreamExifOrientation(stream);
}

// Width, height and pixel format of an image file (each output only when given), from the
// header for TIFF, JPEG, PNG and Radiance files and by loading (8-bit) for others. JPEG sizes
// are turned as the reader would turn the image when honourExif is set; otherwise the EXIF
// turn in degrees goes to orientation, which is 0 in every other case. Throws on failure.
void GetImageFileInfo(const wxString& name, int* width, int* height, TvkPixelFormat* format, bool honourExif,
                      int* orientation);
