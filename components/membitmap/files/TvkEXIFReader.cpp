// The owner of a parsed JPEG or TIFF file's markers and directories, the parse of both, and the TIFF writer.
#include "TvkEXIFReader.h"

#include "Tvk64BitFileStream.h"
#include "TvkEXIFStreamIO.h"

#include <algorithm>
#include <cstring>

namespace
{
// Far more markers than any real JPEG has before its scan; each costs a small object.
constexpr std::size_t kMaxMarkers = 65536;
// Entropy-coded image data follows this segment and carries no length field, so the marker loop
// stops here.
constexpr int kStartOfScan = 0xDA;
constexpr int kApp1 = 0xE1;
}

// Runs once per parse, so limits used up by an earlier parse do not carry over to the next one.
void TvkEXIFParseBudget::Reset(std::int64_t size)
{
    streamSize = size;
    entriesLeft = kMaxEntries;
    bytesLeft = size;
}

void TvkEXIFParseBudget::TakeEntries(std::int64_t count)
{
    // Comparing before subtracting leaves the counter unchanged when the call throws.
    if (count > entriesLeft)
        ThrowInvalidExifData();
    entriesLeft -= count;
}

void TvkEXIFParseBudget::TakeBytes(std::int64_t position, std::int64_t count)
{
    // The range check also refuses a negative count, which would otherwise raise bytesLeft.
    CheckStreamRange(position, count, streamSize);
    // Ranges that lie inside the stream can still overlap and add up to more than it holds. In a
    // 100-byte stream, two values of 60 bytes at the same position each pass the range check, but
    // the second finds only 40 bytes left and throws.
    if (count > bytesLeft)
        ThrowInvalidExifData();
    bytesLeft -= count;
}

TvkEXIFReader::~TvkEXIFReader()
{
    // Members are destroyed in reverse order of declaration, so m_OwnedStream and m_Budget would
    // go before m_Markers. Clearing here lets the markers go while both still exist.
    ClearMarkers();
}

void TvkEXIFReader::SetStream(Tvk64BitStream* stream)
{
    // Passing the stream that OpenFile opened keeps it owned; any other pointer, null included,
    // closes it. Markers already parsed are not cleared.
    if (m_OwnedStream && m_OwnedStream.get() != stream)
        m_OwnedStream.reset();
    m_Stream = stream;
}

void TvkEXIFReader::OpenFile(const wxString& path)
{
    // The old markers may hold only positions in the previous stream, so they go before that
    // stream is replaced.
    ClearMarkers();
    auto stream = std::make_unique<Tvk64BitFileStream>(path, 1);
    m_Stream = stream.get();
    m_OwnedStream = std::move(stream);
    Parse();
}

void TvkEXIFReader::Parse()
{
    std::uint8_t start[2] = {0, 0};
    const std::int64_t position = m_Stream->Seek(0, 1);
    // The count read is not checked. Bytes that stay 0 match neither signature, so an input
    // shorter than two bytes ends in the unknown-format error.
    m_Stream->Read(start, 2);
    SeekTo(*m_Stream, position);
    if (start[0] == start[1] && (start[0] == 'I' || start[0] == 'M'))
        ParseTiff();
    else if (start[0] == 0xFF && start[1] == 0xD8)
        ParseJpeg();
    else
        ThrowExifError("未能读取 EXIF 数据；未被识别的文件格式");
}

// Runs body with a fresh budget and makes a parse all or nothing: on an exception the partial
// markers are dropped, the stream returns to its starting position and the same exception goes on
// to the caller.
template <class Body>
void TvkEXIFReader::ParseGuarded(Body body)
{
    ClearMarkers();
    const std::int64_t start = m_Stream->Seek(0, 1);
    try
    {
        m_Budget.Reset(m_Stream->GetSize());
        body();
    }
    catch (...)
    {
        ClearMarkers();
        SeekTo(*m_Stream, start);
        throw;
    }
}

void TvkEXIFReader::ParseTiff()
{
    m_JpegSource = false;
    ParseGuarded([this] {
        auto marker = std::make_unique<TvkEXIFApp1Marker>(*this);
        marker->Read(*m_Stream);
        m_Markers.push_back(std::move(marker));
    });
}

