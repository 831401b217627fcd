// TIFF LZW: the shared string table, the decoder stream of the reader and the strip encoder of the writer.
#pragma once

#include "Tvk64BitFilterStream.h"
#include "TvkByteBuffer.h"

#include <cstdint>
#include <memory>

// A checksum table: entry i is i << 24 shifted eight times through polynomial, its bytes
// reversed. The LZW encoder's string keys and the bitmap collection's checksums use it.
void BuildCRC32Table(std::uint32_t table[256], std::uint32_t polynomial);
// The table of polynomial 0x741B8CD7.
void InitCRC32Table(std::uint32_t table[256]);
// One step of a running checksum: (x >> 8) XOR table[x & 0xFF].
inline std::uint32_t CRC32Step(const std::uint32_t table[256], std::uint32_t x)
{
    return (x >> 8) ^ table[x & 0xFF];
}
// The key of a string extended by one byte, as the encoder's hash index keys its strings;
// the empty string's key is 1.
inline std::uint32_t LZWKeyStep(const std::uint32_t table[256], std::uint32_t key, std::uint8_t byte)
{
    return CRC32Step(table, CRC32Step(table, CRC32Step(table, CRC32Step(table, key)))) ^ byte;
}

// Entries 0..255 are the single bytes, 256 and 257 stand for the clear and end codes, new
// strings start at 258; the bytes of all entries lie back to back.
class TvkLZWStringTable
{
public:
    static constexpr int kMaxEntries = 4096;
    static constexpr int kFirstString = 258;

    TvkLZWStringTable();
    // Back to the 258 fixed entries.
    void Reset();
    // Room for a new entry of length bytes after the last one; a table that already holds
    // 4096 entries is invalid LZW data ("遇到无效的 LZW 数据"). The pointer is valid until
    // the next append.
    std::uint8_t* AddEntry(int length);
    void AddEntryCopy(const std::uint8_t* bytes, int length);
    bool EntryEquals(int entry, const std::uint8_t* bytes, int length) const;
    // The byte value for one byte; else the first string entry equal to bytes, or -1.
    int FindLinear(const std::uint8_t* bytes, int length) const;

    int Count() const { return m_Count; }
    const std::uint8_t* EntryBytes(int entry) const { return m_Bytes.Data() + EntryStart(entry); }
    int EntryLength(int entry) const { return m_Ends[entry] - EntryStart(entry); }

private:
    int EntryStart(int entry) const { return entry > 0 ? m_Ends[entry - 1] : 0; }

    TvkByteBuffer m_Bytes;
    std::unique_ptr<int[]> m_Ends;
    int m_Count = 0;
};

// Decodes one LZW strip at a time from the source's position; Reset before each strip.
class TvkLZWDecoderStream : public Tvk64BitFilterStream
{
public:
    explicit TvkLZWDecoderStream(Tvk64BitStream& source);
    void Reset() override;
    // The next code, 9 to 12 bits wide by the table's fill (one entry behind the encoder,
    // so both widen at the same code); "遇到无效的 LZW 数据" when the bytes the code uses
    // up entirely are missing.
    int ReadCode();

protected:
    int FillBuffer(int wanted) override;

private:
    // Copies entry into the decoded bytes at produced and returns the new count.
    int Output(int entry, int produced);

    TvkLZWStringTable m_Table;
    int m_BitOffset = 0;
    int m_Previous = -1;
    bool m_Ended = false;
};

// Finds strings of the encoder's table by key: 8192 buckets of up to 16 entries; a bucket
// that overflowed falls back to a linear search.
class TvkLZWHashIndex
{
public:
    explicit TvkLZWHashIndex(const TvkLZWStringTable& table);
    void Reset();
    // The entry equal to bytes (key is their key), or -1.
    int Find(const std::uint8_t* bytes, int length, std::uint32_t key) const;
    void Insert(int entry, std::uint32_t key);

private:
    static constexpr int kBuckets = 8192;
    static constexpr int kSlots = 16;

    TvkByteBuffer m_Fills;
    std::unique_ptr<std::uint16_t[]> m_Entries;
    std::unique_ptr<std::uint32_t[]> m_Keys;
    const TvkLZWStringTable& m_Table;
};

// Compresses one strip per Encode; the output stays until the next Encode.
class TvkLZWEncoder
{
public:
    TvkLZWEncoder();
    void Encode(const std::uint8_t* bytes, int length);
    const std::uint8_t* GetOutput(int& length) const
    {
        length = m_Position;
        return m_Output.Data();
    }
    const std::uint8_t* GetData(int& length) const { return GetOutput(length); }
    // Appends code, 9 to 12 bits wide by the table's fill, most significant bit first.
    void WriteCode(int code);

private:
    // code in the width of a table of count entries.
    void WriteCodeForCount(int code, int count);
    void ResetTables();

    TvkByteBuffer m_String;
    TvkByteBuffer m_Output;
    int m_Position = 0;
    int m_BitOffset = 0;
    TvkLZWStringTable m_Table;
    TvkLZWHashIndex m_Index;
    std::uint32_t m_CRCTable[256];
};
