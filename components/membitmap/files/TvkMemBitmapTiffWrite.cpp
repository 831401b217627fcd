// Writing the bitmap as a little-endian strip TIFF: row conversion for the alpha modes, compression and the directory.
#include "TvkMemBitmap.h"

#include "TvkEXIFReader.h"
#include "TvkEXIFStreamIO.h"
#include "TvkExifWriteInfo.h"
#include "TvkImageWriteTags.h"
#include "TvkLZWCodec.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPackBits.h"
#include "TvkRowBands.h"
#include "TvkThreadPool.h"
#include "TvkTiffSamples.h"
#include "TvkTiffTags.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
using namespace tifftags;

constexpr std::int64_t kFileLimit = std::int64_t{1} << 32;
constexpr int kStripBytes = 200000;

[[noreturn]] void ThrowTooLarge()
{
    throw TvkException(TranslateText(wxString::FromUTF8("TIFF 文件超过 4GB 的最大尺寸")));
}

// How the bitmap's channels become the file's samples.
struct TiffSamples
{
    TiffSamples(const TvkPixelFormat& format, int alphaMode)
    {
        const bool hasAlpha = format.HasAlpha();
        const int mode = alphaMode >= vkamNone && alphaMode <= vkamSeparate ? alphaMode : vkamAssociated;
        this->alphaMode = mode;
        multiply = (mode == vkamNone && hasAlpha) || mode == vkamAssociated;
        channels = format.NumChannels();
        written = mode == vkamNone && hasAlpha ? channels - 1 : channels;
        type = format.DataType();
        sampleBytes = format.BytesPerSample();
        // Integer rows that multiply nothing are written as they are.
        copyRows = type != vkpf32BitFloat && (!multiply || !hasAlpha);
    }

    int alphaMode;
    bool multiply;
    int channels;
    int written;
    TvkPixelDataType type;
    int sampleBytes;
    bool copyRows;
};

// A sample the file may hold: floats below 0 (and NaN) become 0.
float WritableFloat(float value)
{
    return value > 0.0f ? value : 0.0f;
}

void ConvertRow(const std::uint8_t* source, std::uint8_t* target, int width, const TiffSamples& samples)
{
    const int sourcePixel = samples.channels * samples.sampleBytes;
    const int targetPixel = samples.written * samples.sampleBytes;
    if (samples.copyRows)
    {
        std::memcpy(target, source, static_cast<std::size_t>(width) * sourcePixel);
        return;
    }
    const bool hasAlpha = samples.channels % 2 == 0;
    const int writtenAlpha = samples.written % 2 == 0 ? samples.written - 1 : -1;
    for (int x = 0; x < width; ++x)
    {
        const std::uint8_t* in = source + std::size_t{1} * x * sourcePixel;
        std::uint8_t* out = target + std::size_t{1} * x * targetPixel;
        const float alpha =
            samples.multiply && hasAlpha ? NormalisedSample(in, samples.type, samples.channels - 1) : 1.0f;
        for (int c = 0; c < samples.written; ++c)
        {
            if (samples.multiply && c != writtenAlpha)
            {
                const float value = std::max(0.0f, NormalisedSample(in, samples.type, c)) * alpha;
                StoreNormalisedSample(out, samples.type, c, value);
            }
            else if (samples.type == vkpf32BitFloat)
                StoreNormalisedSample(out, samples.type, c, WritableFloat(NormalisedSample(in, samples.type, c)));
            else
                std::memcpy(out + c * samples.sampleBytes, in + c * samples.sampleBytes, samples.sampleBytes);
        }
    }
}

void AddShort(TvkEXIFIFD& directory, int tag, int value)
{
    directory.AddEntry(TvkEXIFEntry(&directory, tag, value, kExifShort));
}

void AddLong(TvkEXIFIFD& directory, int tag, std::uint32_t value)
{
    directory.AddEntry(TvkEXIFEntry(&directory, tag, static_cast<std::int32_t>(value), kExifLong));
}

