// The bitmap handle: shared pixel data, bracketed row access, tiles, shape changes, fills, copies, rescaling and rotation.
#pragma once

#include "TvkMemBitmapData.h"
#include "TvkRect.h"
#include "TvkVMAccessor.h"

#include <cstdint>
#include <vector>

class Tvk64BitStream;
class TvkEXIFIFD;
class TvkGammaTable;
class TvkGaussKernel;
class TvkMultiLevelProgress;
class wxBitmap;
class wxColour;
class wxDC;
class wxGraphicsContext;
class wxImage;
class wxPoint;
enum class TvkFilter3Kind;
struct TvkExifWriteInfo;
struct TvkPhotometricTransform;

// A region of a bitmap to draw, enlarged by zoom, with its top-left corner at (destX, destY)
// of a graphics context or else of a device context.
struct TvkDrawRequest
{
    wxGraphicsContext* graphics = nullptr;
    wxDC* dc = nullptr;
    TvkRect source;
    int destX = 0;
    int destY = 0;
    int zoom = 1;
};

// One local maximum of a mono float bitmap; larger values sort first.
struct TvkLocalMaximum
{
    float value;
    int x;
    int y;

    bool operator<(const TvkLocalMaximum& other) const { return value > other.value; }
};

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

    // JPEG streams. Loading decodes from the stream's position (from 0 when the record's
    // honour-EXIF flag is set, and then turns the image upright, keeping the file properties)
    // into pf24bit with the profile of the ICC_PROFILE chunks; data that ends before the image
    // does, or damaged data that would leave made-up pixels, fails, and libjpeg's other
    // warnings are logged behind sourceName. Saving writes 8-bit RGB with alpha composited
    // onto black, a JFIF density, an EXIF segment and the ICC chunks.
    void LoadJPEG(Tvk64BitStream& stream, const wxString& sourceName = wxString());
    void SaveJPEG(Tvk64BitStream& stream, const TvkExifWriteInfo* exifInfo);

    // PNG files, in the file's format (a transparency chunk adding alpha) or, with to8Bit,
    // pf24bit or pf32bit; with the iCCP profile and the pHYs resolution (72 dpi without).
    void LoadPNG(Tvk64BitStream& stream, bool to8Bit);
    // Radiance RGBE files: loading gives three float channels (flat and run-length scanlines),
    // saving writes flat scanlines of the colours (channel 0 repeated for grey) times alpha.
    void LoadRadiance(Tvk64BitStream& stream);
    void SaveRadiance(Tvk64BitStream& stream);

    // Image files by type (TvkImageFileType). to8Bit asks the TIFF and PNG readers for pf24bit
    // or pf32bit. LoadFromFile picks the reader by the name's extension (BMP through the
    // wx loader that SetWxImageLoader installed); LoadFromStream by the type given, detecting
    // it from the content for vkifUnknown; sourceName is the file its warnings name.
    void LoadFromFile(const wxString& name, bool to8Bit);
    void LoadFromStream(Tvk64BitStream& stream, int type, bool to8Bit, const wxString& sourceName = wxString());
    // Any file wxImage reads, as pf24bit or (with alpha) pf32bit; defined with the GUI helpers.
    void LoadViaWxImage(const wxString& name);
    // The thumbnail in the EXIF data of a TIFF or JPEG stream or file.
    void LoadExifThumbnail(Tvk64BitStream& stream);
    void LoadExifThumbnailFromFile(const wxString& name);
    void LoadFromFileDetect(const wxString& name) { LoadExifThumbnailFromFile(name); }
    // TIFF, JPEG and Radiance only ("不被支持的文件类型" before any file is made). A file is
    // written beside the target and renamed over it when complete: a failure or cancellation
    // leaves the old target as it was.
    void SaveToFile(const wxString& name, const TvkExifWriteInfo* exifInfo);
    void SaveToFileAs(const wxString& name, int type, const TvkExifWriteInfo* exifInfo);
    void SaveToStream(Tvk64BitStream& stream, int type, const TvkExifWriteInfo* exifInfo);

    // Copies the source (which may share this record: in place) into the bitmap's own format
    // at the source's size, each colour sample through exp (when exponentialFirst), the
    // factor, the table (when given with a gamma other than 1), the source alpha (source with
    // alpha into a bitmap without) and ln (when logarithmLast). A grey source fills every
    // colour channel. Integer stores saturate. Reports a step before each row to m_Progress.
    void ApplyCurve(TvkMemBitmap& source, const TvkGammaTable* table, float factor, bool exponentialFirst,
                    bool logarithmLast);

    // Distance of every pixel to the nearest outside point (a transparent pixel, a pixel at or
    // beyond the circle when radius >= 0, or the row or column just beyond the border), into
    // target as pfFloat at this bitmap's size; squared distances with squared. Reports to this
    // bitmap's m_Progress.
    void CreateDistanceMap(TvkMemBitmap& target, bool squared, double centreX, double centreY, double radius);
    // Applies one operation with value to every colour sample of a float bitmap (alpha is
    // skipped): 0 add, 1 multiply, 2 power, 3 minimum, 4 square root; other codes change
    // nothing. Returns this bitmap when in place, else a new one whose alpha stays 0.
    // "PixelFormat 应该是 32 bit 浮点型!" for other data types.
    TvkMemBitmap ApplyArithmetic(int code, double value, bool inPlace);
    // Sample 0 of every pixel becomes the weighted sum of the source's red, green and blue
    // (normalised; channel 0 three times for grey), at the source's size in the bitmap's own
    // format; integer stores saturate. Reports a step before each row to m_Progress.
    void CreateLuminanceFrom(TvkMemBitmap& source, double weight0, double weight1, double weight2);

    // Corner strength of a mono float source: Prewitt gradients Ix, Iy (divided by 3), their
    // products smoothed by [1 7 1] x [1 7 1] / 81, then (Ixx Iyy - Ixy²) / (Ixx + Iyy); 0 on
    // the outermost rows and columns.
    void CreateCornerResponse(TvkMemBitmap& source);
    // Its steps; each sizes this bitmap to its input as pfFloat and refuses any other input
    // format with "像素格式应该是 pfFloat!" before it changes anything.
    // Three taps across a row; the first and last column become 0.
    void Filter3HorzFrom(TvkMemBitmap& input, TvkFilter3Kind kind);
    // Three taps down a column, divided by 3 (difference, box) or 81 (smoothing); the first and
    // last row become 0.
    void Filter3VertFrom(TvkMemBitmap& input, TvkFilter3Kind kind);
    // This bitmap becomes gx x gy; then gx and gy are squared in place. The inputs of this
    // step and the next must share one size (an assertion fails otherwise, before any change).
    void CreateGradientProducts(TvkMemBitmap& gx, TvkMemBitmap& gy);
    // (ixx iyy - ixy²) / (ixx + iyy), 0 where the sum is 0.
    void CreateCornerMeasure(TvkMemBitmap& ixx, TvkMemBitmap& iyy, TvkMemBitmap& ixy);

    // Tone adjustments in place; alpha never changes.
    // To logarithm: every colour sample becomes ln(max(v, 1e-15)), and none stays more than
    // ln 100 below the pixel's largest; back: exp(v), below 1.1e-15 giving 0. Integer stores
    // saturate. Reports a step before each row to m_Progress.
    void LimitChannelRatio(bool toLogarithm);
    // Colour samples above maximum (normalised) become maximum. Reports a step before each row.
    void ClampValues(float maximum);
    // Brightness and contrast from the mean and spread of the 8-bit colour values of the pixels
    // that are not fully transparent; amount 0 changes nothing, 0.5 gives the full brightness.
    void AutoContrast(double amount);
    // Shifts colour samples by brightness / 255 around a mid-grey and multiplies their distance
    // from it by 10^(contrast / 100), limited to the full range.
    void ApplyBrightnessContrast(signed char brightness, signed char contrast);
    // The same on an 8-bit RGB image (defined with the GUI helpers) or on a bitmap; giving both
    // fails an assertion.
    static void ApplyBrightnessContrast(wxImage* image, TvkMemBitmap* bitmap, signed char brightness,
                                        signed char contrast);

    // Compositing and drawing. Colours are packed 0x00BBGGRR; a grey bitmap takes red, green
    // and blue one after the other in its one colour channel, so blue remains.
    // Blends the source's rectangle from, placed at (toX, toY), over this bitmap with the
    // source's alpha times opacity / 255; both are clipped to their bitmaps. pf24bit and
    // pf32bit pairs blend in integers, others in single precision with saturating stores.
    void BlendBitmap(TvkMemBitmap& source, int toX, int toY, TvkRect from, std::uint8_t opacity);
    // Clears the alpha of this pf32bit bitmap and stacks the pf32bit layers at their offsets,
    // layer 0 at the back; a layer is drawn a second time at its second x offset when that
    // differs. Formats are checked (assertions) before anything changes.
    void ComposeLayers(int count, TvkMemBitmap* const* layers, const int* yOffsets, const int* xOffsets,
                       const int* secondXOffsets);
    // Copies the bytes of the source's rectangle from to (toX, toY), clipped; with clearRest
    // every other byte of this bitmap becomes 0. "Pixelformat 应该相同" when the formats differ.
    void PasteRect(TvkMemBitmap& source, TvkRect from, int toX, int toY, bool clearRest);
    // count pixels from (x, y) on in steps of (stepX, stepY), blended with opacity in 8-bit
    // precision; alpha stays.
    void DrawLine(int x, int y, int stepX, int stepY, int colour, int count, std::uint8_t opacity);
    // Mid-grey on the pixels of the rectangle whose x + y is odd; alpha stays.
    void HatchRect(const TvkRect& rect);
    // Squares of size (<= 0: 8) alternating between two pixels of this bitmap's format, square
    // (0, 0) at (-xOffset, -yOffset) holding pixel1.
    void FillCheckerboard(const std::uint8_t* pixel1, const std::uint8_t* pixel2, int size, int xOffset, int yOffset);
    // The same with colours; defined with the GUI helpers.
    void FillCheckerboard(const wxColour& colour1, const wxColour& colour2, int size, int xOffset, int yOffset);
    // An image with alpha blended onto a checkerboard as a new RGB bitmap (8-bit, or of this
    // bitmap's data type); a bitmap without alpha returns itself.
    TvkMemBitmap FlattenOnCheckerboard(bool eightBit, int size, int colour1, int colour2);
    // The same with colours; defined with the GUI helpers.
    TvkMemBitmap FlattenOnCheckerboard(bool eightBit, int size, const wxColour& colour1, const wxColour& colour2);

    // Measurements; they change no pixel.
    // How well this bitmap, centred at (centreX, centreY) on other, matches it: the
    // alpha-weighted RMS colour difference over every step-th row and column (step <= 0: 1),
    // normalised to 0..1; 1 with weightSum 0 when nothing overlaps. Other's last column and
    // row never take part.
    void GetDifferenceAt(TvkMemBitmap& other, double centreX, double centreY, int step, double& difference,
                         double& weightSum);
    // The offset within radius of (centreX, centreY) at which the patch, centred there and
    // with the window's brightness matched to its own, differs least from this bitmap:
    // score is the relative RMS difference (the first of equal scores wins), or -1 at the
    // centre when no candidate overlapped enough.
    void MatchPatch(TvkMemBitmap& patch, int centreX, int centreY, int radius, double& score, int& bestX, int& bestY);
    // The first largest value above threshold of every cell of 2 radius + 1 pixels that no
    // pixel within radius (radius - 1 to the right and below) outside the cell exceeds, largest
    // first. "半径应该是正数" for radius < 1 and "像素格式应该是 pfFloat!" for other formats.
    void FindLocalMaxima(int radius, float threshold, std::vector<TvkLocalMaximum>& maxima);
    // The alpha-weighted mean of all colour samples, normalised. Reports per row to m_Progress.
    float GetAverageValue();
    // Every channel at (x, y), bilinear with alpha weights; the alpha output is the summed
    // weight. All 0 outside the bitmap or where the weights vanish.
    void GetPixelBilinear(double x, double y, float* values);

    // Blurs. The kernels of TvkGaussKernel; a wrap period at least the line length wraps the
    // lines around (a full-turn panorama), smaller ones do not. Targets take this bitmap's
    // format, or with ownFormat the first target's; channel counts must agree ("通道数应该是相同的!").
    // keepAlpha copies every target pixel's alpha from the source. stretchMode 1 to 3 widens the
    // horizontal box kernels of each row by 1 / cos(latitude) (equirectangular, cylindrical,
    // Mercator) over a horizontal span in degrees, at most to the image width.
    // Vertical, then horizontal pass, every kernel into its own target.
    void GaussianBlurMultiple(bool ownFormat, int horizontalWrap, int verticalWrap,
                              const std::vector<TvkGaussKernel>& kernels, const std::vector<TvkMemBitmap*>& targets,
                              bool keepAlpha, int stretchMode, double span);
    void GaussianBlur(bool ownFormat, int horizontalWrap, int verticalWrap, const TvkGaussKernel& kernel,
                      TvkMemBitmap* target, bool keepAlpha, int stretchMode, double span);
    // One pass in one direction; a target sharing this record is blurred in place. Targets
    // must hold different records.
    void BlurPassMultiple(bool ownFormat, bool vertical, int wrap, std::vector<TvkGaussKernel> kernels,
                          const std::vector<TvkMemBitmap*>& targets, bool keepAlpha, int stretchMode, double span);
    void BlurPass(bool ownFormat, bool vertical, int wrap, const TvkGaussKernel& kernel, TvkMemBitmap* target,
                  bool keepAlpha, int stretchMode, double span);
    // The source's vertical box mean over boxHeight rows (those inside the image), by running
    // column sums, in the source's size and format.
    void BoxBlurVertFrom(TvkMemBitmap& source, int boxHeight, bool keepAlpha);
    // source + (source - source blurred by sigma) x amount, in the source's channels and its
    // data type or, with ownType, this bitmap's; alpha is copied. Integer stores saturate.
    void UnsharpMaskFrom(TvkMemBitmap& source, double sigma, double amount, bool ownType, int horizontalWrap,
                         int verticalWrap, int stretchMode, double span);
    // The name other parts of the system use for the unsharp mask.
    void GaussianBlurFrom(TvkMemBitmap& source, double sigma, double amount, bool ownType, int horizontalWrap,
                          int verticalWrap, int stretchMode, double span)
    {
        UnsharpMaskFrom(source, sigma, amount, ownType, horizontalWrap, verticalWrap, stretchMode, span);
    }

    // wxImage bridge (defined with the GUI helpers). ToWxImage writes the bitmap, or the
    // rectangle of it, as 8-bit RGB with an alpha array when the bitmap has alpha; an image of
    // another size or alpha kind is first replaced by a black one, a matching one is reused
    // and keeps the pixels that lie outside the bitmap. A null image does nothing.
    void ToWxImage(wxImage* image);
    void ToWxImage(wxImage* image, TvkRect rect);
    // pf32bit when the image has an alpha array (its mask is ignored), else pf24bit.
    void FromWxImage(const wxImage& image);
    void FromWxBitmap(const wxBitmap& bitmap);

    // Drawing on screen (defined with the GUI helpers), band by band so that no full-size copy
    // is made. The part of the region outside the bitmap is not drawn; the rest lands where the
    // whole region would have put it. A zoom below 1 is an assertion failure.
    void DoDraw(TvkDrawRequest request);
    void DrawZoomed(wxGraphicsContext* graphics, const TvkRect& source, const wxPoint& destination, int zoom);
    void DrawAt(wxDC* dc, const wxPoint& destination);
    // The bitmap centred in area, its middle cut out when it is larger; the rest of the area
    // is filled with colour.
    void DoDrawCentered(wxGraphicsContext* graphics, wxDC* dc, const TvkRect& area, const wxColour& colour);
    void DrawCentered(wxDC* dc, const TvkRect& area, const wxColour& colour);

    // Diagnostics for tests and statistics windows.
    const TvkVMAccessor& GetAccessor() const { return m_Accessor; }

