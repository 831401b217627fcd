// Photoshop documents: the layer and mask section with its layer records and the layers' channel data.
#include "Tvk64BitStream.h"
#include "TvkBigEndianOutput.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPSDChannels.h"
#include "TvkPSDFields.h"
#include "TvkPSDWriter.h"

namespace
{
// Writes the layer section of a Photoshop document: first a record for each layer, then the
// layers' channel data in the same order. Section and channel lengths are known only once their
// data is out, so they start as zero placeholders that are filled in by seeking back, which needs
// a seekable stream. ChannelIds sets the channel order for both passes and so keeps records and
// data in step. Writing the channels empties the layers' bitmaps, so the same layers cannot be
// written twice.
const int kTransparencyId = -1;
const int kUserMaskId = -2;

bool HasAlpha(const TvkPSDLayer& layer)
{
    return layer.bitmap->GetPixelFormat().HasAlpha();
}

// Transparency first when the bitmap has alpha, then red, green and blue, then the user mask.
std::vector<int> ChannelIds(const TvkPSDLayer& layer)
{
    std::vector<int> ids;
    if (HasAlpha(layer))
        ids.push_back(kTransparencyId);
    // Grey bitmaps list three colours too; PSDColourChannel later points them all at channel 0.
    // With alpha and a mask the list is -1, 0, 1, 2, -2.
    ids.insert(ids.end(), {0, 1, 2});
    if (layer.maskMode != 0)
        ids.push_back(kUserMaskId);
    return ids;
}

// Seeks back to a length field written as a placeholder, lets write fill it and returns to the end.
template <class Write>
void FillIn(Tvk64BitStream& stream, std::int64_t field, Write write)
{
    // The end is taken before seeking away and passed to write, which can measure a length from
    // it. The last seek lets later output append instead of overwriting.
    const std::int64_t end = stream.Seek(0, 1);
    stream.Seek(field, 0);
    write(end);
    stream.Seek(end, 0);
}
}

void TvkPSDWriter::WriteLayerAndMaskInfo(Tvk64BitStream& stream)
{
    const std::int64_t field = stream.Seek(0, 1);
    WriteLength(stream, 0);
    // Taken after the length field, so the length does not count the field itself.
    const std::int64_t start = stream.Seek(0, 1);
    if (m_Depth == 0)
    {
        WriteLayerInfo(stream);
        WriteBigEndian32(stream, 0); // global layer mask
    }
    else
    {
        // Deeper layers live in the "Lr16" block after an empty layer info.
        WriteLength(stream, 0);
        WriteBigEndian32(stream, 0); // global layer mask
        WriteAllBytes(stream, "8BIMLr16", 8);
        // The length that WriteLayerInfo writes first also serves as the length of this block.
        WriteLayerInfo(stream);
        WriteFill(stream, 0, 2);
    }
    FillIn(stream, field, [&](std::int64_t end) { WriteLength(stream, end - start); });
}

void TvkPSDWriter::WriteLayerInfo(Tvk64BitStream& stream)
{
    const std::int64_t field = stream.Seek(0, 1);
    WriteLength(stream, 0);
    const std::int64_t start = stream.Seek(0, 1);
    WriteLayers(stream);
    // Pads to an even size before the length is measured, so the padding is counted: 5 bytes
    // become 6.
    WriteFill(stream, 0, (stream.Seek(0, 1) - start) % 2);
    FillIn(stream, field, [&](std::int64_t end) { WriteLength(stream, end - start); });
}

void TvkPSDWriter::WriteLayers(Tvk64BitStream& stream)
{
    const int count = GetLayerCount();
    WriteBigEndian16(stream, static_cast<std::uint16_t>(count));
    // lengthFields[i][c] is the stream position of the placeholder for channel c of layer i, and
    // lengths[i][c] is the value that goes there.
    std::vector<std::vector<std::int64_t>> lengthFields(m_Layers.size());
    // All records must be written before the channel loop, which sets each bitmap's width to 0:
    // the rectangles are computed from the bitmap's size.
    for (int i = 0; i < count; ++i)
        WriteLayerRecord(stream, m_Layers[i], lengthFields[i]);
    std::vector<std::vector<std::int64_t>> lengths(m_Layers.size());
    TvkProgressLevelScope level(m_Progress, count);
    for (int i = 0; i < count; ++i)
    {
        level.StepToItem(i);
        TvkPSDLayer& layer = m_Layers[i];
        const std::vector<int> ids = ChannelIds(layer);
        TvkProgressLevelScope channelLevel(m_Progress, static_cast<int>(ids.size()));
        for (std::size_t c = 0; c < ids.size(); ++c)
        {
            channelLevel.StepToItem(static_cast<int>(c));
            lengths[i].push_back(WriteLayerChannel(stream, layer, ids[c]));
        }
        // The swap store gives the layer's memory back before the next layer is read.
        layer.bitmap->SetWidth(0);
    }
    // The field 0 is only a dummy target, as the body seeks to each placeholder itself; FillIn is
    // used here for its return to the end.
    FillIn(stream, 0, [&](std::int64_t) {
        for (std::size_t i = 0; i < lengths.size(); ++i)
            for (std::size_t c = 0; c < lengths[i].size(); ++c)
            {
                stream.Seek(lengthFields[i][c], 0);
                WriteLength(stream, lengths[i][c]);
            }
    });
}