void AddValues(TvkEXIFIFD& directory, int tag, int type, const std::vector<std::uint32_t>& values)
{
    TvkEXIFEntry entry(&directory, tag, type, static_cast<std::uint32_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        entry.SetInt(static_cast<std::uint32_t>(i), static_cast<std::int32_t>(values[i]));
    directory.AddEntry(std::move(entry));
}

// The entries that describe the image; the strip tables come after the strips are written.
void AddImageEntries(TvkEXIFIFD& main, const TvkMemBitmap& bitmap, const TiffSamples& samples, int compression,
                     bool predictor, int rowsPerStrip)
{
    const TvkMemBitmapData& record = bitmap.GetRecord();
    AddLong(main, kImageWidth, static_cast<std::uint32_t>(bitmap.GetWidth()));
    AddLong(main, kImageLength, static_cast<std::uint32_t>(bitmap.GetHeight()));
    AddValues(main, kBitsPerSample, kExifShort, std::vector<std::uint32_t>(samples.written, 8u * samples.sampleBytes));
    if (compression == 1)
        AddShort(main, kCompression, kPackBits);
    else if (compression == 2)
        AddShort(main, kCompression, kLZW);
    // Grey samples tagged RGB would not be a valid TIFF.
    AddShort(main, kPhotometric, samples.written <= 2 ? 1 : 2);
    AddShort(main, kSamplesPerPixel, samples.written);
    AddLong(main, kRowsPerStrip, static_cast<std::uint32_t>(rowsPerStrip));
    AddResolutionEntry(main, kXResolution, record.m_XResolution);
    AddResolutionEntry(main, kYResolution, record.m_YResolution);
    AddShort(main, kPlanarConfiguration, 1);
    AddShort(main, kResolutionUnit, 2);
    main.AddEntry(TvkEXIFEntry(&main, kSoftware, SoftwareText(bitmap)));
    if (predictor)
        AddShort(main, kPredictor, 2);
    if (samples.written % 2 == 0)
    {
        // A separate alpha is declared as extra data of no stated meaning (0), which readers take as no alpha.
        const int extraSamples[] = {0, 2, 1, 0}; // by alpha mode; mode 0 writes an odd count
        AddShort(main, kExtraSamples, extraSamples[samples.alphaMode]);
    }
    AddValues(main, kSampleFormat, kExifShort,
              std::vector<std::uint32_t>(samples.written, samples.type == vkpf32BitFloat ? 3u : 1u));
    if (record.m_ICCProfile.HasData())
    {
        TvkEXIFEntry profile(&main, kICCProfile, kExifUndefined, static_cast<std::uint32_t>(record.m_ICCProfile.GetSize()));
        profile.SetBytes(record.m_ICCProfile.GetData(), 0, record.m_ICCProfile.GetSize());
        main.AddEntry(std::move(profile));
    }
}

// Compresses the strips of one band, each into a buffer of its own; PackBits packs each row separately.
class TiffStripEncoder
{
public:
    explicit TiffStripEncoder(int compression) : m_Compression(compression) {}

    // The strip's bytes as the file holds them, valid until the next strip.
    const std::uint8_t* Encode(const std::uint8_t* strip, int length, int rowBytes, int& size)
    {
        size = length;
        if (m_Compression == 1)
        {
            m_PackBits.Encode(strip, length, rowBytes);
            return m_PackBits.GetData(size);
        }
        if (m_Compression == 2)
        {
            m_LZW.Encode(strip, length);
            return m_LZW.GetData(size);
        }
        return strip;
    }

private:
    int m_Compression;
    TvkPackBitsEncoder m_PackBits;
    TvkLZWEncoder m_LZW;
};

// Writes the compressed strips in file order and keeps their offsets and byte counts.
class TiffStripWriter
{
public:
    explicit TiffStripWriter(Tvk64BitStream& stream) : m_Stream(stream) {}

    void Write(const std::uint8_t* strip, std::int64_t size)
    {
        const std::int64_t position = m_Stream.Seek(0, 1);
        if (position + size > kFileLimit)
            ThrowTooLarge();
        m_Offsets.push_back(static_cast<std::uint32_t>(position));
        m_Counts.push_back(static_cast<std::uint32_t>(size));
        WriteBytes(m_Stream, strip, size);
    }

    const std::vector<std::uint32_t>& Offsets() const { return m_Offsets; }
    const std::vector<std::uint32_t>& Counts() const { return m_Counts; }

private:
    Tvk64BitStream& m_Stream;
    std::vector<std::uint32_t> m_Offsets;
    std::vector<std::uint32_t> m_Counts;
};
}

