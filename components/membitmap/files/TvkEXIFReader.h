// The owner of a parsed JPEG or TIFF file's markers and directories, the parse of both, and the TIFF writer.
#pragma once

#include "Tvk64BitStream.h"
#include "TvkEXIFMarker.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>


// Bounds of one parse, so that a hostile file cannot loop, recurse or make the reader
// allocate beyond what the stream holds.
struct TvkEXIFParseBudget
{
    static constexpr int kMaxChainLength = 1024;
    static constexpr std::int64_t kMaxEntries = std::int64_t{1} << 20;
    // A directory costs about three entries' memory and counts as that many.
    static constexpr std::int64_t kDirectoryCost = 3;

    std::int64_t streamSize = 0;
    std::int64_t entriesLeft = kMaxEntries;
    // Value, payload, thumbnail and strip bytes: distinct ranges of the stream add up to its size at most.
    std::int64_t bytesLeft = 0;

    void Reset(std::int64_t size);
    // Counts entries (and directories by their cost); beyond the limit "无效的 EXIF 数据".
    void TakeEntries(std::int64_t count);
    // Checks [position, position + count) against the stream ("意外的 EOF") and counts its bytes.
    void TakeBytes(std::int64_t position, std::int64_t count);
};

class TvkEXIFReader
{
public:
    TvkEXIFReader() = default;
    ~TvkEXIFReader();
    TvkEXIFReader(const TvkEXIFReader&) = delete;
    TvkEXIFReader& operator=(const TvkEXIFReader&) = delete;

    // With the load flag every value, payload, strip and thumbnail is copied into memory;
    // without it only positions are kept and the stream must stay open and unchanged.
    void SetLoadData(bool load) { m_LoadData = load; }
    bool GetLoadData() const { return m_LoadData; }
    void SetStopAfterExif(bool stop) { m_StopAfterExif = stop; }
    bool GetStopAfterExif() const { return m_StopAfterExif; }
    // The stream is not owned unless OpenFile opened it.
    void SetStream(Tvk64BitStream* stream);
    Tvk64BitStream* GetStream() const { return m_Stream; }
    bool IsJpegSource() const { return m_JpegSource; }

    void OpenFile(const wxString& path);
    // TIFF ("II"/"MM") or JPEG (0xFF 0xD8) from the stream's position.
    void Parse();
    void ParseTiff();
    void ParseJpeg();
    void ReadFile() { Parse(); }
    void ReadTIFF() { ParseTiff(); }
    void ReadJPEG() { ParseJpeg(); }

    std::size_t GetMarkerCount() const { return m_Markers.size(); }
    TvkEXIFMarker& GetMarkerAt(std::size_t index) { return *m_Markers.at(index); }
    TvkEXIFApp1Marker* FindApp1Marker(bool create);
    TvkEXIFApp1Marker* GetApp1Marker(bool create) { return FindApp1Marker(create); }
    TvkEXIFIFD* GetIFD(int type, bool create);
    TvkEXIFEntry* GetEntry(int type, int tag);
    void WriteTiffFile(Tvk64BitStream& stream, std::int64_t firstDirectoryOffset);
    void WriteTIFF(Tvk64BitStream& stream, std::int64_t firstDirectoryOffset)
    {
        WriteTiffFile(stream, firstDirectoryOffset);
    }
    void ClearMarkers();

    // Camera facts (TvkCameraMetadata.cpp).
    // FocalLength of the Exif directory in millimetres; -1 when missing or not above 0.
    double GetFocalLength();
    // DateTimeOriginal (or DateTimeDigitized) as wall-clock milliseconds; throws "未找到日期".
    std::int64_t GetDateTime(bool digitized = false);
    void GetGPSPosition(double& longitude, bool& hasLongitude, double& latitude, bool& hasLatitude,
                        double& altitude, bool& hasAltitude);

    TvkEXIFParseBudget& Budget() { return m_Budget; }

private:
    template <class Body>
    void ParseGuarded(Body body);
    std::unique_ptr<TvkEXIFMarker> ReadJpegMarker(int id, bool& startOfScan);

    std::vector<std::unique_ptr<TvkEXIFMarker>> m_Markers;
    bool m_LoadData = false;
    bool m_StopAfterExif = true;
    Tvk64BitStream* m_Stream = nullptr;
    std::unique_ptr<Tvk64BitStream> m_OwnedStream;
    bool m_JpegSource = false;
    TvkEXIFParseBudget m_Budget;
};