void TvkPSDWriter::WriteLayerRecord(Tvk64BitStream& stream, const TvkPSDLayer& layer,
                                    std::vector<std::int64_t>& lengthFields)
{
    // Bottom and right lie one past the last pixel: top 10 and height 20 give bottom 30.
    const std::int32_t bottom = layer.top + layer.bitmap->GetHeight();
    const std::int32_t right = layer.left + layer.bitmap->GetWidth();
    const auto writeRectangle = [&] {
        for (const std::int32_t side : {layer.top, layer.left, bottom, right})
            WriteBigEndian32(stream, static_cast<std::uint32_t>(side));
    };
    writeRectangle();
    const std::vector<int> ids = ChannelIds(layer);
    WriteBigEndian16(stream, static_cast<std::uint16_t>(ids.size()));
    for (const int id : ids)
    {
        // Negative ids are stored in two's complement: -1 as 0xFFFF, -2 as 0xFFFE.
        WriteBigEndian16(stream, static_cast<std::uint16_t>(id));
        lengthFields.push_back(stream.Seek(0, 1));
        WriteLength(stream, 0);
    }
    WriteAllBytes(stream, "8BIMnorm", 8);
    const std::uint8_t opacityClippingFlagsFiller[4] = {255, 0, 0, 0};
    WriteAllBytes(stream, opacityClippingFlagsFiller, 4);
    const std::string name = PSDCountedString(layer.name, 4);
    const bool masked = layer.maskMode != 0;
    // Must equal the bytes written below: mask data, blending ranges and name. With an 8-byte name
    // that is 4 + 4 + 8 = 16, or 36 with a mask.
    WriteBigEndian32(stream, static_cast<std::uint32_t>((masked ? 4 + 20 : 4) + 4 + name.size()));
    if (masked)
    {
        // The 20 bytes are four 32-bit sides and 4 zero bytes.
        WriteBigEndian32(stream, 20);
        writeRectangle();
        WriteFill(stream, 0, 4); // default colour, flags, padding
    }
    else
        WriteBigEndian32(stream, 0);
    WriteBigEndian32(stream, 0); // blending ranges
    WriteAllBytes(stream, name.data(), static_cast<std::int64_t>(name.size()));
}

std::int64_t TvkPSDWriter::WriteLayerChannel(Tvk64BitStream& stream, const TvkPSDLayer& layer, int channelId)
{
    TvkMemBitmap& bitmap = *layer.bitmap;
    const int alpha = bitmap.GetPixelFormat().NumChannels() - 1;
    std::int64_t total = WriteChannelBlock(stream, 1, bitmap.GetHeight(), bitmap.GetWidth(),
                                           [&](int, std::int32_t* rowCounts) {
        // A null rowCounts means that this block is written raw.
        const bool packBits = rowCounts != nullptr;
        const auto bitmapChannel = [&](int channel) {
            PSDWriteBitmapChannel(stream, bitmap, channel, packBits, rowCounts, m_Depth, m_Progress);
        };
        // The user mask copies the bitmap's alpha in mode 1. Without alpha it is constant 1.0, and
        // in mode 2 constant 0.0.
        if (channelId >= 0)
            bitmapChannel(PSDColourChannel(bitmap, channelId));
        else if (channelId == kTransparencyId || (layer.maskMode == 1 && HasAlpha(layer)))
            bitmapChannel(alpha);
        else
            PSDWriteConstantChannel(stream, bitmap.GetWidth(), bitmap.GetHeight(), layer.maskMode == 2 ? 0.0 : 1.0,
                                    packBits, rowCounts, m_Depth);
    });
    // The padding byte is added to the returned length, so the record's length leads exactly to
    // the next channel.
    if (total % 2 != 0)
    {
        WriteByte(stream, 0);
        ++total;
    }
    return total;
}