void TvkMemBitmap::SaveTIFF(Tvk64BitStream& stream, const TvkExifWriteInfo* exifInfo)
{
    if (IsEmpty())
        throw TvkException(TranslateText(wxString::FromUTF8("不能保存空的位图")));
    TvkProgressLevelScope level(m_Progress, GetHeight());
    TvkBitmapAccess access(*this, TvkBitmapAccess::Read);
    const TiffSamples samples(GetPixelFormat(), m_Data->m_AlphaMode);
    const int compression = m_Data->m_TiffCompression == 1 || m_Data->m_TiffCompression == 2
                                ? m_Data->m_TiffCompression
                                : 0;
    const bool predictor = compression == 2 && samples.type != vkpf32BitFloat;
    const int width = GetWidth();
    const int height = GetHeight();
    const std::int64_t rowBytes = std::int64_t{width} * samples.written * samples.sampleBytes;
    const int rowsPerStrip =
        std::clamp(kStripBytes / (samples.written * samples.sampleBytes) / width, 1, height);
    TvkEXIFReader tree;
    TvkEXIFIFD& main = *tree.GetIFD(kIfdMain, true);
    AddImageEntries(main, *this, samples, compression, predictor, rowsPerStrip);
    if (exifInfo)
        WriteExifTags(tree, *exifInfo);
    stream.Seek(8, 0);
    TiffStripWriter writer(stream);
    // The strips are converted and compressed in bands on the workers; the calling thread maps
    // the rows, writes the strips of a slab in file order before mapping the next, steps the
    // progress and so sees a cancel.
    const int strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    const int workers = ResolveThreadCount(m_Data->m_WriteThreadCount);
    std::vector<const std::uint8_t*> lines(static_cast<std::size_t>(height));
    std::vector<std::vector<std::uint8_t>> encoded(static_cast<std::size_t>(strips));
    int written = 0;
    const auto writeNext = [&](const std::uint8_t* strip, std::int64_t size) {
        for (int y = written * rowsPerStrip; y < std::min((written + 1) * rowsPerStrip, height); ++y)
            level.StepToItem(y);
        writer.Write(strip, size);
        ++written;
    };
    const auto writeUpTo = [&](int end) {
        while (written < end)
        {
            std::vector<std::uint8_t> strip = std::move(encoded[static_cast<std::size_t>(written)]);
            writeNext(strip.data(), static_cast<std::int64_t>(strip.size()));
        }
    };
    const auto prepare = [&](int first, int end) {
        writeUpTo(first);
        // Lets go of the slab before, and refuses a tiled bitmap as the row-by-row write did.
        KeepLineMapped(first * rowsPerStrip);
        for (int y = first * rowsPerStrip; y < std::min(end * rowsPerStrip, height); ++y)
            lines[static_cast<std::size_t>(y)] = GetLine(y);
    };
    const auto band = [&](int first, int end) {
        TiffStripEncoder encoder(compression);
        TvkByteBuffer scratch;
        std::vector<std::uint8_t> strip(static_cast<std::size_t>(rowsPerStrip * rowBytes));
        for (int s = first; s < end; ++s)
        {
            const int top = s * rowsPerStrip;
            const int rows = std::min(rowsPerStrip, height - top);
            for (int r = 0; r < rows; ++r)
            {
                std::uint8_t* row = strip.data() + r * rowBytes;
                ConvertRow(lines[static_cast<std::size_t>(top + r)], row, width, samples);
                if (predictor)
                    TiffPredictor(row, row, samples.written, samples.type, width, true, scratch);
            }
            int size = 0;
            const std::uint8_t* data =
                encoder.Encode(strip.data(), static_cast<int>(rows * rowBytes), static_cast<int>(rowBytes), size);
            // One worker is the calling thread, which writes each strip at once instead of keeping them all.
            if (workers == 1)
                writeNext(data, size);
            else
                encoded[static_cast<std::size_t>(s)].assign(data, data + size);
        }
    };
    const std::int64_t stepBytes = std::int64_t{rowsPerStrip} * width * GetPixelFormat().BytesPerPixel();
    // A band of a large image would map more than a worker's bytes, and a slab is never less than a band.
    const int fittingSteps = static_cast<int>(std::max<std::int64_t>(kRowBandWorkerBytes / stepBytes, 1));
    RunRowBands(strips, std::min(RowBandSteps(strips, workers), fittingSteps), stepBytes, workers, prepare, band);
    writeUpTo(strips);
    const std::int64_t directoryOffset = stream.Seek(0, 1);
    if (directoryOffset >= kFileLimit)
        ThrowTooLarge();
    AddValues(main, kStripOffsets, kExifLong, writer.Offsets());
    AddValues(main, kStripByteCounts, kExifLong, writer.Counts());
    tree.WriteTiffFile(stream, directoryOffset);
    if (stream.GetSize() > kFileLimit)
        ThrowTooLarge();
    access.Close();
}
