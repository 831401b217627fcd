// Reading a strip TIFF image into the bitmap: the checks of its directory and the strip loop.
#include "TvkMemBitmap.h"

#include "Tvk64BitInputStreamBuffer.h"
#include "ConvertLine.h"
#include "TvkEXIFReader.h"
#include "TvkEXIFStreamIO.h"
#include "TvkImageFileType.h"
#include "TvkLZWCodec.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPackBits.h"
#include "TvkTiffSamples.h"
#include "TvkTiffTags.h"
#include "TvkTranslation.h"
#include "TvkZLibDecoderStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace
{
using namespace tifftags;

// Loads one TIFF directory into the bitmap. The directory is first condensed into a checked
// TiffImage, and its strips are measured against the stream, before the bitmap or a line buffer is
// sized. TiffStripReader then seeks to each strip, decodes it line by line, puts the samples into
// native byte order, undoes the predictor and stores the result in the bitmap row that the
// orientation asks for. Chunky lines fill whole pixels at once, while planar ones fill the same
// rows again for each component. Failures surface as TvkException, which LoadTIFF prefixes with
// its own text.
[[noreturn]] void ThrowTiff(const char* text)
{
    throw TvkException(TranslateText(wxString::FromUTF8(text)));
}

[[noreturn]] void ThrowUnexpectedEnd()
{
    ThrowTiff("文件意外地结束");
}

// What the directory says about the image, checked.
struct TiffImage
{
    int width = 0;
    int height = 0;
    TvkPixelFormat format;
    int compression = kNoCompression;
    // True when each component has strips of its own, false when the samples of a pixel lie side
    // by side.
    bool planar = false;
    int predictor = 1;
    bool associatedAlpha = false;
    // Only 3 and 4 change how rows are stored; other values load as if they were 1.
    int orientation = 1;
    int rowsPerStrip = 0;
    int stripsPerComponent = 0;
    std::vector<std::int64_t> stripOffsets; // from the stream's start

    // A chunky image counts as one component with all samples in its line: RGB gives 1 component
    // of 3 samples, planar RGB 3 components of 1.
    int Components() const { return planar ? format.NumChannels() : 1; }
    int SamplesPerLine() const { return planar ? 1 : format.NumChannels(); }
    std::int64_t LineBytes() const
    {
        // Computed in 64 bits because the width is still unbounded when DescribeTiffImage checks
        // the result. 100 pixels of 16-bit RGB make 600 bytes chunky and 200 planar.
        return std::int64_t{width} * SamplesPerLine() * format.BytesPerSample();
    }
    int StripRows(int strip) const
    {
        // With height 100 and 32 rows per strip, strips 0 to 2 have 32 rows, strip 3 has 4, and
        // surplus strips clamp to 0.
        const std::int64_t first = std::int64_t{strip} * rowsPerStrip;
        return static_cast<int>(std::clamp<std::int64_t>(height - first, 0, rowsPerStrip));
    }
};

void CheckPredictor(int predictor, TvkPixelDataType type)
{
    // Predictor 2 takes differences of integer samples and 3 is the floating-point scheme, so each
    // fits only its own kind of data.
    const bool usable = predictor == 1 || (predictor == 2 && type != vkpf32BitFloat) ||
                        (predictor == 3 && type == vkpf32BitFloat);
    if (!usable)
        ThrowTiff("不被支持的预测器");
}

void CheckStripTags(const TvkEXIFIFD& directory, TiffImage& image)
{
    if (directory.FindEntry(kTileWidth))
        ThrowTiff("平铺的 TIFF 文件不被支持");
    const TvkEXIFEntry* offsets = directory.FindEntry(kStripOffsets);
    if (!offsets)
        ThrowTiff("缺少 StripOffsets 标志");
    const TvkEXIFEntry* counts = directory.FindEntry(kStripByteCounts);
    if (!counts)
        ThrowTiff("缺少 StripByteCounts 标志");
    if (offsets->GetCount() != counts->GetCount())
        ThrowTiff("StripOffsets 和 StripByteCounts 标志具有相同的数值");
    // Only integer values have a size, so only they back the count the tables are sized from.
    if (!IsEXIFIntegerType(offsets->GetType()) || !IsEXIFIntegerType(counts->GetType()))
        ThrowTiff("无效的文件格式");
    // Later switches rely on this list: the default in OpenStrip means uncompressed, and the one
    // in MostDecodedPerByte means Deflate.
    switch (image.compression)
    {
    case kNoCompression:
    case kLZW:
    case kDeflate:
    case kPackBits:
    case kOldDeflate:
        break;
    default:
        ThrowTiff("不被支持的压缩: 只支持 packbits、LZW 和 ZIP");
    }
    const std::uint32_t strips = offsets->GetCount();
    // A planar table lists all strips of component 0, then those of component 1, and so on, so it
    // must divide evenly: 12 strips for 3 channels are 4 each.
    if (image.planar && strips % image.format.NumChannels() != 0)
        ThrowTiff("不兼容的 TIFF 格式(stripsperchannel*numchannels != numstrips)");
    image.stripsPerComponent = static_cast<int>(strips / image.Components());
    const std::int64_t base = directory.GetBasePosition();
    image.stripOffsets.resize(strips);
    // Offsets are unsigned 32-bit values, but GetInt returns them signed. The cast keeps those
    // from 2 GB up positive: -2 becomes 4294967294.
    for (std::uint32_t i = 0; i < strips; ++i)
        image.stripOffsets[i] = base + static_cast<std::uint32_t>(offsets->GetInt(i));
}

TiffImage DescribeTiffImage(const TvkEXIFIFD& directory)
{
    TiffImage image;
    image.width = directory.GetIntRequired(kImageWidth);
    image.height = directory.GetIntRequired(kImageLength);
    image.planar = directory.GetIntDefault(kPlanarConfiguration, 1) == 2;
    // ExtraSamples 1 marks colours already multiplied by alpha; the default of 2 leaves them as
    // they are.
    image.associatedAlpha = directory.GetIntDefault(kExtraSamples, 2) == 1;
    image.orientation = directory.GetIntDefault(kOrientation, 1);
    // A count no SHORT holds (or none) would size the file line and channel map from hostile bytes.
    const std::int32_t samples = directory.GetIntDefault(kSamplesPerPixel, 1);
    if (samples < 1 || samples > 0xFFFF)
        ThrowTiff("无效的文件格式");
    image.format = GetTiffPixelFormat(directory);
    image.compression = directory.GetIntDefault(kCompression, kNoCompression);
    image.predictor = directory.GetIntDefault(kPredictor, 1);
    CheckStripTags(directory, image);
    CheckPredictor(image.predictor, image.format.DataType());
    // Palette, CMYK, YCbCr, Lab and WhiteIsZero samples would load as wrong pixels.
    const int photometric = directory.GetIntDefault(kPhotometric, 1);
    if (photometric != 1 && photometric != 2)
        throw TvkException(wxString::Format(TranslateText(wxString::FromUTF8("不被支持的光度解释: %d")), photometric));
    if (image.width <= 0 || image.height <= 0)
        ThrowTiff("无效的文件格式");
    // Compressed strips need no file bytes per line, so the bitmap's guard alone does not bound it.
    if (image.LineBytes() > INT32_MAX)
        ThrowTiff("位图尺寸太大");
    // The value 4294967295, the TIFF default for one strip holding everything, arrives as -1. Read
    // as unsigned it exceeds the height and is cut to it. The result lies in 1..height, so it can
    // be divided by.
    const auto rowsPerStrip = static_cast<std::uint32_t>(directory.GetIntDefault(kRowsPerStrip, image.height));
    image.rowsPerStrip = rowsPerStrip == 0 || rowsPerStrip >= static_cast<std::uint32_t>(image.height)
                             ? image.height
                             : static_cast<int>(rowsPerStrip);
    return image;
}

// The most bytes a decoder makes of one stream byte: 64 for PackBits (a run of 128 in 2 bytes),
// 1,032 for Deflate (a match of 258 in 2 bits), 4,096 for LZW (a 12-bit code names at most
// 3,839 bytes, 2,560 per byte, and a last code may lack its final byte).
std::int64_t MostDecodedPerByte(int compression)
{
    switch (compression)
    {
    case kNoCompression:
        return 1;
    case kPackBits:
        return 64;
    case kLZW:
        return 4096;
    default:
        return 1032;
    }
}

// Before the bitmap and the line buffers are sized: the strips cover the height and start inside
// the stream, and the stream from each strip on holds enough bytes to decode all its rows, so a
// small file cannot claim lines of gigabytes.
void CheckStripsInStream(const TiffImage& image, std::int64_t streamSize)
{
    // Rounds up: 100 rows at 32 per strip need 99 / 32 + 1 = 4 strips. An empty strip table fails
    // here too, since at least one is needed.
    const std::int64_t stripsNeeded = (std::int64_t{image.height} - 1) / image.rowsPerStrip + 1;
    if (image.stripsPerComponent < stripsNeeded)
        ThrowUnexpectedEnd();
    const std::int64_t expansion = MostDecodedPerByte(image.compression);
    for (std::size_t i = 0; i < image.stripOffsets.size(); ++i)
    {
        // The remainder is the strip's place within its component: with 4 strips each, entry 5 is
        // strip 1 of component 1.
        const int rows = image.StripRows(static_cast<int>(i % image.stripsPerComponent));
        // The division may give 0, yet a strip with rows needs at least one byte: 10 LZW rows of
        // 300 bytes give 3000 / 4096 = 0, raised to 1. A surplus strip needs none.
        const std::int64_t needed = rows == 0 ? 0 : std::max<std::int64_t>(rows * image.LineBytes() / expansion, 1);
        if (image.stripOffsets[i] + needed > streamSize)
            ThrowUnexpectedEnd();
    }
}

void ReadICCProfile(const TvkEXIFIFD& directory, Tvk64BitStream& stream, std::int64_t streamSize,
                    TvkICCProfile& profile)
{
    // Done first so that a profile from an earlier load does not stay with a file that has none.
    profile.Clear();
    const TvkEXIFEntry* entry = directory.FindEntry(kICCProfile);
    if (!entry || entry->GetValueSize() <= 0)
        return;
    const std::int64_t size = entry->GetValueSize();
    const std::int64_t position = entry->GetValuePosition();
    if (position < 0)
    {
        // A directory read with its values in memory (an EXIF thumbnail's) holds the bytes itself.
        profile.SetData(nullptr, static_cast<std::int32_t>(size));
        for (std::int32_t i = 0; i < profile.GetSize(); ++i)
            profile.GetData()[i] = static_cast<std::uint8_t>(entry->GetInt(static_cast<std::uint32_t>(i), kExifByte));
        return;
    }
    // Compares with what is left after the position, and keeps the size within the int that the
    // casts below need.
    if (size > streamSize - position || size > INT32_MAX)
        ThrowUnexpectedEnd();
    profile.SetData(nullptr, static_cast<std::int32_t>(size));
    stream.Seek(position, 0);
    if (stream.Read(profile.GetData(), static_cast<int>(size)) != size)
    {
        // A partly read profile must not stay behind in the bitmap when the load fails.
        profile.Clear();
        ThrowUnexpectedEnd();
    }
}

// The bitmap's format: the file's, or 8-bit with the 8-bit flag. More than three colour
// samples keep only the first three, so an alpha channel exists only where the file has one.
TvkPixelFormat TargetFormat(const TvkPixelFormat& file, bool to8Bit)
{
    // Five colours and alpha become 3 + 1 = 4 channels; five colours without alpha become 3.
    const int colours = std::min(file.NumChannels() - (file.HasAlpha() ? 1 : 0), 3);
    const int channels = file.NumChannels() <= 4 ? file.NumChannels() : colours + (file.HasAlpha() ? 1 : 0);
    // With the flag, grey files also get colour formats, and ChannelMap spreads the grey sample
    // over them.
    if (to8Bit)
        return file.HasAlpha() ? pf32bit : pf24bit;
    return TvkPixelFormat(channels, file.DataType());
}

// For each file channel, the bitmap channels that receive it.
std::vector<std::vector<int>> ChannelMap(const TvkPixelFormat& file, const TvkPixelFormat& target)
{
    const int fileChannels = file.NumChannels();
    const int fileColours = fileChannels - (file.HasAlpha() ? 1 : 0);
    const int targetColours = target.NumChannels() - (target.HasAlpha() ? 1 : 0);
    // An empty entry means the file channel is dropped. Six samples with alpha into four channels
    // map 0, 1 and 2 to themselves, 3 and 4 to nothing, and 5 to 3.
    std::vector<std::vector<int>> map(fileChannels);
    for (int c = 0; c < fileChannels; ++c)
    {
        if (file.HasAlpha() && c == fileChannels - 1)
        {
            if (target.HasAlpha())
                map[c].push_back(target.NumChannels() - 1);
            continue;
        }
        if (c < targetColours)
            map[c].push_back(c);
    }
    // Grey into a colour bitmap leaves target colours unfilled, so channel 0 feeds them as well:
    // its entry becomes 0, 1, 2.
    for (int c = fileColours; c < targetColours; ++c)
        map[0].push_back(c);
    return map;
}

// Turns the rows of one strip image's file lines into bitmap rows.
class TiffStripReader
{
public:
    // Members are initialised in the order of their declaration, and that order matters: the
    // decoders need m_Buffer, m_Map needs m_Target, and ConvertedLineBytes needs m_Image, m_Target
    // and m_Map. Predictor 3 is kept out of the swap because its bytes are stored by significance,
    // whatever the file's byte order. Orientation 3 is a half turn, so it both mirrors and
    // reverses the rows; 4 only reverses them.
    TiffStripReader(TvkMemBitmap& bitmap, const TiffImage& image, bool bigEndian, Tvk64BitStream& stream)
        : m_Bitmap(bitmap), m_Image(image), m_Stream(stream), m_Buffer(stream), m_PackBits(m_Buffer),
          m_LZW(m_Buffer), m_Zip(m_Buffer), m_Target(bitmap.GetPixelFormat()),
          m_Map(ChannelMap(image.format, m_Target)),
          m_Swap(bigEndian && image.predictor != 3), m_Mirror(image.orientation == 3),
          m_BottomUp(image.orientation == 3 || image.orientation == 4),
          m_Unassociate(image.format.HasAlpha() && image.associatedAlpha),
          m_Line(static_cast<std::size_t>(image.LineBytes())),
          m_Converted(ConvertedLineBytes())
    {
    }

    void ReadAll()
    {
        TvkProgressLevelScope components(m_Bitmap.m_Progress, m_Image.Components());
        for (int p = 0; p < m_Image.Components(); ++p)
        {
            components.StepToItem(p);
            // A planar component that no bitmap channel receives is skipped without decoding.
            // Chunky lines hold all the samples together and must be read regardless.
            if (!m_Image.planar || !m_Map[p].empty())
                ReadComponent(p);
        }
    }

private:
    // A planar line converts to one target sample per pixel; chunky pixels of more than four
    // samples are cut down to the mapped ones first. Never more than the file's sample count.
    std::size_t ConvertedLineBytes() const
    {
        const auto width = static_cast<std::size_t>(m_Image.width);
        if (m_Image.planar)
            return width * m_Target.BytesPerSample();
        // Such lines are converted straight from m_Line into the bitmap row, so the buffer stays
        // empty.
        if (m_Image.format.NumChannels() <= 4)
            return 0;
        const auto kept = std::count_if(m_Map.begin(), m_Map.end(), [](const auto& to) { return !to.empty(); });
        // For 100 pixels of 16-bit samples with 4 kept, this is 100 * 4 * 2 = 800 bytes.
        return width * static_cast<std::size_t>(kept) * m_Image.format.BytesPerSample();
    }

    void ReadComponent(int p)
    {
        TvkProgressLevelScope strips(m_Bitmap.m_Progress, m_Image.stripsPerComponent);
        for (int s = 0; s < m_Image.stripsPerComponent; ++s)
        {
            strips.StepToItem(s);
            const int rows = m_Image.StripRows(s);
            if (rows == 0)
                continue;
            // The decoder is reset only here, so the rows of a strip must be read in sequence from
            // this one source.
            Tvk64BitStream& source = OpenStrip(m_Image.stripOffsets[p * m_Image.stripsPerComponent + s]);
            TvkProgressLevelScope rowSteps(m_Bitmap.m_Progress, rows);
            for (int r = 0; r < rows; ++r)
            {
                rowSteps.StepToItem(r);
                ReadFileLine(source);
                // In a bitmap 100 rows high with 32 rows per strip, the first row of strip 1 is y
                // = 32, or row 67 when stored bottom up.
                const int y = s * m_Image.rowsPerStrip + r;
                const int row = m_BottomUp ? m_Image.height - 1 - y : y;
                m_Bitmap.KeepLineMapped(row);
                std::uint8_t* line = m_Bitmap.GetLine(row);
                m_Image.planar ? StoreComponent(p, line) : StorePixels(line);
            }
        }
    }

    Tvk64BitStream& OpenStrip(std::int64_t offset)
    {
        m_Stream.Seek(offset, 0);
        // The buffer may still hold bytes read ahead from the previous strip, so it is
        // resynchronised after the seek and before a decoder draws on it.
        m_Buffer.Resync();
        Tvk64BitFilterStream* decoder = nullptr;
        switch (m_Image.compression)
        {
        case kPackBits:
            decoder = &m_PackBits;
            break;
        case kLZW:
            decoder = &m_LZW;
            break;
        case kDeflate:
        case kOldDeflate:
            decoder = &m_Zip;
            break;
        default:
            // Uncompressed lines are read whole from the stream itself, without the buffer.
            return m_Stream;
        }
        // Each strip is compressed on its own, so no decoder state may carry over from the one
        // before.
        decoder->Reset();
        return *decoder;
    }

    void ReadFileLine(Tvk64BitStream& source)
    {
        // The cast loses nothing, because DescribeTiffImage refuses lines longer than INT32_MAX.
        const int bytes = static_cast<int>(m_Line.size());
        if (source.Read(m_Line.data(), bytes) != bytes)
            ThrowUnexpectedEnd();
        const TvkPixelDataType type = m_Image.format.DataType();
        // Must come before the predictor, which adds up whole samples and would carry between the
        // wrong bytes of swapped ones.
        if (m_Swap)
            SwapSampleBytes(m_Line.data(), m_Line.data(), m_Image.width, type, m_Image.SamplesPerLine());
        // The false asks for decoding, where the TIFF writer passes true. A planar line has one
        // sample per pixel, so each difference refers to the neighbouring pixel of the same
        // component.
        if (m_Image.predictor != 1)
            TiffPredictor(m_Line.data(), m_Line.data(), m_Image.SamplesPerLine(), type, m_Image.width, false,
                          m_Scratch);
    }

    // Chunky: more than four samples are first cut down to the mapped colours and alpha.
    void StorePixels(std::uint8_t* row)
    {
        const std::uint8_t* pixels = m_Line.data();
        TvkPixelFormat format = m_Image.format;
        if (format.NumChannels() > 4)
        {
            format = SelectMappedSamples();
            pixels = m_Converted.data();
        }
        // Colours stored times alpha are divided in this call, as both are in the same line;
        // planar images need DivideByAlpha for it.
        ConvertLine(pixels, row, format, m_Target, m_Image.width, false, m_Unassociate, m_Scratch);
        if (m_Mirror)
            MirrorRow(row);
    }

    TvkPixelFormat SelectMappedSamples()
    {
        const int size = m_Image.format.BytesPerSample();
        const int fileChannels = m_Image.format.NumChannels();
        std::vector<int> kept;
        // Collected in ascending order, which keeps the alpha sample last, where the returned
        // format expects it.
        for (int c = 0; c < fileChannels; ++c)
            if (!m_Map[c].empty())
                kept.push_back(c);
        for (int x = 0; x < m_Image.width; ++x)
            for (std::size_t k = 0; k < kept.size(); ++k)
                std::memcpy(&m_Converted[(x * kept.size() + k) * size],
                            &m_Line[(std::size_t{1} * x * fileChannels + kept[k]) * size], size);
        return TvkPixelFormat(static_cast<int>(kept.size()), m_Image.format.DataType());
    }

    void MirrorRow(std::uint8_t* row) const
    {
        const int size = m_Target.BytesPerPixel();
        // Swaps whole pixels from both ends inwards; at width 5 these are 0 with 4 and 1 with 3,
        // and the middle one stays.
        for (int left = 0, right = m_Image.width - 1; left < right; ++left, --right)
            std::swap_ranges(row + left * size, row + (left + 1) * size, row + right * size);
    }

    // Planar samples go directly to their mirrored place. Mirroring the row after each component,
    // as StorePixels does, would turn the earlier components back again.
    int TargetX(int x) const { return m_Mirror ? m_Image.width - 1 - x : x; }

    // Planar: one sample per pixel goes to every bitmap channel of component p.
    void StoreComponent(int p, std::uint8_t* row)
    {
        const TvkPixelDataType fileType = m_Image.format.DataType();
        const TvkPixelDataType targetType = m_Target.DataType();
        // Converts only the sample type here, so that the loop below can copy finished samples
        // into one or several channels.
        ConvertLine(m_Line.data(), m_Converted.data(), TvkPixelFormat(1, fileType), TvkPixelFormat(1, targetType),
                    m_Image.width, false, false, m_Scratch);
        const int sample = m_Target.BytesPerSample();
        const int pixel = m_Target.BytesPerPixel();
        for (int x = 0; x < m_Image.width; ++x)
            for (int channel : m_Map[p])
                std::memcpy(row + TargetX(x) * pixel + channel * sample, &m_Converted[x * sample], sample);
        // Alpha is the last component and ReadAll takes them in order, so by now the row holds its
        // colours from the earlier passes.
        if (m_Unassociate && p == m_Image.format.NumChannels() - 1)
            DivideByAlpha(row);
    }

    // The colours were stored times alpha; the components before the alpha one are complete.
    void DivideByAlpha(std::uint8_t* row)
    {
        const TvkPixelDataType fileType = m_Image.format.DataType();
        const TvkPixelDataType targetType = m_Target.DataType();
        const int colours = m_Target.NumChannels() - (m_Target.HasAlpha() ? 1 : 0);
        for (int x = 0; x < m_Image.width; ++x)
        {
            // Taken from the file line, which ConvertLine left intact, so alpha keeps the file's
            // precision even in an 8-bit bitmap. The line is in file order, hence x here and
            // TargetX for the bitmap.
            const float alpha = NormalisedSample(m_Line.data(), fileType, x);
            // The negated test also catches NaN. Zero alpha cannot be divided by, and alpha 1
            // would change nothing.
            if (!(alpha > 0.0f) || alpha == 1.0f)
                continue;
            std::uint8_t* pixel = row + TargetX(x) * m_Target.BytesPerPixel();
            // A colour stored as 0.2 at alpha 0.5 comes back as 0.4.
            for (int c = 0; c < colours; ++c)
                StoreNormalisedSample(pixel, targetType, c, NormalisedSample(pixel, targetType, c) * (1.0f / alpha));
        }
    }

    TvkMemBitmap& m_Bitmap;
    // A reference, so the TiffImage must outlive the reader; ReadTIFFImage keeps it as a local for
    // the whole read.
    const TiffImage& m_Image;
    Tvk64BitStream& m_Stream;
    Tvk64BitInputStreamBuffer m_Buffer;
    TvkPackBitsDecoderStream m_PackBits;
    TvkLZWDecoderStream m_LZW;
    TvkZLibDecoderStream m_Zip;
    TvkPixelFormat m_Target;
    std::vector<std::vector<int>> m_Map;
    bool m_Swap;
    bool m_Mirror;
    bool m_BottomUp;
    bool m_Unassociate;
    // One decoded file line, overwritten by the next; for a planar image it holds the samples of a
    // single component.
    std::vector<std::uint8_t> m_Line;
    std::vector<std::uint8_t> m_Converted;
    TvkByteBuffer m_Scratch;
};
}

