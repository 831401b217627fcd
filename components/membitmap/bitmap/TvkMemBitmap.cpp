// The bitmap handle: sharing, brackets, row and tile access, mapped-memory control, properties and small pixel helpers.
#include "TvkMemBitmap.h"

#include "TvkBitmapSize.h"
#include "TvkMemBitmapImpl.h"
#include "TvkTranslation.h"
#include "TvkVMArray.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
wxString Translated(const char* text)
{
    return TranslateText(wxString::FromUTF8(text));
}

// Calls copy (line, offset into the image row in bytes, byte count) for every span of
// image row y: the whole row of an untiled bitmap, else one span per tile column.
template <class Copy>
void ForEachRowSpan(TvkMemBitmap& bitmap, int y, Copy copy)
{
    const std::size_t bytesPerPixel = bitmap.GetBytesPerPixel();
    const int width = bitmap.GetWidth();
    if (width <= 0)
        return;
    if (!bitmap.IsTiled())
    {
        copy(bitmap.GetLine(y), std::size_t{0}, width * bytesPerPixel);
        return;
    }
    const int tiles = bitmap.GetNumTilesPerRow();
    const int tileWidth = bitmap.GetActualTileWidth();
    for (int tx = 0; tx < tiles; ++tx)
    {
        // A very wide row would otherwise keep one chunk per tile column mapped.
        if (tiles > 100)
            bitmap.KeepOneTileLineMapped(tx, y);
        // With a width of 1000 and tiles of 256, column 3 starts at x = 768 and holds min(256,
        // 232) = 232 pixels, so the copy never runs past the image row.
        const int x = tx * tileWidth;
        const int pixels = std::min(tileWidth, width - x);
        copy(bitmap.GetTileLine(tx, y), x * bytesPerPixel, pixels * bytesPerPixel);
    }
}

// value truncated towards zero and limited to lo..hi; NaN gives lo.
int TruncateInto(float value, int lo, int hi)
{
    // The negated comparison is also true for NaN, which therefore gives lo and never reaches the
    // cast below.
    if (!(value > static_cast<float>(lo)))
        return lo;
    // Tested before the cast because converting a float beyond the range of int is undefined.
    if (value >= static_cast<float>(hi))
        return hi;
    // A large lo may round down when it becomes a float, so a value just above that float can
    // still truncate to less than lo.
    return std::max(lo, static_cast<int>(value));
}
}

void ThrowBitmapIsTiled()
{
    throw TvkException(Translated("位图是平铺"));
}

void ThrowBitmapNotTiled()
{
    throw TvkException(Translated("位图不是平铺"));
}

void ThrowNegativeBitmapSize()
{
    throw TvkException(Translated("位图尺寸不能为负数!"));
}

void RequirePixels(int width, int height)
{
    // The negative test comes first, so -1 x 0 is reported as negative, not as zero.
    if (width < 0 || height < 0)
        ThrowNegativeBitmapSize();
    if (width == 0 || height == 0)
        throw TvkException(Translated("位图尺寸不能为零!"));
}

void ThrowBitmapSizeTooLarge()
{
    throw TvkException(Translated("位图尺寸太大"));
}

void ThrowChannelCountsDiffer()
{
    throw TvkException(Translated("通道数应该是相同的!"));
}

TvkMemBitmap::TvkMemBitmap() : m_Data(new TvkMemBitmapData)
{
    m_Accessor.Attach(m_Data->m_VMArray.Get());
}

TvkMemBitmap::TvkMemBitmap(const TvkMemBitmap& other) : m_Data(other.m_Data)
{
    m_Accessor.Attach(m_Data->m_VMArray.Get());
}

TvkMemBitmap& TvkMemBitmap::operator=(const TvkMemBitmap& other)
{
    if (m_Data.SharesWith(other.m_Data))
        return *this;
    // An open bracket holds this record's lock, which the new record would never release.
    if (m_AccessCount != 0)
        ThrowAssertionFailure("m_AccessCount == 0", __FILE__, __LINE__);
    // The accessor lets go of the old array while this handle still holds the old record; once
    // m_Data changes, that array may be gone.
    m_Accessor.Attach(nullptr);
    m_Data = other.m_Data;
    m_Accessor.Attach(m_Data->m_VMArray.Get());
    return *this;
}

