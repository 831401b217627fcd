// Writing the bitmap as a JPEG stream: parameters, the EXIF segment, ICC chunks and rows turned to 8-bit RGB.
#include "TvkMemBitmap.h"

#include "Tvk64BitMemoryStream.h"
#include "TvkEXIFReader.h"
#include "TvkEXIFStreamIO.h"
#include "TvkExifWriteInfo.h"
#include "TvkImageWriteTags.h"
#include "TvkJpegBandCoder.h"
#include "TvkJpegBandCounts.h"
#include "TvkJpegCodec.h"
#include "TvkJpegScanJoiner.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkRowBands.h"
#include "TvkThreadPool.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr int kMaxSide = 25000;
constexpr int kIccChunkBytes = 65000;
constexpr int kMaxIccChunks = 255;
constexpr int kBandRows = 8;
// Progress when the symbols are counted; coding the bands follows.
constexpr double kCountedPercent = 50.0;

[[noreturn]] void Throw(const char* text)
{
    throw TvkException(TranslateText(wxString::FromUTF8(text)));
}

// JFIF stores densities in 16 bits: whole dots per inch from 1 to 65535.
int Density(double dpi)
{
    return static_cast<int>(std::min<std::uint32_t>(ResolutionValue(dpi), 65535));
}

int IccChunkCount(const TvkICCProfile& profile)
{
    return profile.HasData() ? (profile.GetSize() - 1) / kIccChunkBytes + 1 : 0;
}

// One row as 8-bit RGB with alpha composited onto black; a grey bitmap repeats channel 0.
void ConvertRow(const std::uint8_t* source, std::uint8_t* target, int width, const TvkPixelFormat& format)
{
    if (format == pf24bit)
    {
        std::memcpy(target, source, static_cast<std::size_t>(width) * 3);
        return;
    }
    if (format == pf32bit)
    {
        for (int x = 0; x < width; ++x, source += 4, target += 3)
        {
            const int alpha = source[3];
            for (int c = 0; c < 3; ++c)
                target[c] = alpha == 255 ? source[c] : static_cast<std::uint8_t>((source[c] * alpha + 127) / 255);
        }
        return;
    }
    const TvkPixelDataType type = format.DataType();
    const int pixelBytes = format.BytesPerPixel();
    const int colours = ColourChannelCount(format);
    for (int x = 0; x < width; ++x, source += pixelBytes, target += 3)
    {
        const float alpha = NormalisedAlpha(source, format);
        for (int c = 0; c < 3; ++c)
        {
            float value = NormalisedSample(source, type, std::min(c, colours - 1));
            if (alpha != 1.0f)
                value *= alpha;
            target[c] = static_cast<std::uint8_t>(RoundToInt(ClampToUnit(value) * 255.0f));
        }
    }
}

// The APP1 segment without its marker and length: resolution, camera values and Software.
std::vector<std::uint8_t> ExifSegment(const TvkMemBitmap& bitmap, const TvkExifWriteInfo* exifInfo)
{
    TvkEXIFReader tree;
    TvkEXIFIFD& main = *tree.GetIFD(kIfdMain, true);
    const TvkMemBitmapData& record = bitmap.GetRecord();
    AddResolutionEntry(main, 282, record.m_XResolution);
    AddResolutionEntry(main, 283, record.m_YResolution);
    main.AddEntry(TvkEXIFEntry(&main, 296, 2, kExifShort));
    if (exifInfo)
        AddExifInfo(tree, *exifInfo);
    main.AddEntry(TvkEXIFEntry(&main, 305, SoftwareText(bitmap)));
    Tvk64BitMemoryStream segment;
    tree.FindApp1Marker(false)->Write(segment, true);
    const std::int64_t size = segment.Seek(0, 2);
    if (size <= 4)
        return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size - 4));
    SeekTo(segment, 4);
    ReadExact(segment, bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return bytes;
}

// Takes the headers of a band's compressor, which nobody reads, without keeping them: a memory
// stream would zero a fresh block for every band.
class DiscardingStream final : public Tvk64BitStream
{
public:
    int Write(const void*, int count) override { return count; }
};