void TvkEXIFReader::ParseJpeg()
{
    m_JpegSource = true;
    ParseGuarded([this] {
        std::uint8_t bytes[2];
        ReadExact(*m_Stream, bytes, 2);
        if (bytes[0] != 0xFF || bytes[1] != 0xD8)
            ThrowExifError("不能读取 EXIF 数据 (不是 jpeg 文件?)");
        for (;;)
        {
            ReadExact(*m_Stream, bytes, 2);
            if (bytes[0] != 0xFF)
                ThrowExifError("遇到未知的 JPEG 标记");
            if (bytes[1] == 0xD9)
                break;
            // Tested before the marker is built, so the list never grows past the limit.
            if (m_Markers.size() >= kMaxMarkers)
                ThrowInvalidExifData();
            bool startOfScan = false;
            m_Markers.push_back(ReadJpegMarker(bytes[1], startOfScan));
            // With m_StopAfterExif set, segments after the Exif one are neither read nor listed.
            if (startOfScan || (m_StopAfterExif && m_Markers.back()->GetType() == kMarkerExifApp1))
                break;
        }
    });
}

std::unique_ptr<TvkEXIFMarker> TvkEXIFReader::ReadJpegMarker(int id, bool& startOfScan)
{
    Tvk64BitStream& stream = *m_Stream;
    const std::int64_t lengthField = stream.Seek(0, 1);
    std::int64_t length = 0;
    try
    {
        // JPEG lengths are big-endian and count their own two bytes. A length field at position 4
        // holding 16 means a payload of 14 bytes and a segment end at 20; a value below 2 would
        // make the payload negative.
        length = ReadUInt16(stream, true);
        if (length < 2)
            ThrowExifError("JPEG 标记尺寸至少大于 2");
    }
    catch (...)
    {
        SeekTo(stream, lengthField);
        throw;
    }
    const std::int64_t payloadSize = length - 2;
    // The end of a segment that claims more than the stream holds is the stream's end: the
    // next read fails there, and the stream is never grown by a seek.
    const std::int64_t segmentEnd = std::min(lengthField + length, m_Budget.streamSize);
    std::unique_ptr<TvkEXIFMarker> marker;
    try
    {
        if (id == kStartOfScan)
        {
            marker = std::make_unique<TvkEXIFSOSMarker>(*this, stream, payloadSize);
            startOfScan = true;
        }
        else if (id == kApp1 && payloadSize > 6)
        {
            std::uint8_t header[6];
            ReadExact(stream, header, 6);
            // The explicit size of 6 makes the two zero bytes part of the comparison.
            if (std::memcmp(header, "Exif\0\0", 6) == 0)
            {
                auto app1 = std::make_unique<TvkEXIFApp1Marker>(*this);
                app1->Read(stream);
                marker = std::move(app1);
            }
            else
            {
                // APP1 also carries other data, such as XMP. Stepping back over the six bytes
                // gives the misc marker its whole payload.
                stream.Seek(-6, 1);
                marker = std::make_unique<TvkEXIFMiscMarker>(*this, id, stream, payloadSize);
            }
        }
        else
            marker = std::make_unique<TvkEXIFMiscMarker>(*this, id, stream, payloadSize);
    }
    catch (...)
    {
        SeekTo(stream, segmentEnd);
        throw;
    }
    // The next marker is found from the declared length, however much of the segment its reader
    // consumed.
    SeekTo(stream, segmentEnd);
    return marker;
}

TvkEXIFApp1Marker* TvkEXIFReader::FindApp1Marker(bool create)
{
    for (const auto& marker : m_Markers)
        if (marker->GetType() == kMarkerExifApp1)
            return static_cast<TvkEXIFApp1Marker*>(marker.get());
    if (!create)
        return nullptr;
    // The list holds pointers, so inserting at the front leaves the addresses of existing markers
    // valid.
    m_Markers.insert(m_Markers.begin(), std::make_unique<TvkEXIFApp1Marker>(*this));
    return static_cast<TvkEXIFApp1Marker*>(m_Markers.front().get());
}

TvkEXIFIFD* TvkEXIFReader::GetIFD(int type, bool create)
{
    TvkEXIFApp1Marker* marker = FindApp1Marker(create);
    return marker ? marker->GetIFD(type, create) : nullptr;
}

TvkEXIFEntry* TvkEXIFReader::GetEntry(int type, int tag)
{
    // Passes false so that a mere lookup never adds a marker or directory to the tree.
    TvkEXIFIFD* directory = GetIFD(type, false);
    return directory ? directory->FindEntry(tag) : nullptr;
}

void TvkEXIFReader::WriteTiffFile(Tvk64BitStream& stream, std::int64_t firstDirectoryOffset)
{
    if (m_Markers.size() != 1 || m_Markers[0]->GetType() != kMarkerExifApp1)
        ThrowExifError("TIFF 流应该包含正确的 1 APP1 标记");
    static_cast<TvkEXIFApp1Marker&>(*m_Markers[0]).WriteTiffFile(stream, firstDirectoryOffset);
}

void TvkEXIFReader::ClearMarkers()
{
    m_Markers.clear();
}