TvkMemBitmap::~TvkMemBitmap()
{
    // EndAccess lowers the count before anything in it can throw, so each pass closes one bracket,
    // even a failing one, and the loop ends.
    while (m_AccessCount > 0)
    {
        try
        {
            EndAccess(m_AccessModes.back());
        }
        catch (...)
        {
            // EndAccess has closed the bracket before anything could fail.
        }
    }
    m_Accessor.Release();
}

void TvkMemBitmap::BeginRead()
{
    BeginAccess(false);
}

void TvkMemBitmap::BeginWrite()
{
    BeginAccess(true);
}

void TvkMemBitmap::BeginAccess(bool write)
{
    // Pushed before the lock is taken: if the vector cannot grow, no lock is held yet. If the lock
    // fails instead, the handler takes the entry off again, and count and write flag are still
    // untouched.
    m_AccessModes.push_back(write);
    try
    {
        if (write)
            m_Data->m_Lock.BeginWrite();
        else
            m_Data->m_Lock.BeginRead();
    }
    catch (...)
    {
        m_AccessModes.pop_back();
        throw;
    }
    ++m_AccessCount;
    m_Writing = write;
}

void TvkMemBitmap::EndRead()
{
    EndAccess(false);
}

void TvkMemBitmap::EndWrite()
{
    EndAccess(true);
}

void TvkMemBitmap::EndAccess(bool wasWrite)
{
    TVK_ASSERT(m_AccessCount > 0);
    m_AccessModes.pop_back();
    // The enclosing bracket's mode applies again. When a read nested in a write closes, this
    // becomes true, so that GetLine goes on marking lines as written.
    m_Writing = !m_AccessModes.empty() && m_AccessModes.back();
    --m_AccessCount;
    // Inner brackets leave the chunks mapped, so line pointers obtained in the outer bracket stay
    // usable.
    if (m_AccessCount == 0)
    {
        // Unmapping comes before the lock is given up, while the record is still protected by it.
        // When it fails, the lock is released all the same and the exception passes on; otherwise
        // other users of the record would wait for a bracket that is already closed.
        try
        {
            m_Accessor.UnmapAll();
        }
        catch (...)
        {
            m_Data->m_Lock.End(wasWrite);
            throw;
        }
    }
    m_Data->m_Lock.End(wasWrite);
}

std::uint8_t* TvkMemBitmap::GetTileLine(int tx, int y)
{
    // Tested before the tiling, so an untiled bitmap of width 0 gives null instead of the
    // exception.
    if (GetWidth() <= 0)
        return nullptr;
    RequireTiled();
    return GetLine(GetTileLineIndex(tx, y));
}

void TvkMemBitmap::ReadLine(int y, void* destination)
{
    auto* bytes = static_cast<std::uint8_t*>(destination);
    ForEachRowSpan(*this, y, [bytes](const std::uint8_t* line, std::size_t offset, std::size_t count) {
        std::memcpy(bytes + offset, line, count);
    });
}

void TvkMemBitmap::WriteLine(int y, const void* source)
{
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    // Needs a write bracket: only then does GetLine mark the line as written before its bytes
    // change.
    ForEachRowSpan(*this, y, [bytes](std::uint8_t* line, std::size_t offset, std::size_t count) {
        std::memcpy(line, bytes + offset, count);
    });
}

void TvkMemBitmap::RequireUntiled() const
{
    if (IsTiled())
        ThrowBitmapIsTiled();
}

void TvkMemBitmap::RequireTiled() const
{
    if (!IsTiled())
        ThrowBitmapNotTiled();
}

void TvkMemBitmap::KeepLinesMapped(int y1, int y2)
{
    RequireUntiled();
    // An empty array has no chunk geometry to place the rows in, and nothing mapped.
    if (m_Accessor.GetMappedChunks().GetNumSelectedElements() > 0)
        m_Accessor.KeepRowsMapped(y1, y2);
}

void TvkMemBitmap::KeepOneTileLineMapped(int tx, int y)
{
    RequireTiled();
    if (m_Accessor.GetMappedChunks().GetNumSelectedElements() > 0)
        m_Accessor.KeepRowsMapped(GetTileLineIndex(tx, y), -1);
}

