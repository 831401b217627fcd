// The JPEG markers of a parsed file: any marker, start of scan with its compressed data, and the EXIF APP1 segment.
#include "TvkEXIFMarker.h"

#include "Tvk64BitStream.h"
#include "TvkEXIFReader.h"
#include "TvkEXIFStreamIO.h"

#include <set>

namespace
{
// Reads JPEG segments from a source stream into marker objects and writes them back, treating the
// EXIF segment as a TIFF header with a chain of directories. ReadPart and WritePart work as a
// pair: a part is either bytes in memory with position -1, or a position and size in the reader's
// stream, which must then stay readable until the marker is written. Scan data carries no length,
// so it is measured by searching for the end-of-image marker, at once when loading and otherwise
// on the first write.
constexpr int kScanBlock = 10000;
constexpr int kBigTiffVersion = 43;

wxString Indent(int indent)
{
    return wxString(' ', indent);
}

// The length field is big-endian whatever the TIFF byte order, and it counts its own two bytes: a
// payload of 10 is written as 12. The payload may therefore have at most 65533 bytes.
void WriteMarkerHeader(Tvk64BitStream& stream, int id, std::int64_t payloadSize)
{
    const std::uint8_t header[2] = {0xFF, static_cast<std::uint8_t>(id)};
    WriteBytes(stream, header, 2);
    WriteUInt16(stream, static_cast<std::uint32_t>(payloadSize + 2), true);
}

// Bytes of a marker's part: in memory when loaded, else a range of the source stream.
void ReadPart(TvkEXIFReader& reader, Tvk64BitStream& stream, std::int64_t size, std::vector<std::uint8_t>& bytes,
              std::int64_t& position)
{
    const std::int64_t start = stream.Seek(0, 1);
    reader.Budget().TakeBytes(start, size);
    if (!reader.GetLoadData())
    {
        // Without loading, the stream is left at the start of the part, so moving past it is up to
        // the caller.
        position = start;
        return;
    }
    bytes.resize(static_cast<std::size_t>(size));
    ReadExact(stream, bytes.data(), size);
}

void WritePart(Tvk64BitStream& target, TvkEXIFReader& reader, const std::vector<std::uint8_t>& bytes,
               std::int64_t position, std::int64_t size)
{
    if (position < 0)
        WriteBytes(target, bytes.data(), static_cast<std::int64_t>(bytes.size()));
    else
        CopyStreamRange(target, *reader.GetStream(), position, size);
}

// Bytes from the stream's position up to the 0xFF of the next end-of-image marker.
std::int64_t ScanToEndOfImage(Tvk64BitStream& stream)
{
    TvkStreamPositionKeeper keeper(stream);
    std::vector<std::uint8_t> block(kScanBlock);
    std::uint8_t previous = 0;
    for (std::int64_t counted = 0;; counted += kScanBlock)
    {
        const int read = stream.Read(block.data(), kScanBlock);
        for (int i = 0; i < read; ++i)
        {
            // The previous byte is carried across blocks, so a marker split between two reads is
            // found: 0xFF at index 9999 and 0xD9 at index 0 of the second block give 10000 + 0 - 1
            // = 9999, the offset of the 0xFF. JPEG follows a 0xFF inside scan data with a zero
            // byte, so the pair cannot be image data.
            if (previous == 0xFF && block[static_cast<std::size_t>(i)] == 0xD9)
                return counted + i - 1;
            previous = block[static_cast<std::size_t>(i)];
        }
        // A short read means the stream has ended; a stream that ends exactly on a block boundary
        // gets here with a read of 0 bytes.
        if (read < kScanBlock)
            ThrowExifError("意外的 EOF 在 JPEG 数据流");
    }
}
}

// Not pure, so a marker class without its own override still compiles and throws when called.
void TvkEXIFMarker::Clear()
{
    ThrowExifError("纯虚拟方法调用");
}

void TvkEXIFMarker::Write(Tvk64BitStream&)
{
    ThrowExifError("纯虚拟方法调用");
}

TvkEXIFMiscMarker::TvkEXIFMiscMarker(TvkEXIFReader& reader, int id, Tvk64BitStream& stream, std::int64_t payloadSize)
    : TvkEXIFMarker(id), m_Reader(reader), m_PayloadSize(payloadSize)
{
    ReadPart(reader, stream, payloadSize, m_Payload, m_PayloadPosition);
}

void TvkEXIFMiscMarker::Clear()
{
    // The three fields are reset together, which leaves an empty part in memory; Write then gives
    // a segment of length 2.
    m_Payload.clear();
    m_PayloadSize = 0;
    m_PayloadPosition = -1;
}

