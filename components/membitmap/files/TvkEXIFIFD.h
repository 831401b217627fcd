// One TIFF image file directory: its entries, thumbnail and strips, reading, writing and dump.
#pragma once

#include "TvkEXIFEntry.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

class Tvk64BitStream;
class TvkEXIFReader;

class TvkEXIFIFD
{
public:
    // base: the stream position of the TIFF header that the directory's offsets count from.
    TvkEXIFIFD(TvkEXIFReader* reader, int type, bool bigEndian, std::int64_t base);
    ~TvkEXIFIFD();
    TvkEXIFIFD(const TvkEXIFIFD&) = delete;
    TvkEXIFIFD& operator=(const TvkEXIFIFD&) = delete;

    // Reads the directory at the stream's position; the stream then stands at its next offset.
    static std::unique_ptr<TvkEXIFIFD> Read(TvkEXIFReader& reader, Tvk64BitStream& stream, std::int64_t base,
                                            bool bigEndian, int type);

    int GetType() const { return m_Type; }
    bool IsBigEndian() const { return m_BigEndian; }
    std::int64_t GetBasePosition() const { return m_Base; }
    TvkEXIFReader* GetReader() const { return m_Reader; }

    std::size_t GetEntryCount() const { return m_Entries.size(); }
    // Pointers and references to entries stay valid until an entry of this directory is added or removed.
    TvkEXIFEntry& GetEntryAt(std::size_t index) { return m_Entries.at(index); }
    const TvkEXIFEntry& GetEntryAt(std::size_t index) const { return m_Entries.at(index); }
    int IndexOfTag(int tag) const;
    TvkEXIFEntry* FindEntry(int tag);
    const TvkEXIFEntry* FindEntry(int tag) const;
    // Value 0 of the tag; a missing tag throws "必需的标志 %d 未找到".
    std::int32_t GetIntRequired(int tag) const;
    std::int32_t GetRequiredInt(int tag) const { return GetIntRequired(tag); }
    std::int32_t GetIntDefault(int tag, std::int32_t fallback) const;
    double GetDoubleDefault(int tag, double fallback) const;
    // Replaces every entry with the entry's tag by it.
    TvkEXIFEntry& AddEntry(TvkEXIFEntry entry);
    void RemoveEntry(std::size_t index);
    // The child directory of a type among the links (the last match); with create a missing
    // Exif (2) or GPS (5) child of a main directory, or Interoperability (3) child of an Exif
    // directory, is made; other combinations throw "只能创建主 IFD 的 子 IFD".
    TvkEXIFIFD* GetSubIFD(int type, bool create);

    // Thumbnail of a thumbnail directory: bytes in memory, or their position in the source.
    const std::vector<std::uint8_t>& GetThumbnailBytes() const { return m_Thumbnail; }
    std::int64_t GetThumbnailPosition() const { return m_ThumbnailPosition; }
    std::int64_t GetThumbnailSize() const { return m_ThumbnailSize; }
    // Strips of a loaded TIFF main directory.
    std::size_t GetStripCount() const { return m_Strips.size(); }
    const std::vector<std::uint8_t>& GetStrip(std::size_t index) const { return m_Strips.at(index); }

    // Writes the entry table at the stream's position and the values at the stream's end;
    // the next offset is 0 for the last directory, else the stream's end.
    void Write(Tvk64BitStream& stream, std::int64_t base, bool last) const;
    wxString Dump(int indent) const;

private:
    void ReadStrips(Tvk64BitStream& stream);
    void ReadThumbnail(Tvk64BitStream& stream);
    bool HasThumbnail() const { return m_HasThumbnail || m_ThumbnailPosition >= 0; }
    void AppendThumbnail(Tvk64BitStream& target) const;
    friend class TvkEXIFEntry;

    TvkEXIFReader* m_Reader;
    int m_Type;
    bool m_BigEndian;
    std::int64_t m_Base;
    std::vector<TvkEXIFEntry> m_Entries;
    std::vector<std::uint8_t> m_Thumbnail;
    std::int64_t m_ThumbnailPosition = -1;
    std::int64_t m_ThumbnailSize = 0;
    bool m_HasThumbnail = false; // loaded into m_Thumbnail, which may be empty
    std::vector<std::vector<std::uint8_t>> m_Strips;
};
