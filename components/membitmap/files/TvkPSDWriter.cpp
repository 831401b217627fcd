// Photoshop documents, classic PSD and large PSB: the file as a whole, its header, resources and composite image.
#include "TvkPSDWriter.h"

#include "Tvk64BitStream.h"
#include "TvkBigEndianOutput.h"
#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPSDChannels.h"
#include "TvkPSDFields.h"
#include "TvkPackBits.h"
#include "TvkReplacingFile.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
// Writes an RGB Photoshop document front to back: header, colour mode data, image resources, layer
// section and composite image. Save checks the settings and passes WriteFile a stream through
// WriteReplacingFile; WriteFile calls the section writers in the order the format fixes. The
// resource length and the packed row counts are not known in advance, so they go out as zeros and
// are filled in by seeking back, which needs a seekable stream. Several sections read the size,
// depth and compression members independently, so these must not change during a save.
const std::int32_t kMaxPSDSide = 30000;
const std::int32_t kMaxPSBSide = 300000;

// The colour mode data of 32-bit files: HDR toning "hdrt" version 3 named "Default".
const std::uint8_t kHdrToningBlock[78] = {
    0x00, 0x00, 0x00, 0x4A, 0x68, 0x64, 0x72, 0x74, 0x00, 0x00, 0x00, 0x03, 0x3F, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x08, 0x00, 0x44, 0x00, 0x65, 0x00, 0x66, 0x00, 0x61,
    0x00, 0x75, 0x00, 0x6C, 0x00, 0x74, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xFF, 0x00, 0xFF, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x41, 0x80,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00};

[[noreturn]] void Fail(const char* text)
{
    throw TvkException(TranslateText(wxString::FromUTF8(text)));
}

// Writes 12 bytes. The caller must follow them with exactly size bytes of data, plus a padding
// byte that size does not count when it is odd.
void WriteResourceHeader(Tvk64BitStream& stream, std::uint16_t id, std::uint32_t size)
{
    WriteAllBytes(stream, "8BIM", 4);
    WriteBigEndian16(stream, id);
    WriteBigEndian16(stream, 0); // empty name, padded to an even length
    WriteBigEndian32(stream, size);
}
}

TvkPSDWriter::TvkPSDWriter(std::int32_t width, std::int32_t height, std::uint32_t largeDocument)
    : m_Width(width), m_Height(height), m_LargeDocument(largeDocument)
{
}

TvkPSDWriter::~TvkPSDWriter()
{
    m_ICCProfile.Clear();
}

void TvkPSDWriter::AddLayer(TvkMemBitmap* bitmap, std::uint32_t maskMode, const wxString& name, std::int32_t left,
                            std::int32_t top)
{
    m_Layers.push_back(TvkPSDLayer{bitmap, maskMode, name, left, top});
}

TvkPSDLayer& TvkPSDWriter::GetLayer(int index)
{
    TVK_ASSERT(index >= 0 && index < GetLayerCount());
    // The reference points into the vector, so a later AddLayer may invalidate it.
    return m_Layers[static_cast<std::size_t>(index)];
}

void TvkPSDWriter::Save(const wxString& fileName, bool release)
{
    // Checked here so that a refused document never gets as far as file replacement; WriteFile
    // checks again because it can be called directly with any stream.
    CheckBeforeWriting();
    WriteReplacingFile(fileName, [&](Tvk64BitStream& stream) { WriteFile(stream, release); });
}

void TvkPSDWriter::CheckBeforeWriting() const
{
    if (m_Depth == 2 && !m_Flat)
        Fail("分层的 32 bit 文件不被支持!");
    if (m_Depth > 2)
        Fail("像素格式不被支持!");
    if (m_Flat)
    {
        // The header and the composite both take their bitmap from m_Layers.front(), which needs
        // this one layer to exist.
        if (m_Layers.size() != 1)
            Fail("平面文件将包含正确的一个图层");
        const TvkPSDLayer& layer = m_Layers.front();
        // A composite has no position or size of its own: its rows are laid out by the header's
        // width and height, so the bitmap must cover the canvas exactly.
        if (layer.left != 0 || layer.top != 0 || layer.bitmap->GetWidth() != m_Width ||
            layer.bitmap->GetHeight() != m_Height)
            Fail("图层尺寸将等于图像尺寸");
    }
    if (IsLarge() && (m_Width > kMaxPSBSide || m_Height > kMaxPSBSide))
        Fail("Photoshop PSB 文件不能更宽或更高于 300000 像素!");
    if (!IsLarge() && (m_Width > kMaxPSDSide || m_Height > kMaxPSDSide))
        Fail("Photoshop PSD 文件不能更宽或更高于 30000 像素!");
}