void TvkEXIFMiscMarker::Write(Tvk64BitStream& stream)
{
    WriteMarkerHeader(stream, GetId(), m_PayloadSize);
    WritePart(stream, m_Reader, m_Payload, m_PayloadPosition, m_PayloadSize);
}

wxString TvkEXIFMiscMarker::Dump(int indent) const
{
    return Indent(indent) +
           wxString::Format("MiscMarker: id=0x%x, size=0x%llx\n", GetId(), static_cast<long long>(m_PayloadSize));
}

TvkEXIFSOSMarker::TvkEXIFSOSMarker(TvkEXIFReader& reader, Tvk64BitStream& stream, std::int64_t headerSize)
    : TvkEXIFMarker(0xDA), m_Reader(reader), m_HeaderSize(headerSize)
{
    ReadPart(reader, stream, headerSize, m_Header, m_HeaderPosition);
    if (!reader.GetLoadData())
    {
        // ReadPart did not move the stream, so the data position is computed from the header's.
        // The size stays 0, which tells Write to measure it.
        m_DataPosition = m_HeaderPosition + headerSize;
        return;
    }
    m_DataSize = ScanToEndOfImage(stream);
    ReadPart(reader, stream, m_DataSize, m_Data, m_DataPosition);
    // The measured size stops before the 0xFF, so the end-of-image marker is consumed here and
    // written out again by Write.
    std::uint8_t endOfImage[2];
    ReadExact(stream, endOfImage, 2);
}

void TvkEXIFSOSMarker::Clear()
{
    m_Header.clear();
    m_Data.clear();
    m_HeaderSize = m_DataSize = 0;
    m_HeaderPosition = m_DataPosition = -1;
}

void TvkEXIFSOSMarker::Write(Tvk64BitStream& stream)
{
    WriteMarkerHeader(stream, GetId(), m_HeaderSize);
    WritePart(stream, m_Reader, m_Header, m_HeaderPosition, m_HeaderSize);
    // True for data that was left in the source and not yet measured. Loaded or cleared data has
    // position -1 and skips the scan; a size once found is kept for later writes.
    if (m_DataPosition >= 0 && m_DataSize == 0)
    {
        Tvk64BitStream& source = *m_Reader.GetStream();
        TvkStreamPositionKeeper keeper(source);
        SeekTo(source, m_DataPosition);
        m_DataSize = ScanToEndOfImage(source);
    }
    WritePart(stream, m_Reader, m_Data, m_DataPosition, m_DataSize);
    const std::uint8_t endOfImage[2] = {0xFF, 0xD9};
    WriteBytes(stream, endOfImage, 2);
}

wxString TvkEXIFSOSMarker::Dump(int indent) const
{
    return Indent(indent) + wxString::Format("SOSMarker: markersize=0x%llx, jpegsize=0x%llx\n",
                                             static_cast<long long>(m_HeaderSize), static_cast<long long>(m_DataSize));
}

TvkEXIFApp1Marker::TvkEXIFApp1Marker(TvkEXIFReader& reader) : TvkEXIFMarker(0xE1), m_Reader(reader) {}

void TvkEXIFApp1Marker::Read(Tvk64BitStream& stream)
{
    const std::int64_t base = stream.Seek(0, 1);
    std::uint8_t order[2];
    ReadExact(stream, order, 2);
    if (order[0] != order[1] || (order[0] != 'I' && order[0] != 'M'))
        ThrowExifError("无效的 EXIF 数据 ('II' 或 'MM' 预期)");
    m_BigEndian = order[0] == 'M';
    if (ReadUInt16(stream, m_BigEndian) == kBigTiffVersion)
        ThrowExifError("不被支持的 BigTIFF 文件");
    std::set<std::int64_t> visited;
    // Offsets count from the TIFF header: base 12 and offset 8 give position 20. The loop step
    // reads the next offset where TvkEXIFIFD::Read left the stream. Directories are appended, so a
    // marker read again needs Clear first.
    for (std::uint32_t offset = ReadUInt32(stream, m_BigEndian); offset != 0; offset = ReadUInt32(stream, m_BigEndian))
    {
        const std::int64_t position = base + offset;
        // A chain that leads back to a directory already read ends there.
        if (!visited.insert(position).second)
            break;
        if (m_Directories.size() >= TvkEXIFParseBudget::kMaxChainLength)
            ThrowInvalidExifData();
        // The place in the chain alone decides the type, and GetIFD relies on it: index 0 is main,
        // index 1 the thumbnail.
        const int type = m_Directories.empty() ? kIfdMain : m_Directories.size() == 1 ? kIfdThumbnail : kIfdFurther;
        SeekWithin(stream, position, m_Reader.Budget().streamSize);
        m_Directories.push_back(TvkEXIFIFD::Read(m_Reader, stream, base, m_BigEndian, type));
    }
}

