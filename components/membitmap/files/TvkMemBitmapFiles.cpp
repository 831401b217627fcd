// Loading and saving bitmaps by file type: the entry points, EXIF thumbnails and the header probe.
#include "TvkMemBitmap.h"

#include "Tvk64BitFileStream.h"
#include "Tvk64BitMemoryStream.h"
#include "TvkEXIFReader.h"
#include "TvkEXIFStreamIO.h"
#include "TvkImageFileType.h"
#include "TvkJpegGlue.h"
#include "TvkPngGlue.h"
#include "TvkRadiance.h"
#include "TvkReplacingFile.h"
#include "TvkTranslation.h"

#include <atomic>
#include <cstdint>

namespace
{
// Picks the reader or writer for an image by its type and hands the stream over. Entry points that
// take only a name get the type from GetImageFileType; those that take a stream are told it, or
// let LoadFromStream detect it. Loading runs from LoadFromFile to LoadFromStream, and saving from
// SaveToFile through SaveToFileAs to SaveToStream, while a JPEG thumbnail is gathered in memory
// and goes back through LoadFromStream. BMP has no stream reader: it depends on the process-wide
// loader pointer, which must be set first.
constexpr int kReadSharedWithReaders = 0x21;
constexpr std::int64_t kMaxThumbnailBytes = 1000000;

// Null until SetWxImageLoader installs a loader; atomic, so one thread may swap it while another
// loads a BMP.
std::atomic<TvkWxImageLoader> g_WxImageLoader{nullptr};

[[noreturn]] void ThrowUnsupportedFileType()
{
    ThrowExifError("不被支持的文件类型");
}

// True for the types that LoadFromStream can load. A type added here also needs its own case in
// GetImageFileInfo, whose default branch reads a Radiance header.
bool HasHeaderReader(int type)
{
    return type == vkifTIFF || type == vkifJPEG || type == vkifPNG || type == vkifHDR;
}

// The JPEG pieces that the offset and length tags of a thumbnail directory point at, joined.
// A piece of length 0 is skipped: the stream copy would take a count of 0 as the whole file.
void CopyThumbnailJpeg(const TvkEXIFIFD& directory, Tvk64BitStream& stream, Tvk64BitStream& target)
{
    const TvkEXIFEntry* offsets = directory.FindEntry(513);
    const TvkEXIFEntry* lengths = directory.FindEntry(514);
    if (!offsets || !lengths)
        ThrowExifError("未知的缩略图格式");
    // The two tags are parallel lists: length i belongs to offset i.
    if (offsets->GetCount() != lengths->GetCount())
        ThrowExifError("缩略图损坏");
    const std::int64_t streamSize = stream.GetSize();
    std::int64_t total = 0;
    for (std::uint32_t i = 0; i < offsets->GetCount(); ++i)
    {
        // Widened through unsigned, so that a length with its top bit set counts as huge and not
        // negative: -1 becomes 4294967295 and fails the limit below.
        const std::int64_t length = static_cast<std::uint32_t>(lengths->GetInt(i));
        total += length;
        // Tested before the piece is copied: with two pieces of 600000 bytes the first is copied,
        // and the second brings the total to 1200000 and throws.
        if (total > kMaxThumbnailBytes)
            ThrowExifError("缩略图太大");
        if (length == 0)
            continue;
        const std::int64_t offset = static_cast<std::uint32_t>(offsets->GetInt(i));
        // Offsets count from the directory's base position, not from the start of the stream.
        SeekWithin(stream, offset + directory.GetBasePosition(), streamSize);
        target.CopyFrom(stream, length);
    }
    // Files without a thumbnail may still carry its tags with a length of 0.
    if (total == 0)
        ThrowExifError("未找到缩略图");
}
}

// Returns the loader that was set before, so that a caller can put it back. After null is set,
// loading a BMP throws.
TvkWxImageLoader SetWxImageLoader(TvkWxImageLoader loader)
{
    return g_WxImageLoader.exchange(loader);
}

void TvkMemBitmap::LoadFromFile(const wxString& name, bool to8Bit)
{
    const int type = GetImageFileType(name);
    if (HasHeaderReader(type))
    {
        Tvk64BitFileStream stream(name, kReadSharedWithReaders);
        LoadFromStream(stream, type, to8Bit, name);
    }
    else if (type == vkifBMP)
    {
        // Read once, so that the pointer tested is also the one called, even if another thread
        // swaps it in between.
        const TvkWxImageLoader loader = g_WxImageLoader.load();
        if (!loader)
            ThrowUnsupportedFileType();
        loader(*this, name);
    }
    else
        throw TvkException(TranslateText(wxString::FromUTF8("不被支持的图像文件格式:")) + name);
}