void TvkMemBitmap::LoadTIFF(Tvk64BitStream& stream, bool to8Bit)
{
    try
    {
        TvkEXIFReader reader;
        reader.SetStream(&stream);
        reader.ParseTiff();
        // The false asks for an existing directory only, so a file without one yields null.
        TvkEXIFIFD* main = reader.GetIFD(kIfdMain, false);
        if (!main)
            throw TvkException(TranslateText("Main IFD is missing"));
        ReadTIFFImage(*main, to8Bit);
    }
    catch (const TvkAbort&)
    {
        // A cancel passes on unchanged, so callers can tell it from a failed load.
        throw;
    }
    catch (const TvkException& e)
    {
        throw TvkException(TranslateText("Error loading TIFF file: ") + e.GetMessage());
    }
    catch (const std::bad_alloc&)
    {
        throw TvkException(TranslateText("Error loading TIFF file: ") + TranslateText(wxString::FromUTF8("内存溢出")));
    }
}

void TvkMemBitmap::ReadTIFFImage(TvkEXIFIFD& directory, bool to8Bit)
{
    const TiffImage image = DescribeTiffImage(directory);
    // The strips are read from the stream the directory was parsed from, so the reader and its
    // stream must still be alive.
    Tvk64BitStream& stream = *directory.GetReader()->GetStream();
    const std::int64_t streamSize = stream.GetSize();
    CheckStripsInStream(image, streamSize);
    ReadICCProfile(directory, stream, streamSize, m_Data->m_ICCProfile);
    // The bitmap keeps pixels per inch, so a value per centimetre is scaled: 100 becomes 254.
    const double unitScale = directory.GetIntDefault(kResolutionUnit, 2) == 2 ? 1.0 : 2.54;
    const double xResolution = directory.GetDoubleDefault(kXResolution, 72.0) * unitScale;
    const double yResolution = directory.GetDoubleDefault(kYResolution, 72.0) * unitScale;
    SetSizeAndFormat(image.width, image.height, TargetFormat(image.format, to8Bit), false);
    m_Data->m_XResolution = xResolution;
    m_Data->m_YResolution = yResolution;
    TvkProgressLevelScope level(m_Progress, 1);
    TvkBitmapAccess access(*this, TvkBitmapAccess::Write);
    TiffStripReader(*this, image, directory.IsBigEndian(), stream).ReadAll();
    access.Close();
}