void TvkMemBitmap::KeepTiledLineMapped(int y)
{
    RequireTiled();
    if (m_Accessor.GetMappedChunks().GetNumSelectedElements() == 0)
        return;
    // Row y has one VM line per tile column, and neighbouring columns lie one band height apart.
    // With tiles of 256, 4 per row, height 600 and y = 300, first is 1024 + 44 = 1068, the
    // distance is 256 and last is 1836. Index 1 is only used for the distance, so a single tile
    // column works too.
    const int first = GetTileLineIndex(0, y);
    const int bandHeight = GetTileLineIndex(1, y) - first;
    const int last = GetTileLineIndex(GetNumTilesPerRow() - 1, y);
    m_Accessor.KeepRowProgressionMapped(first, bandHeight, last + 1);
}

void TvkMemBitmap::UnmapAll()
{
    m_Accessor.UnmapAll();
}

void TvkMemBitmap::MapAllLines()
{
    // Only the outermost End unmaps, so chunks mapped without a bracket would have no End to
    // release them.
    if (m_AccessCount == 0)
        throw TvkException(Translated("内部错误: BeginRead 或 BeginWrite 省略"));
    m_Accessor.MapAll();
}

void TvkMemBitmap::CheckMemoryBudget()
{
    const std::int64_t mapped = m_Accessor.GetMappedBytes();
    // This drops the current chunks too: line pointers obtained earlier must be fetched again with
    // GetLine.
    if (mapped > m_Data->m_Manager.GetMappedAllowance(mapped))
        m_Accessor.UnmapAll();
}

void TvkMemBitmap::MarkForEviction()
{
    m_Data->m_VMArray->MarkForEviction();
}

void TvkMemBitmap::SetSwapChunkSize(int bytes)
{
    m_Data->m_VMArray->SetTargetChunkBytes(bytes);
}

int TvkMemBitmap::GetSwapChunkSize() const
{
    return m_Data->m_VMArray->GetTargetChunkBytes();
}

std::int64_t TvkMemBitmap::GetMegapixels() const
{
    // Widened before multiplying, so a large area does not overflow int. The division truncates:
    // 1999 x 1000 gives 1.
    return std::int64_t{GetWidth()} * GetHeight() / 1000000;
}

int TvkMemBitmap::GetActualTileWidth() const
{
    return EffectiveTileWidth(m_Data->m_TileWidth, GetWidth());
}

int TvkMemBitmap::GetNumTilesPerRow() const
{
    return TilesPerRow(m_Data->m_TileWidth, GetWidth());
}

int TvkMemBitmap::GetTileLineIndex(int tx, int y) const
{
    // Bands of T rows; a band holds its tiles one after another, each as band-height lines.
    const std::int64_t side = m_Data->m_TileWidth;
    if (side <= 0)
        return y;
    const std::int64_t band = y / side;
    const std::int64_t bandHeight = std::min<std::int64_t>(GetHeight(), (band + 1) * side) - band * side;
    return static_cast<int>(GetNumTilesPerRow() * side * band + bandHeight * tx + (y - band * side));
}

void TvkMemBitmap::CopyFileProperties(const TvkMemBitmap& other)
{
    if (m_Data.SharesWith(other.m_Data))
        return;
    TvkMemBitmapData& to = *m_Data;
    const TvkMemBitmapData& from = *other.m_Data;
    // The profile gets its own copy of the bytes, so later changes to either record's profile do
    // not reach the other. Size, pixel format, tile width and pixels are not touched, and no lock
    // is taken here.
    to.m_ICCProfile.Assign(from.m_ICCProfile);
    to.m_XResolution = from.m_XResolution;
    to.m_YResolution = from.m_YResolution;
    to.m_JpegQuality = from.m_JpegQuality;
    to.m_TiffCompression = from.m_TiffCompression;
    to.m_JpegProgressive = from.m_JpegProgressive;
    to.m_WriteThreadCount = from.m_WriteThreadCount;
    to.m_AlphaMode = from.m_AlphaMode;
    to.m_SoftwareText.Copy(from.m_SoftwareText);
    to.m_HonorExifOrientation = from.m_HonorExifOrientation;
}