void TvkPSDWriter::WriteFile(Tvk64BitStream& stream, bool release)
{
    CheckBeforeWriting();
    TvkProgressLevelScope level(m_Progress, 1);
    WriteHeader(stream);
    WriteColourModeData(stream);
    WriteImageResources(stream);
    if (m_Flat)
    {
        // A zero length stands for an empty layer section; the field is 8 bytes in PSB and 4 in
        // PSD.
        WriteLength(stream, 0);
        level.StepTo(100);
        WriteMergedImage(stream);
        // Setting the width to 0 empties the bitmap, so it has to wait until the composite has
        // been written. Layered files do not consult release here.
        if (release)
            m_Layers.front().bitmap->SetWidth(0);
    }
    else
    {
        level.StepTo(90);
        WriteLayerAndMaskInfo(stream);
        level.StepTo(100);
        WriteBlankMergedImage(stream, 3);
    }
    // The individual length fields can each fit while the whole file does not, so the final stream
    // position is checked as well.
    if (!IsLarge())
        PSDCheck4GB(stream.Seek(0, 1));
}

void TvkPSDWriter::WriteHeader(Tvk64BitStream& stream)
{
    // Layered files keep this 3, matching the three channels passed to WriteBlankMergedImage.
    int channels = 3;
    if (m_Flat)
    {
        const TvkPixelFormat& format = m_Layers.front().bitmap->GetPixelFormat();
        const int colour = format.NumChannels() - (format.HasAlpha() ? 1 : 0);
        // Grey is stored as three RGB channels: a grey bitmap with alpha has 2 channels, 1 of them
        // colour, and gives max(3, 1) + 1 = 4.
        channels = std::max(3, colour) + (format.HasAlpha() ? 1 : 0);
    }
    WriteAllBytes(stream, "8BPS", 4);
    WriteBigEndian16(stream, IsLarge() ? 2 : 1);
    WriteFill(stream, 0, 6);
    WriteBigEndian16(stream, static_cast<std::uint16_t>(channels));
    WriteBigEndian32(stream, static_cast<std::uint32_t>(m_Height));
    WriteBigEndian32(stream, static_cast<std::uint32_t>(m_Width));
    WriteBigEndian16(stream, static_cast<std::uint16_t>(8 * PSDBytesPerSample(m_Depth)));
    WriteBigEndian16(stream, 3); // RGB
}

void TvkPSDWriter::WriteColourModeData(Tvk64BitStream& stream)
{
    if (m_Depth == 2)
        WriteAllBytes(stream, kHdrToningBlock, sizeof kHdrToningBlock);
    else
        WriteBigEndian32(stream, 0);
}

void TvkPSDWriter::WriteImageResources(Tvk64BitStream& stream)
{
    // The section length is patched at the end. Without a profile it is 28: a 12-byte resource
    // header and 16 bytes of resolution data.
    const std::int64_t lengthField = stream.Seek(0, 1);
    WriteBigEndian32(stream, 0);
    if (m_ICCProfile.HasData())
    {
        const std::int32_t size = m_ICCProfile.GetSize();
        WriteResourceHeader(stream, 0x040F, static_cast<std::uint32_t>(size));
        WriteAllBytes(stream, m_ICCProfile.GetData(), size);
        // Resource data is padded to an even size, else every later resource is misread.
        WriteFill(stream, 0, size % 2);
    }
    WriteResourceHeader(stream, 0x03ED, 16);
    // The field is 16.16 fixed point, so 72 dpi is stored as 0x00480000.
    const std::int32_t resolution = FixedFromDouble(m_Resolution);
    for (int axis = 0; axis < 2; ++axis)
    {
        WriteBigEndian32(stream, static_cast<std::uint32_t>(resolution));
        WriteBigEndian16(stream, 1); // pixels per inch
        WriteBigEndian16(stream, 1); // shown in inches
    }
    const std::int64_t end = stream.Seek(0, 1);
    stream.Seek(lengthField, 0);
    WriteBigEndian32(stream, static_cast<std::uint32_t>(end - lengthField - 4));
    // Back to the end, or the next section would overwrite the resources.
    stream.Seek(end, 0);
}

