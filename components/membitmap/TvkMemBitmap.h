// The bitmap handle: shared pixel data, bracketed row access, tiles, shape changes, fills, copies, rescaling and rotation.
#pragma once

#include "TvkMemBitmapData.h"
#include "TvkRect.h"
#include "TvkVMAccessor.h"

#include <cstdint>
#include <vector>

class Tvk64BitStream;
class TvkEXIFIFD;
class TvkMultiLevelProgress;
struct TvkExifWriteInfo;
struct TvkPhotometricTransform;

// The only pixel container. Copies of a handle share one TvkMemBitmapData record; each handle
// has its own accessor (the chunks it has mapped), bracket state and progress pointer, and is
// used by one thread at a time. Rows are touched only between BeginRead/EndRead or
// BeginWrite/EndWrite of the handle used; the outermost End unmaps every chunk the handle
// mapped. Operations that make this bitmap from another one take the source as argument, open
// their own brackets and close them again when an exception passes.
class TvkMemBitmap
{
public:
    // An empty 0 x 0 pf24bit bitmap with a record of its own.
    TvkMemBitmap();
    // Shares other's record; nothing mapped, no bracket open, no progress.
    TvkMemBitmap(const TvkMemBitmap& other);
    // Shares other's record. Assigning a handle that shares the record already does nothing;
    // otherwise the handle must have no bracket open (assertion "m_AccessCount == 0").
    TvkMemBitmap& operator=(const TvkMemBitmap& other);
    // Closes brackets left open, innermost first, and releases the accessor; never throws.
    ~TvkMemBitmap();

    // Progress object that long operations on this bitmap report to; the caller's, may be null.
    TvkMultiLevelProgress* m_Progress = nullptr;

    // Brackets. A handle nests write in write and read in write; it never asks for a write
    // bracket while its thread holds only a read bracket on the record (the lock does not upgrade).
    void BeginRead();
    void BeginWrite();
    void EndRead();
    void EndWrite();
    int GetAccessCount() const { return m_AccessCount; }

    // Row access, inside a bracket; neither the bracket nor the line number is checked.
    // VM line y (image row y when untiled), mapping its chunk when needed; in a write bracket
    // the line is marked as written. The pointer is valid until the chunk is unmapped.
    std::uint8_t* GetLine(int y)
    {
        if (m_Writing)
            m_Accessor.MarkRowDirty(y);
        std::uint8_t* line = m_Accessor.GetRowPointer(y);
        if (!line)
        {
            m_Accessor.MapLine(y);
            line = m_Accessor.GetRowPointer(y);
        }
        return line;
    }
    // The line of tile column tx at row y: null when the width is <= 0; "位图不是平铺" when untiled.
    std::uint8_t* GetTileLine(int tx, int y);
    // Copies image row y (width x bytes-per-pixel bytes) out of or into the bitmap, gathering
    // it from every tile column of a tiled bitmap. With more than 100 tile columns only the
    // chunk of the current tile line stays mapped.
    void ReadLine(int y, void* destination);
    void WriteLine(int y, const void* source);

    // Keeping the mapped memory small.
    // Untiled only ("位图是平铺" otherwise): unmaps every chunk but those of rows y1 and y2
    // (negative = none).
    void KeepLinesMapped(int y1, int y2);
    void KeepLineMapped(int y) { KeepLinesMapped(y, -1); }
    // Tiled only ("位图不是平铺" otherwise).
    void KeepOneTileLineMapped(int tx, int y);
    // Keeps the chunks of row y in every tile column of its band.
    void KeepTiledLineMapped(int y);
    void UnmapAll();
    // Maps every chunk; "内部错误: BeginRead 或 BeginWrite 省略" outside a bracket.
    void MapAllLines();
    // Unmaps everything when the handle holds more than the manager allows it.
    void CheckMemoryBudget();
    // Lets the manager page this image out before all others.
    void MarkForEviction();
    // Target chunk size of the rows, used at the next size change.
    void SetSwapChunkSize(int bytes);
    int GetSwapChunkSize() const;

    // Size and layout.
    int GetWidth() const { return m_Data->m_Width; }
    int GetHeight() const { return m_Data->m_Height; }
    const TvkPixelFormat& GetPixelFormat() const { return m_Data->m_PixelFormat; }
    int GetBytesPerPixel() const { return m_Data->m_PixelFormat.BytesPerPixel(); }
    bool IsEmpty() const { return GetWidth() == 0 || GetHeight() == 0; }
    std::int64_t GetMegapixels() const;
    bool IsTiled() const { return m_Data->m_TileWidth != 0; }
    // The tile width when it is > 0 and not above the width, else the width.
    int GetActualTileWidth() const;
    int GetTileWidth() const { return GetActualTileWidth(); }
    int GetNumTilesPerRow() const;
    // The VM line of tile column tx at row y.
    int GetTileLineIndex(int tx, int y) const;
    // Gives the rows the line layout of width x height in the current format and tile width
    // (when both are > 0), then stores the size. "位图尺寸不能为负数!" for a negative side and
    // "位图尺寸太大" when the layout needs more than 32-bit row bytes or line counts.
    void LayOutLines(int width, int height);
    void AllocateRows(int width, int height) { LayOutLines(width, height); }