private:
    // The image turned clockwise by 360 - angle degrees into a new record with this one's file properties.
    void TurnUpright(int angle);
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
    void BlurRows(const std::vector<TvkMemBitmap*>& targets, std::vector<TvkGaussKernel>& kernels,
                  const TvkPixelFormat& sourceFormat, const TvkPixelFormat& targetFormat, int wrap, bool keepAlpha,
                  int stretchMode, double span, bool inPlace, TvkMultiLevelProgress* progress);
    void BlurColumns(const std::vector<TvkMemBitmap*>& targets, std::vector<TvkGaussKernel>& kernels,
                     const TvkPixelFormat& sourceFormat, const TvkPixelFormat& targetFormat, int wrap, bool keepAlpha,
                     TvkMultiLevelProgress* progress);

    TbqSmartPointer<TvkMemBitmapData> m_Data;
    TvkVMAccessor m_Accessor;
    bool m_Writing = false;
    std::vector<bool> m_AccessModes;
    int m_AccessCount = 0;
};

// The three-tap kernels of the corner response: (-1, 0, 1), (1, 1, 1) and (1, 7, 1).
enum class TvkFilter3Kind
{
    Difference,
    Box,
    Smoothing,
};

// Writes red, green, blue and alpha (0..255) into channels 0 to 3 of one pixel, as many as the
// format has: 8-bit as is, 16-bit times 257, float times 1/255.
void ColourToPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha, void* pixel,
                   const TvkPixelFormat& format);

// How LoadFromFile reads BMP files; the GUI library installs it (RegisterWxImageLoading).
// Without one they are refused with "不被支持的文件类型". Returns the loader installed before.
using TvkWxImageLoader = void (*)(TvkMemBitmap& bitmap, const wxString& name);
TvkWxImageLoader SetWxImageLoader(TvkWxImageLoader loader);

// Bitmaps of more pixels than this fail with "位图尺寸太大"; 0, the start value, sets no limit.
// Only fuzz targets set it, so that hostile headers cannot make them allocate gigabytes.
void SetBitmapAreaLimit(std::int64_t pixels);

// Turns a gain into numerator / denominator with the larger of them equal to limit; a
// negative gain negates the numerator, NaN gives 0 / limit.
void GainToFraction(float gain, int* numerator, int* denominator, int limit);
