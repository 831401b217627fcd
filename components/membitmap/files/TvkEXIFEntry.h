// One entry of a TIFF directory: tag, field type, count and value bytes, or a link to a child directory.
#pragma once

#include "TvkEXIFStreamIO.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <optional>

class Tvk64BitStream;
class TvkEXIFIFD;

// Value bytes stay in the owning directory's byte order; every get and set converts, so
// bytes read from a file are written back unchanged. A value not loaded is read from its
// recorded position in the source stream on access.
class TvkEXIFEntry
{
public:
    // count zero values of the type.
    TvkEXIFEntry(TvkEXIFIFD* directory, int tag, int type, std::uint32_t count);
    // One value stored by SetInt. The type is the enumeration, so that (tag, type, count)
    // calls with a literal count never land here.
    TvkEXIFEntry(TvkEXIFIFD* directory, int tag, std::int32_t value, TvkEXIFFieldType type);
    // ASCII: the text's UTF-8 bytes and a terminating zero.
    TvkEXIFEntry(TvkEXIFIFD* directory, int tag, const wxString& text);
    TvkEXIFEntry(TvkEXIFEntry&& other) noexcept;
    TvkEXIFEntry& operator=(TvkEXIFEntry&& other) noexcept;
    ~TvkEXIFEntry();

    // Reads the entry at the stream's position (the stream then stands after its 12 bytes).
    // Nothing for an entry whose tag and type are both 0, which ends the directory: the
    // stream is then back at the entry's start.
    static std::optional<TvkEXIFEntry> Read(TvkEXIFIFD& directory, Tvk64BitStream& stream);

    int GetTag() const { return m_Tag; }
    int GetType() const { return m_Type; }
    std::uint32_t GetCount() const { return m_Count; }
    bool IsLink() const { return m_Type == -1; }
    // The child directory of a link entry, else null.
    TvkEXIFIFD* GetChild() const { return m_Child.get(); }
    TvkEXIFIFD* GetDirectory() const { return m_Directory; }
    // Where the value lies in the source stream; -1 when it is in memory or a link.
    std::int64_t GetValuePosition() const { return m_Position; }

    // count × the size of the type.
    std::int64_t GetValueSize() const;
    std::int64_t GetByteCount() const { return GetValueSize(); }

    // type 0 reads the value as the entry's own type; another type reinterprets the bytes.
    // GetDouble is always finite: a float holding NaN or infinity gives 0.
    std::int32_t GetInt(std::uint32_t index = 0, int type = 0) const;
    double GetDouble(std::uint32_t index = 0, int type = 0) const;
    wxString GetString(int type = 0) const;

    void SetInt(std::uint32_t index, std::int32_t value);
    void SetRational(std::uint32_t index, std::int32_t numerator, std::int32_t denominator);
    // The nearest fraction with 32-bit terms; a NaN stores 0/1, a magnitude beyond 2147483647
    // (infinities included) stores ±2147483647/1.
    void SetRationalFromDouble(std::uint32_t index, double value);
    void SetBytes(const void* data, std::int64_t start, std::int64_t count);

    // The name of the tag in its directory's table, or an empty text.
    wxString GetTagName() const;

    void Write(Tvk64BitStream& stream, std::int64_t base) const;
    wxString Dump(int indent) const;

private:
    friend class TvkEXIFIFD;

    TvkEXIFEntry() = default;
    void AllocateValue(std::int64_t size);
    // Reads size bytes of the value at offset (in memory or from the source stream).
    void ReadValueBytes(std::int64_t offset, void* out, int size) const;
    // Brings a value not loaded into memory, so that it can be changed.
    void LoadValue();
    std::uint8_t* MutableValueBytes();
    const std::uint8_t* ValueBytes() const;
    bool BigEndian() const;
    Tvk64BitStream& SourceStream() const;
    void ReadValueOrPosition(Tvk64BitStream& stream, std::int64_t valueField);
    bool ReadLinkIfAny(Tvk64BitStream& stream, std::int64_t valueField);
    int MakerNoteType(Tvk64BitStream& stream, std::int64_t valueField, bool& nikonBigEndian,
                      std::int64_t& nikonBase);
    void ReadChild(Tvk64BitStream& stream, std::int64_t position, std::int64_t base, bool bigEndian, int childType);
    void WriteValueField(Tvk64BitStream& stream, std::int64_t base) const;
    void AppendValue(Tvk64BitStream& target) const;

    TvkEXIFIFD* m_Directory = nullptr;
    std::int64_t m_Position = -1;
    std::uint32_t m_Count = 0;
    std::int32_t m_Type = 0;
    std::uint16_t m_Tag = 0;
    // Values of up to four bytes live here, so a directory of small entries allocates once.
    std::uint8_t m_Small[4] = {0, 0, 0, 0};
    bool m_InMemory = false;
    std::unique_ptr<std::uint8_t[]> m_Large;
    std::unique_ptr<TvkEXIFIFD> m_Child;
};