void TvkPSDWriter::WriteLength(Tvk64BitStream& stream, std::int64_t value)
{
    if (IsLarge())
        WriteBigEndian64(stream, static_cast<std::uint64_t>(value));
    else
    {
        // The check has to precede the cast, which would silently turn 4294967300 into 4.
        PSDCheck4GB(value);
        WriteBigEndian32(stream, static_cast<std::uint32_t>(value));
    }
}

void TvkPSDWriter::WriteRowCounts(Tvk64BitStream& stream, const std::vector<std::int32_t>& counts)
{
    const int size = RowCountSize();
    std::vector<std::uint8_t> bytes(counts.size() * static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < counts.size(); ++i)
        StoreBigEndian(bytes.data() + i * static_cast<std::size_t>(size), static_cast<std::uint32_t>(counts[i]), size);
    WriteAllBytes(stream, bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

bool TvkPSDWriter::PacksRows(int width) const
{
    // The decision uses the worst case because the compression code is written before any row is
    // packed. In a PSD, a 16-bit row of 30000 samples has 60000 bytes and a bound of 60473, so it
    // is packed; a 32-bit row of 16384 samples already has 65536 bytes and stays raw.
    return IsPackBits() && (IsLarge() || PackBitsBound(width * PSDBytesPerSample(m_Depth)) <= 0xFFFF);
}

std::int64_t TvkPSDWriter::WriteChannelBlock(Tvk64BitStream& stream, int channels, int rows, int width,
                                             const std::function<void(int, std::int32_t*)>& writeChannel)
{
    const bool packBits = PacksRows(width);
    const std::int64_t start = stream.Seek(0, 1);
    WriteBigEndian16(stream, packBits ? 1 : 0);
    const std::int64_t countsAt = stream.Seek(0, 1);
    std::vector<std::int32_t> counts;
    if (packBits)
    {
        // Zeros reserve the table's exact space. Three channels of 100 rows take 600 bytes in a
        // PSD, and channel 1 fills entries 100 to 199.
        counts.assign(static_cast<std::size_t>(channels) * static_cast<std::size_t>(rows), 0);
        WriteRowCounts(stream, counts);
    }
    for (int i = 0; i < channels; ++i)
        writeChannel(i, packBits ? counts.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(rows)
                                 : nullptr);
    const std::int64_t end = stream.Seek(0, 1);
    if (packBits)
    {
        stream.Seek(countsAt, 0);
        WriteRowCounts(stream, counts);
        stream.Seek(end, 0);
    }
    // The result includes the 2-byte compression code and the row count table, not just the
    // samples.
    return end - start;
}

void TvkPSDWriter::WriteMergedImage(Tvk64BitStream& stream)
{
    TvkMemBitmap& bitmap = *m_Layers.front().bitmap;
    const TvkPixelFormat format = bitmap.GetPixelFormat();
    const int channels = format.HasAlpha() ? 4 : 3;
    TvkProgressLevelScope level(m_Progress, channels);
    // All channels share one compression code and one count table, so they are written as whole
    // planes in a single block.
    WriteChannelBlock(stream, channels, m_Height, m_Width, [&](int i, std::int32_t* rowCounts) {
        level.StepToItem(i);
        // Alpha is the bitmap's last channel, while PSDColourChannel chooses the source for each
        // of the three colours.
        const int channel = i < 3 ? PSDColourChannel(bitmap, i) : format.NumChannels() - 1;
        PSDWriteBitmapChannel(stream, bitmap, channel, rowCounts != nullptr, rowCounts, m_Depth, m_Progress);
    });
}

void TvkPSDWriter::WriteBlankMergedImage(Tvk64BitStream& stream, int channels)
{
    TvkProgressLevelScope level(m_Progress, channels);
    WriteChannelBlock(stream, channels, m_Height, m_Width, [&](int i, std::int32_t* rowCounts) {
        level.StepToItem(i);
        PSDWriteConstantChannel(stream, m_Width, m_Height, 0.0, rowCounts != nullptr, rowCounts, m_Depth);
    });
}