void TvkMemBitmap::LoadFromStream(Tvk64BitStream& stream, int type, bool to8Bit, const wxString& sourceName)
{
    // Only vkifUnknown has the stream probed; a type that the caller names is taken as given.
    if (type == vkifUnknown)
        type = DetectImageFileType(stream);
    switch (type)
    {
    case vkifTIFF:
        LoadTIFF(stream, to8Bit);
        break;
    case vkifJPEG:
        // A JPEG becomes pf24bit whatever to8Bit says, so the flag is not passed on.
        LoadJPEG(stream, sourceName);
        break;
    case vkifPNG:
        LoadPNG(stream, to8Bit);
        break;
    case vkifHDR:
        LoadRadiance(stream);
        break;
    default:
        ThrowUnsupportedFileType();
    }
}

void TvkMemBitmap::LoadExifThumbnail(Tvk64BitStream& stream)
{
    TvkEXIFReader reader;
    reader.SetStream(&stream);
    reader.ReadFile();
    TvkEXIFIFD* directory = reader.GetIFD(kIfdThumbnail, false);
    if (!directory)
        ThrowExifError("未找到缩略图");
    const TvkEXIFEntry* compression = directory->FindEntry(259);
    if (!compression)
        ThrowExifError("未知的缩略图格式");
    switch (compression->GetInt())
    {
    // Compression 1 in TIFF means uncompressed pixels, which are read through the directory
    // itself; 6 means a complete JPEG stream.
    case 1:
        ReadTIFFImage(*directory, false);
        break;
    case 6:
    {
        Tvk64BitMemoryStream jpeg;
        CopyThumbnailJpeg(*directory, stream, jpeg);
        // The copy leaves the position at the end of the data, and the decoder has to start at the
        // first byte.
        SeekTo(jpeg, 0);
        LoadFromStream(jpeg, vkifJPEG, true);
        break;
    }
    default:
        ThrowExifError("未知的缩略图格式");
    }
}

void TvkMemBitmap::LoadExifThumbnailFromFile(const wxString& name)
{
    Tvk64BitFileStream stream(name, kReadSharedWithReaders);
    LoadExifThumbnail(stream);
}

void TvkMemBitmap::SaveToFile(const wxString& name, const TvkExifWriteInfo* exifInfo)
{
    SaveToFileAs(name, GetImageFileType(name), exifInfo);
}

// PNG and BMP can be loaded but not saved. The types let through here must match the cases of
// SaveToStream, or the refusal comes only once writing has begun.
void TvkMemBitmap::SaveToFileAs(const wxString& name, int type, const TvkExifWriteInfo* exifInfo)
{
    // Refused before a file is made, so no temporary file is even created.
    if (type != vkifTIFF && type != vkifJPEG && type != vkifHDR)
        ThrowUnsupportedFileType();
    WriteReplacingFile(name, [&](Tvk64BitStream& stream) { SaveToStream(stream, type, exifInfo); });
}

void TvkMemBitmap::SaveToStream(Tvk64BitStream& stream, int type, const TvkExifWriteInfo* exifInfo)
{
    switch (type)
    {
    case vkifTIFF:
        SaveTIFF(stream, exifInfo);
        break;
    case vkifJPEG:
        SaveJPEG(stream, exifInfo);
        break;
    case vkifHDR:
        SaveRadiance(stream);
        break;
    default:
        ThrowUnsupportedFileType();
    }
}

void GetImageFileInfo(const wxString& name, int* width, int* height, TvkPixelFormat* format, bool honourExif,
                      int* orientation)
{
    // Cleared first, as only the JPEG branch passes it on to be filled.
    if (orientation)
        *orientation = 0;
    const int type = GetImageFileType(name);
    if (!HasHeaderReader(type))
    {
        // Without a header reader the whole image is loaded just to learn its size, and an
        // unsupported type throws from LoadFromFile.
        TvkMemBitmap loaded;
        loaded.LoadFromFile(name, true);
        if (width)
            *width = loaded.GetWidth();
        if (height)
            *height = loaded.GetHeight();
        if (format)
            *format = loaded.GetPixelFormat();
        return;
    }
    Tvk64BitFileStream stream(name, kReadSharedWithReaders);
    switch (type)
    {
    case vkifTIFF:
        GetTiffFileInfo(stream, width, height, format);
        break;
    case vkifJPEG:
        GetJpegFileInfo(stream, width, height, honourExif, orientation);
        // Grey and CMYK files report pf24bit too, since that is what LoadJPEG makes of them.
        if (format)
            *format = pf24bit;
        break;
    case vkifPNG:
        GetPngFileInfo(stream, width, height, format);
        break;
    // Only vkifHDR arrives here, because HasHeaderReader has already turned away the types without
    // a case.
    default:
    {
        int w = 0, h = 0;
        bool flipColumns = false, flipRows = false, transpose = false;
        ReadRadianceHeader(stream, w, h, flipColumns, flipRows, transpose);
        if (width)
            *width = w;
        if (height)
            *height = h;
        if (format)
            *format = TvkPixelFormat(3, vkpf32BitFloat);
        break;
    }
    }
}