    // A new size and pixel format. Unchanged values return at once. "位图尺寸不能为负数!" and
    // "位图尺寸太大" leave the bitmap unchanged. With keepContents (and a size above 0) the old
    // pixels stay at the top-left, converted, and the record gets the file properties of a new
    // one; otherwise every row reads 0 and tile width and file properties stay.
    void SetSizeAndFormat(int width, int height, int channels, TvkPixelDataType dataType, bool keepContents);
    void SetSizeAndFormat(int width, int height, const TvkPixelFormat& format, bool keepContents)
    {
        SetSizeAndFormat(width, height, format.NumChannels(), format.DataType(), keepContents);
    }
    void SetWidth(int width) { SetSizeAndFormat(width, GetHeight(), GetPixelFormat(), false); }
    void SetHeight(int height) { SetSizeAndFormat(GetWidth(), height, GetPixelFormat(), false); }
    void SetSize(int width, int height) { SetSizeAndFormat(width, height, GetPixelFormat(), false); }
    void ConvertPixelFormat(int channels, TvkPixelDataType dataType)
    {
        SetSizeAndFormat(GetWidth(), GetHeight(), channels, dataType, true);
    }
    void SetPixelFormat(int channels, TvkPixelDataType dataType)
    {
        SetSizeAndFormat(GetWidth(), GetHeight(), channels, dataType, false);
    }
    // Lays a non-empty bitmap out anew with another tile width (0 = untiled), keeping its
    // pixels; it gets the file properties of a new record.
    void RelayoutTiles(int tileWidth);
    // RelayoutTiles when the bitmap has a size, else only stores the tile width.
    void SetTileWidth(int tileWidth);
    // Moves other's image into this record and leaves other's record 0 x 0 without ICC
    // profile (format, tile width and file properties stay). Takes both write locks before
    // anything changes; nothing happens when other shares this record. changed is kept for
    // callers that pass it; it does not alter the move.
    void TakeOver(TvkMemBitmap& other, bool changed = true);

    // File properties.
    void CopyFileProperties(const TvkMemBitmap& other);
    void SetHonorExifOrientation(bool honor) { m_Data->m_HonorExifOrientation = honor; }
    wxString GetSoftwareText() const { return m_Data->m_SoftwareText.Get(); }
    TvkMemBitmapData& GetRecord() const { return *m_Data; }
    // True when the handles hold different records, whatever the pixels.
    bool operator!=(const TvkMemBitmap& other) const { return !m_Data.SharesWith(other.m_Data); }

    // Sums the first n channels (normalised) over [x0, x1) x [y0, y1) clipped to the bitmap,
    // each pixel weighted by its normalised alpha (1 without alpha); weight is the summed
    // alpha times n. Inside the caller's bracket; untiled only ("位图是平铺").
    void GetWindowSum(int x0, int y0, int x1, int y1, int n, float* sum, float* weight);
    void SumRegion(int x0, int y0, int x1, int y1, int n, float& sum, float& weight)
    {
        GetWindowSum(x0, y0, x1, y1, n, &sum, &weight);
    }
    static void RatioToFraction(float ratio, int& numerator, int& denominator, int limit);

    // Clearing and filling; untiled bitmaps only except Clear ("位图是平铺").
    // Every byte of every line becomes 0; reports per line to m_Progress.
    void Clear();
    // The same, reporting to progress for this call only.
    void Clear(TvkMultiLevelProgress* progress);
    // Fills the rectangle, clipped to the bitmap, with the colour and/or the alpha (0..1 each).
    // Channels not selected keep their values. Integer stores saturate, NaN storing 0.
    void FillRect(float r, float g, float b, float a, int x, int y, int width, int height, bool setColour,
                  bool setAlpha);
    // colour is packed 0x00BBGGRR; only the low 8 bits of alpha count.
    void FillRectRGB(int colour, int alpha, int x, int y, int width, int height, bool setColour, bool setAlpha);
    void FillColour(int colour);
    // Nothing for formats without alpha.
    void SetAlpha(int alpha);
    // A width x height pf24bit image: the first and the opposite quadrant (0, 0, 255), the others white.
    void CreatePlaceholder(int width, int height);