void TvkMemBitmap::GetWindowSum(int x0, int y0, int x1, int y1, int n, float* sum, float* weight)
{
    *sum = 0;
    *weight = 0;
    const TvkPixelFormat& format = GetPixelFormat();
    TVK_ASSERT(n >= 0 && n <= format.NumChannels());
    // Lines of a tiled bitmap are shorter than its rows.
    RequireUntiled();
    // After clipping, a rectangle outside the bitmap has its start at or beyond its end; the loops
    // then do not run and both results stay 0.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, GetWidth());
    y1 = std::min(y1, GetHeight());
    const TvkPixelDataType type = format.DataType();
    const int bytesPerPixel = format.BytesPerPixel();
    // Alpha is the last channel; -1 stands for a format without it.
    const int alphaChannel = format.HasAlpha() ? format.NumChannels() - 1 : -1;
    for (int y = y0; y < y1; ++y)
    {
        const std::uint8_t* pixel = GetLine(y) + static_cast<std::size_t>(x0) * bytesPerPixel;
        for (int x = x0; x < x1; ++x, pixel += bytesPerPixel)
        {
            // A fully transparent pixel adds nothing to either result. Weight counts pixels here
            // and is multiplied by n after the loops, so that sum / weight is the mean sample: two
            // opaque pixels with n = 3 give a weight of 6. When n includes the alpha channel,
            // alpha is summed as a sample as well, weighted by itself.
            const float w = alphaChannel >= 0 ? NormalisedSample(pixel, type, alphaChannel) : 1.0f;
            *weight += w;
            for (int c = 0; c < n; ++c)
                *sum += w * NormalisedSample(pixel, type, c);
        }
    }
    *weight *= static_cast<float>(n);
}

void TvkMemBitmap::RatioToFraction(float ratio, int& numerator, int& denominator, int limit)
{
    GainToFraction(ratio, &numerator, &denominator, limit);
}

void GainToFraction(float gain, int* numerator, int* denominator, int limit)
{
    // The magnitude is converted and the sign put back at the end. With limit 100, a gain of 2.5
    // gives 100 / 40 and 0.3 gives 30 / 100; adding 0.5 before truncating rounds to the nearest. A
    // very large gain stops at denominator 1, so no division by zero can follow for a limit of at
    // least 1. NaN fails the comparison below and takes the second branch, where it becomes 0.
    const float g = std::fabs(gain);
    if (g > 1.0f)
    {
        *numerator = limit;
        *denominator = TruncateInto(static_cast<float>(limit) / g + 0.5f, 1, limit);
    }
    else
    {
        *denominator = limit;
        *numerator = TruncateInto(g * static_cast<float>(limit) + 0.5f, 0, limit);
    }
    // False for NaN and for -0.0, so neither changes the numerator.
    if (gain < 0)
        *numerator = -*numerator;
}

void ColourToPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha, void* pixel,
                   const TvkPixelFormat& format)
{
    const std::uint8_t components[4] = {red, green, blue, alpha};
    auto* bytes = static_cast<std::uint8_t*>(pixel);
    // A format with fewer than four channels drops the rest: one channel receives red alone, and
    // three leave alpha out.
    const int channels = std::min(format.NumChannels(), 4);
    for (int c = 0; c < channels; ++c)
    {
        switch (format.DataType())
        {
        case vkpf8BitInt:
            bytes[c] = components[c];
            break;
        case vkpf16BitInt:
        {
            // 257 maps 255 to exactly 65535 and 0 to 0; 128 becomes 32896, the same byte twice.
            const auto sample = static_cast<std::uint16_t>(components[c] * 257);
            // memcpy because the pixel pointer comes without a promise of alignment for wider
            // samples.
            std::memcpy(bytes + 2 * c, &sample, sizeof sample);
            break;
        }
        // Data types other than the two integer ones are written as 4-byte floats, 0 to 255
        // becoming 0 to 1.
        default:
        {
            const float sample = static_cast<float>(components[c]) * (1.0f / 255.0f);
            std::memcpy(bytes + 4 * c, &sample, sizeof sample);
            break;
        }
        }
    }
}