void TvkEXIFApp1Marker::Clear()
{
    m_Directories.clear();
}

void TvkEXIFApp1Marker::Write(Tvk64BitStream& stream)
{
    WriteTiff(stream, true);
}

TvkEXIFIFD* TvkEXIFApp1Marker::GetIFD(int type, bool create)
{
    switch (type)
    {
    case kIfdMain:
        if (m_Directories.empty() && create)
            m_Directories.push_back(std::make_unique<TvkEXIFIFD>(&m_Reader, kIfdMain, m_BigEndian, 0));
        return m_Directories.empty() ? nullptr : m_Directories[0].get();
    case kIfdThumbnail:
        if (m_Directories.size() < 2 && create)
        {
            // The main directory is created first if missing, since otherwise the thumbnail would
            // land at index 0.
            const TvkEXIFIFD* main = GetIFD(kIfdMain, true);
            m_Directories.push_back(
                std::make_unique<TvkEXIFIFD>(&m_Reader, kIfdThumbnail, main->IsBigEndian(), main->GetBasePosition()));
        }
        return m_Directories.size() < 2 ? nullptr : m_Directories[1].get();
    case kIfdExif:
    case kIfdGps:
    {
        TvkEXIFIFD* main = GetIFD(kIfdMain, create);
        return main ? main->GetSubIFD(type, create) : nullptr;
    }
    // Interoperability also ends here; it is reached through GetSubIFD of the Exif directory.
    default:
        ThrowExifError("未能找到 IFD 类型");
    }
}

void TvkEXIFApp1Marker::WriteTiffHeader(Tvk64BitStream& stream, std::int64_t firstDirectoryOffset)
{
    // Only the header follows m_BigEndian; directories write in their own byte order. SetBigEndian
    // does not change those already in the chain, so it belongs before they are made.
    WriteBytes(stream, m_BigEndian ? "MM" : "II", 2);
    WriteUInt16(stream, 42, m_BigEndian);
    WriteUInt32(stream, CheckedFileOffset(firstDirectoryOffset), m_BigEndian);
}

void TvkEXIFApp1Marker::WriteTiff(Tvk64BitStream& stream, bool withSegmentHeader)
{
    std::int64_t lengthField = -1;
    if (withSegmentHeader)
    {
        const std::uint8_t marker[2] = {0xFF, static_cast<std::uint8_t>(GetId())};
        WriteBytes(stream, marker, 2);
        lengthField = stream.Seek(0, 1);
        // Two bytes are held for the length, then come "Exif" and two zeros. The size is passed
        // explicitly because the text starts with a zero byte.
        WriteBytes(stream, "\0\0Exif\0\0", 8);
    }
    const std::int64_t base = stream.Seek(0, 1);
    WriteTiffHeader(stream, m_Directories.empty() ? 0 : 8);
    for (std::size_t i = 0; i < m_Directories.size(); ++i)
        m_Directories[i]->Write(stream, base, i + 1 == m_Directories.size());
    if (!withSegmentHeader)
        return;
    const std::int64_t end = stream.Seek(0, 1);
    // Counts from the length field, without the two marker bytes: with no directories that is 8 +
    // 8 = 16. The size is known only after the directories are written, hence the seek back.
    const std::int64_t length = end - lengthField;
    if (length > 65535)
        ThrowExifError("未能写入 JPEG 流: EXIF 尺寸超过 64 kb");
    SeekTo(stream, lengthField);
    WriteUInt16(stream, static_cast<std::uint32_t>(length), true);
    SeekTo(stream, end);
}

void TvkEXIFApp1Marker::WriteTiffFile(Tvk64BitStream& stream, std::int64_t firstDirectoryOffset)
{
    if (m_Directories.size() != 1)
        ThrowExifError("Tiff 文件将包含正确的 1 IFD");
    SeekTo(stream, 0);
    WriteTiffHeader(stream, firstDirectoryOffset);
    // Image data has to lie before this offset, because the directory's Write cuts the stream off
    // behind its table. Base 0 makes the offsets count from the start of the file.
    SeekTo(stream, firstDirectoryOffset);
    m_Directories[0]->Write(stream, 0, true);
}

wxString TvkEXIFApp1Marker::Dump(int indent) const
{
    wxString text = Indent(indent) + wxString::Format("App1Marker: bigendian=%d\n", m_BigEndian ? 1 : 0);
    for (const auto& directory : m_Directories)
        text += directory->Dump(indent + 2);
    return text;
}