    // Copies. A source that shares this record is refused with an assertion before any lock
    // (CopyPixelsFrom does nothing then).
    // The bitmap becomes rect.width x rect.height, in its own format (keepOwnFormat) or the
    // source's, holding the source's pixels of rect converted; where rect leaves the source the
    // fill colour goes (alpha 0 beside a covered part, alpha 255 when nothing is covered).
    void CopyRectFrom(TvkMemBitmap& source, const TvkRect& rect, int fillColour, bool keepOwnFormat);
    void CopyRectFrom(TvkMemBitmap& source, int x, int y, int width, int height)
    {
        CopyRectFrom(source, TvkRect{x, y, width, height}, 0, false);
    }
    void CopyFrom(TvkMemBitmap& source, bool keepOwnFormat);
    // A byte-exact copy of size, format and rows plus the file properties; a null source
    // gives 0 x 0 pf24bit. The tile width stays.
    void CopyPixelsFrom(TvkMemBitmap* source);
    // Fills the bitmap at its own size with the source averaged over blocks (or repeated when
    // enlarging); without keepOwnFormat it first takes the source's format.
    void ResizeFrom(TvkMemBitmap& source, bool keepOwnFormat);
    void SetSizeFrom(int width, int height, TvkMemBitmap& source, bool keepOwnFormat);
    // The source's size times factor (rounded, at least 1; a NaN, infinite or <= 0 factor
    // gives 1); "位图尺寸太大" beyond 32 bits.
    void ScaleFrom(float factor, TvkMemBitmap& source, bool keepOwnFormat);
    // Fills the bitmap, at the size and format it has, with the source resampled by the
    // bicubic kernel (negative lobes dropped for float sources), over a radius of 2 source
    // pixels or 2 x the diagonal shrink factor, whichever is larger. Both bitmaps must be
    // untiled ("位图是平铺") and hold different records. Reports per row to m_Progress.
    void ResampleFrom(TvkMemBitmap& source);
    // The source turned clockwise by a multiple of 90 degrees ("仅旋转在 90°的倍数" otherwise);
    // quarter turns refuse tiled bitmaps ("位图是平铺") before any bracket opens.
    void RotateFrom(TvkMemBitmap& source, int angle);
    // The same in place, through a new record (file properties of a new one, untiled).
    void Rotate(int angle);

    // Makes the bitmap the source corrected by the transform, row by row, in its own current
    // format (keepOwnFormat) or the source's. "通道数应该是相同的!" when the channel counts
    // differ, before anything changes. A source sharing this record is corrected in place.
    // Reports a step before each row to m_Progress; on a failure or cancel the rows done stay
    // corrected, the others keep what they held.
    void ApplyPhotometricCorrection(TvkMemBitmap& source, bool keepOwnFormat, const TvkPhotometricTransform& transform);

    // TIFF files. Loading reads the main image; failures read "Error loading TIFF file: " and
    // the reason, a cancellation passes as it is. to8Bit gives pf24bit or pf32bit.
    void LoadTIFF(Tvk64BitStream& stream, bool to8Bit);
    // The strip image one directory describes, read from its reader's stream (also the
    // uncompressed EXIF thumbnail); failures are not prefixed.
    void ReadTIFFImage(TvkEXIFIFD& directory, bool to8Bit);
    // Writes a little-endian strip TIFF from offset 0 of the stream, in the bitmap's own data
    // type, compressed and marked as the record's TIFF compression and alpha mode say.
    void SaveTIFF(Tvk64BitStream& stream, const TvkExifWriteInfo* exifInfo);

    // Diagnostics for tests and statistics windows.
    const TvkVMAccessor& GetAccessor() const { return m_Accessor; }

private:
    void BeginAccess(bool write);
    void EndAccess(bool wasWrite);
    void RequireUntiled() const;
    void RequireTiled() const;
    void RequireOtherRecord(const TvkMemBitmap& source) const;
    void CopyRows(TvkMemBitmap& source, const TvkRect& from, int toX, int toY);
    void ConvertRows(TvkMemBitmap& source, const TvkRect& from, int toX, int toY);
    void FillUncovered(const TvkRect& covered, int fillColour);
    void RotateRowWise(TvkMemBitmap& source, bool halfTurn);
    void RotateInBlocks(TvkMemBitmap& source, bool clockwise);

    TbqSmartPointer<TvkMemBitmapData> m_Data;
    TvkVMAccessor m_Accessor;
    bool m_Writing = false;
    std::vector<bool> m_AccessModes;
    int m_AccessCount = 0;
};

// Writes red, green, blue and alpha (0..255) into channels 0 to 3 of one pixel, as many as the
// format has: 8-bit as is, 16-bit times 257, float times 1/255.
void ColourToPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha, void* pixel,
                   const TvkPixelFormat& format);

// Bitmaps of more pixels than this fail with "位图尺寸太大"; 0, the start value, sets no limit.
// Only fuzz targets set it, so that hostile headers cannot make them allocate gigabytes.
void SetBitmapAreaLimit(std::int64_t pixels);

// Turns a gain into numerator / denominator with the larger of them equal to limit; a
// negative gain negates the numerator, NaN gives 0 / limit.
void GainToFraction(float gain, int* numerator, int* denominator, int limit);
