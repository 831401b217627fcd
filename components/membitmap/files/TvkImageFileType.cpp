// Image file types by name and by content, pixel formats of TIFF and PNG headers, and the TIFF size probe and EXIF orientation.
#include "TvkImageFileType.h"

#include "Tvk64BitStream.h"
#include "TvkEXIFReader.h"
#include "TvkEXIFStreamIO.h"
#include "TvkException.h"

#include <cstdint>
#include <cstring>

namespace
{
// Maps file names and leading bytes to file types, and header fields to pixel formats, sizes and
// turns. GetTiffFileInfo parses a stream and passes its main directory to GetTiffIFDInfo, which
// takes the format from GetTiffPixelFormat. GetStreamExifOrientation parses a JPEG likewise and
// leaves the lookup to GetExifOrientation.
constexpr int kImageWidth = 256;
constexpr int kImageLength = 257;
constexpr int kBitsPerSample = 258;
constexpr int kOrientation = 274;
constexpr int kSamplesPerPixel = 277;
constexpr int kSampleFormat = 339;
}

int GetImageFileType(const wxString& path)
{
    const wxString name = path.AfterLast('/');
    // AfterLast returns the whole string when there is no dot, so without this test a file named
    // just "png" would count as a PNG.
    if (name.Find('.', true) == wxNOT_FOUND)
        return vkifUnknown;
    const wxString extension = name.AfterLast('.').Lower();
    if (extension == "tif" || extension == "tiff")
        return vkifTIFF;
    if (extension == "jpg" || extension == "jpeg" || extension == "jpe")
        return vkifJPEG;
    if (extension == "png")
        return vkifPNG;
    if (extension == "hdr" || extension == "rgbe")
        return vkifHDR;
    if (extension == "bmp")
        return vkifBMP;
    return vkifUnknown;
}

int GetImageFileTypeFromContent(Tvk64BitStream& stream)
{
    // Zeros match no signature below, so a byte that Read leaves unfilled cannot complete one.
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    {
        TvkStreamPositionKeeper keeper(stream);
        stream.Read(bytes, 4);
    }
    // Just the byte-order mark is compared, not the number after it; the parse has to confirm the
    // type.
    if (bytes[0] == bytes[1] && (bytes[0] == 'I' || bytes[0] == 'M'))
        return vkifTIFF;
    if (bytes[0] == 0xFF && bytes[1] == 0xD8)
        return vkifJPEG;
    if (std::memcmp(bytes, "\x89PNG", 4) == 0)
        return vkifPNG;
    // Matches "#?RADIANCE"; a file starting with "#?RGBE" comes out as vkifUnknown.
    if (std::memcmp(bytes, "#?RA", 4) == 0)
        return vkifHDR;
    return vkifUnknown;
}

TvkPixelFormat GetTiffPixelFormat(const TvkEXIFIFD& directory)
{
    // Without BitsPerSample the depth is 1, which no branch below accepts.
    const std::int32_t bits = directory.GetIntDefault(kBitsPerSample, 1);
    const std::int32_t samples = directory.GetIntDefault(kSamplesPerPixel, 1);
    const std::int32_t sampleFormat = directory.GetIntDefault(kSampleFormat, 1);
    TvkPixelFormat format;
    // Depth and sample format count as a pair: 32 bits pass as float (3) but not as integer (1),
    // and 16-bit floats are refused.
    if (sampleFormat == 1 && bits == 8)
        format.SetDataType(vkpf8BitInt);
    else if (sampleFormat == 1 && bits == 16)
        format.SetDataType(vkpf16BitInt);
    else if (sampleFormat == 3 && bits == 32)
        format.SetDataType(vkpf32BitFloat);
    else
        ThrowExifError("不被支持的每样本字节数(只支持 8、16 或者 32)，或者不被支持的样本格式");
    format.SetNumChannels(samples);
    return format;
}

TvkPixelFormat GetPngPixelFormat(int colorType, int bitDepth)
{
    int channels = 0;
    switch (colorType)
    {
    case 0:
        channels = 1;
        break;
    case 2:
    case 3:
        channels = 3;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        ThrowExifError("不被支持的像素格式");
    }
    // Depths 1, 2 and 4 pass and become 8-bit below; 12 is refused.
    if (bitDepth > 8 && bitDepth != 16)
        ThrowExifError("位深度应该是 8 或 16 bit");
    return TvkPixelFormat(channels, bitDepth > 8 ? vkpf16BitInt : vkpf8BitInt);
}

void GetTiffIFDInfo(const TvkEXIFIFD& directory, int* width, int* height, TvkPixelFormat* format)
{
    if (width)
        *width = directory.GetIntRequired(kImageWidth);
    if (height)
        *height = directory.GetIntRequired(kImageLength);
    // Passing null here gets the size even of a file whose format is unsupported.
    if (format)
        *format = GetTiffPixelFormat(directory);
}

void GetTiffFileInfo(Tvk64BitStream& stream, int* width, int* height, TvkPixelFormat* format)
{
    try
    {
        TvkEXIFReader reader;
        reader.SetStream(&stream);
        reader.ParseTiff();
        const TvkEXIFIFD* main = reader.GetIFD(kIfdMain, false);
        if (!main)
            throw TvkException("Main IFD is missing");
        GetTiffIFDInfo(*main, width, height, format);
    }
    catch (const TvkAbort&)
    {
        // This handler must stay ahead of the next, so that a cancellation is not reported as a
        // loading error.
        throw;
    }
    catch (const TvkException& e)
    {
        throw TvkException("Error loading TIFF file: " + e.GetMessage());
    }
}

int GetExifOrientation(TvkEXIFReader& reader)
{
    try
    {
        const TvkEXIFIFD* main = reader.GetIFD(kIfdMain, false);
        const TvkEXIFEntry* entry = main ? main->FindEntry(kOrientation) : nullptr;
        switch (entry ? entry->GetInt() : 0)
        {
        case 3:
            return 180;
        // Degrees count counterclockwise: 6 needs a quarter turn clockwise, hence 270. The
        // mirrored values 2, 4, 5 and 7 give 0.
        case 6:
            return 270;
        case 8:
            return 90;
        default:
            return 0;
        }
    }
    catch (const TvkException&)
    {
        return 0;
    }
}

int GetStreamExifOrientation(Tvk64BitStream& stream)
{
    TvkEXIFReader reader;
    reader.SetLoadData(true);
    reader.SetStream(&stream);
    // Parsing happens outside GetExifOrientation's catch, so its failures reach the caller.
    reader.ParseJpeg();
    return GetExifOrientation(reader);
}
