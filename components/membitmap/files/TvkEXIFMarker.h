// The JPEG markers of a parsed file: any marker, start of scan with its compressed data, and the EXIF APP1 segment.
#pragma once

#include "TvkEXIFIFD.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

class Tvk64BitStream;
class TvkEXIFReader;

enum TvkEXIFMarkerType : int
{
    kMarkerMisc = 1,
    kMarkerStartOfScan = 2,
    kMarkerExifApp1 = 3,
};

class TvkEXIFMarker
{
public:
    explicit TvkEXIFMarker(int id) : m_Id(id) {}
    virtual void Clear();
    virtual ~TvkEXIFMarker() = default;
    virtual void Write(Tvk64BitStream& stream);
    virtual wxString Dump(int indent) const = 0;
    virtual int GetType() const = 0;

    int GetId() const { return m_Id; }

private:
    int m_Id;
};

// A marker kept as its payload, in memory or as a range of the source stream.
class TvkEXIFMiscMarker : public TvkEXIFMarker
{
public:
    // Reads the payload of size bytes at the stream's position (only its position without the load flag).
    TvkEXIFMiscMarker(TvkEXIFReader& reader, int id, Tvk64BitStream& stream, std::int64_t payloadSize);
    void Clear() override;
    void Write(Tvk64BitStream& stream) override;
    wxString Dump(int indent) const override;
    int GetType() const override { return kMarkerMisc; }

    std::int64_t GetPayloadSize() const { return m_PayloadSize; }
    const std::vector<std::uint8_t>& GetPayload() const { return m_Payload; }

private:
    TvkEXIFReader& m_Reader;
    std::int64_t m_PayloadSize;
    std::vector<std::uint8_t> m_Payload;
    std::int64_t m_PayloadPosition = -1;
};

// The start-of-scan header and the entropy-coded data up to the end-of-image marker.
class TvkEXIFSOSMarker : public TvkEXIFMarker
{
public:
    TvkEXIFSOSMarker(TvkEXIFReader& reader, Tvk64BitStream& stream, std::int64_t headerSize);
    void Clear() override;
    void Write(Tvk64BitStream& stream) override;
    wxString Dump(int indent) const override;
    int GetType() const override { return kMarkerStartOfScan; }

    // 0 until measured (on loading, or on writing a marker not loaded).
    std::int64_t GetDataSize() const { return m_DataSize; }

private:
    TvkEXIFReader& m_Reader;
    std::int64_t m_HeaderSize;
    std::vector<std::uint8_t> m_Header;
    std::int64_t m_HeaderPosition = -1;
    std::int64_t m_DataSize = 0;
    std::vector<std::uint8_t> m_Data;
    std::int64_t m_DataPosition = -1;
};

// The EXIF segment: a TIFF header and its chain of directories.
class TvkEXIFApp1Marker : public TvkEXIFMarker
{
public:
    explicit TvkEXIFApp1Marker(TvkEXIFReader& reader);
    // Reads the TIFF header at the stream's position and the chain of directories.
    void Read(Tvk64BitStream& stream);
    void Clear() override;
    // The segment with its header, as WriteTiff (stream, true).
    void Write(Tvk64BitStream& stream) override;
    void Write(Tvk64BitStream& stream, bool withSegmentHeader) { WriteTiff(stream, withSegmentHeader); }
    wxString Dump(int indent) const override;
    int GetType() const override { return kMarkerExifApp1; }

    bool IsBigEndian() const { return m_BigEndian; }
    void SetBigEndian(bool bigEndian) { m_BigEndian = bigEndian; }
    std::size_t GetIFDCount() const { return m_Directories.size(); }
    TvkEXIFIFD& GetIFDAt(std::size_t index) { return *m_Directories.at(index); }
    // Main (1) and thumbnail (4) directories of the chain, Exif (2) and GPS (5) below the main one.
    TvkEXIFIFD* GetIFD(int type, bool create);

    void WriteTiff(Tvk64BitStream& stream, bool withSegmentHeader);
    void WriteTiffFile(Tvk64BitStream& stream, std::int64_t firstDirectoryOffset);

private:
    void WriteTiffHeader(Tvk64BitStream& stream, std::int64_t firstDirectoryOffset);

    TvkEXIFReader& m_Reader;
    bool m_BigEndian = false;
    std::vector<std::unique_ptr<TvkEXIFIFD>> m_Directories;
};