// The EXIF segment and the ICC profile in chunks, after the JFIF segment.
void WriteSegments(TvkJpegEncoder& encoder, const TvkMemBitmap& bitmap, const TvkExifWriteInfo* exifInfo)
{
    const std::vector<std::uint8_t> exif = ExifSegment(bitmap, exifInfo);
    if (!exif.empty())
        encoder.WriteMarker(JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    const TvkICCProfile& profile = bitmap.GetRecord().m_ICCProfile;
    const int chunks = IccChunkCount(profile);
    for (int i = 0; i < chunks; ++i)
    {
        const int offset = i * kIccChunkBytes;
        encoder.WriteIccChunk(i + 1, chunks, profile.GetData() + offset,
                              static_cast<unsigned>(std::min(kIccChunkBytes, profile.GetSize() - offset)));
    }
}

int McuRows(int height, int quality)
{
    return (height + JpegMcuHeight(quality) - 1) / JpegMcuHeight(quality);
}

// Quantises the bitmap's rows in bands of MCU rows on the workers, each band through a
// compressor of its own with the file's settings, whose blocks go to the sink that
// makeSink(first MCU row) makes, kept in sinks[first]; then bandDone(first, end MCU row) runs on
// the thread that quantised the band. Before each slab of bands, beforeSlab(first MCU row) runs
// on the calling thread, when every band above is done: it steps the progress, and so sees a
// cancel.
template <class Sink, class MakeSink, class BandDone, class BeforeSlab>
void QuantiseInBands(TvkMemBitmap& bitmap, int quality, int threads, std::vector<std::unique_ptr<Sink>>& sinks,
                     MakeSink makeSink, BandDone bandDone, BeforeSlab beforeSlab)
{
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    const TvkPixelFormat format = bitmap.GetPixelFormat();
    const int mcuHeight = JpegMcuHeight(quality);
    const int mcuRows = McuRows(height, quality);
    const int workers = ResolveThreadCount(threads);
    std::vector<const std::uint8_t*> lines(static_cast<std::size_t>(height));
    const auto prepare = [&](int first, int end) {
        beforeSlab(first);
        // Lets go of the slab before, and refuses a tiled bitmap as the row-by-row write does.
        bitmap.KeepLineMapped(first * mcuHeight);
        for (int y = first * mcuHeight; y < std::min(end * mcuHeight, height); ++y)
            lines[static_cast<std::size_t>(y)] = bitmap.GetLine(y);
    };
    const auto band = [&](int first, int end) {
        std::unique_ptr<Sink> sink = makeSink(first);
        const int top = first * mcuHeight;
        const int bottom = std::min(end * mcuHeight, height);
        DiscardingStream headers;
        TvkJpegEncoder encoder(headers);
        encoder.StartCapture(width, bottom - top, quality, *sink);
        const int rowBytes = 3 * width;
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(rowBytes) * mcuHeight);
        for (int y = top; y < bottom; y += mcuHeight)
        {
            const int count = std::min(mcuHeight, bottom - y);
            for (int i = 0; i < count; ++i)
                ConvertRow(lines[static_cast<std::size_t>(y + i)], rgb.data() + static_cast<std::size_t>(i) * rowBytes,
                           width, format);
            encoder.WriteRows(rgb.data(), rowBytes, count);
        }
        encoder.Finish();
        sinks[static_cast<std::size_t>(first)] = std::move(sink);
        bandDone(first, end);
    };
    const std::int64_t stepBytes = std::int64_t{mcuHeight} * width * format.BytesPerPixel();
    RunRowBands(mcuRows, RowBandSteps(mcuRows, workers), stepBytes, workers, prepare, band);
}

// The Huffman symbol counts of the bitmap's sequential file; rowLastDc, one entry per MCU row,
// gets each component's last DC in the row.
TvkJpegSymbolCounts CountInBands(TvkMemBitmap& bitmap, int quality, int threads,
                                 std::vector<std::array<int, 3>>& rowLastDc)
{
    std::vector<std::unique_ptr<TvkJpegBandCounts>> bands(rowLastDc.size());
    const double mcuRows = static_cast<double>(rowLastDc.size());
    QuantiseInBands(
        bitmap, quality, threads, bands,
        [&](int first) { return std::make_unique<TvkJpegBandCounts>(rowLastDc.data() + first); }, [](int, int) {},
        [&](int first) {
            if (bitmap.m_Progress)
                bitmap.m_Progress->StepTo(first * kCountedPercent / mcuRows);
        });
    TvkJpegSymbolCounts total;
    std::array<int, 3> lastDc{};
    for (const std::unique_ptr<TvkJpegBandCounts>& counts : bands)
        if (counts)
            counts->AddTo(total, lastDc);
    return total;
}

// The scan of the bitmap's sequential file, Huffman-coded in bands on the workers with the
// encoder's tables, its bits joined in order into the encoder's scan; rowLastDc from CountInBands.
void CodeInBands(TvkMemBitmap& bitmap, TvkJpegEncoder& encoder, int quality, int threads,
                 const std::vector<std::array<int, 3>>& rowLastDc)
{
    const TvkJpegScanCodes codes = encoder.ScanCodes();
    TvkJpegScanJoiner joiner(
        [&encoder](const std::uint8_t* bytes, std::size_t count) { encoder.WriteScanBytes(bytes, count); });
    std::vector<std::unique_ptr<TvkJpegBandCoder>> bands(rowLastDc.size());
    // Set, with release, once the MCU row's band is in bands.
    std::vector<std::atomic<bool>> coded(bands.size());
    std::size_t joined = 0;
    const double mcuRows = static_cast<double>(bands.size());
    const std::thread::id caller = std::this_thread::get_id();
    // Joins the bands coded in order up to end, on the calling thread, which alone steps the
    // progress: band by band as they go, so that it sees a cancel.
    const auto join = [&](std::size_t end, int helpers) {
        std::vector<TvkJpegBitString> done;
        std::vector<std::size_t> rows;
        for (; joined < end && coded[joined].load(std::memory_order_acquire); ++joined)
            if (bands[joined])
            {
                done.push_back(bands[joined]->TakeBits());
                rows.push_back(joined);
                bands[joined].reset();
            }
        joiner.Append(std::move(done), helpers, [&](std::size_t index) {
            if (bitmap.m_Progress)
                bitmap.m_Progress->StepTo(kCountedPercent + rows[index] * (100.0 - kCountedPercent) / mcuRows);
        });
    };
    // The calling thread joins what the workers have coded whenever it ends a band of its own, so
    // that the bytes go out while the workers code the bands below, and after the last band only
    // those still coding then are left; at most a slab's bits are held.
    QuantiseInBands(
        bitmap, quality, threads, bands,
        [&](int first) {
            return std::make_unique<TvkJpegBandCoder>(codes, first > 0 ? rowLastDc[static_cast<std::size_t>(first - 1)]
                                                                       : std::array<int, 3>{});
        },
        [&](int first, int end) {
            for (int row = first; row < end; ++row)
                coded[static_cast<std::size_t>(row)].store(true, std::memory_order_release);
            if (std::this_thread::get_id() == caller)
                join(bands.size(), 0);
        },
        [&](int first) { join(static_cast<std::size_t>(first), 0); });
    // The workers are idle now: they shift the last bands' bits into place.
    join(bands.size(), ResolveThreadCount(threads) - 1);
    joiner.Finish();
}

// The rows in bands of 8 to libjpeg's compressor.
void CompressRowByRow(TvkMemBitmap& bitmap, TvkJpegEncoder& encoder)
{
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    const int rowBytes = 3 * width;
    std::vector<std::uint8_t> band(static_cast<std::size_t>(rowBytes) * kBandRows);
    const TvkPixelFormat format = bitmap.GetPixelFormat();
    for (int first = 0; first < height; first += kBandRows)
    {
        const int end = std::min(first + kBandRows, height);
        if (bitmap.m_Progress)
            bitmap.m_Progress->StepTo(static_cast<double>(end) * 100.0 / height);
        for (int y = first; y < end; ++y)
        {
            bitmap.KeepLineMapped(y);
            ConvertRow(bitmap.GetLine(y), band.data() + static_cast<std::size_t>(y - first) * rowBytes, width, format);
        }
        encoder.WriteRows(band.data(), rowBytes, end - first);
    }
}
}

void TvkMemBitmap::SaveJPEG(Tvk64BitStream& stream, const TvkExifWriteInfo* exifInfo)
{
    const int width = GetWidth();
    const int height = GetHeight();
    if (width > kMaxSide || height > kMaxSide)
        Throw("JPEG 文件不能更宽或更高于 25000 像素");
    if (IccChunkCount(m_Data->m_ICCProfile) > kMaxIccChunks)
        Throw("ICC 配置文件太大");
    if (IsEmpty())
        Throw("不能保存空的位图");
    TvkProgressLevelScope level(m_Progress, 1);
    TvkJpegEncoder encoder(stream);
    TvkBitmapAccess access(*this, TvkBitmapAccess::Read);
    const int quality = m_Data->m_JpegQuality;
    const int xDensity = Density(m_Data->m_XResolution);
    const int yDensity = Density(m_Data->m_YResolution);
    // A sequential file's blocks are quantised on the workers twice: to count the symbols, from
    // whose counts libjpeg builds the optimised Huffman tables, then to code them with those
    // tables, this thread only joining the bands' bits; the bytes are those of libjpeg's own
    // two-pass optimised write, without holding the image's blocks as that write does, at any
    // size. A progressive file's blocks are held by libjpeg, in paged memory.
    if (!m_Data->m_JpegProgressive)
    {
        const int threads = m_Data->m_WriteThreadCount;
        std::vector<std::array<int, 3>> rowLastDc(static_cast<std::size_t>(McuRows(height, quality)));
        TvkJpegSymbolCounts counts = CountInBands(*this, quality, threads, rowLastDc);
        encoder.StartWithCounts(width, height, quality, xDensity, yDensity, counts);
        WriteSegments(encoder, *this, exifInfo);
        encoder.StartPrecodedScan();
        CodeInBands(*this, encoder, quality, threads, rowLastDc);
    }
    else
    {
        encoder.Start(width, height, quality, m_Data->m_JpegProgressive, xDensity, yDensity);
        WriteSegments(encoder, *this, exifInfo);
        CompressRowByRow(*this, encoder);
    }
    access.Close();
    encoder.Finish();
}
