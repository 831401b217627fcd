// TIFF LZW: the shared string table, the decoder stream of the reader and the strip encoder of the writer.
#include "TvkLZWCodec.h"

#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
// The encoder starts a new table once it holds more entries, so codes stay within 12 bits.
constexpr int kEncoderTableLimit = 4090;
// Strings of at least this length are found by key first, then confirmed byte by byte.
constexpr int kKeyedLength = 8;

[[noreturn]] void ThrowInvalidLZWData()
{
    throw TvkException(TranslateText(wxString::FromUTF8("遇到无效的 LZW 数据")));
}
}

void BuildCRC32Table(std::uint32_t table[256], std::uint32_t polynomial)
{
    for (std::uint32_t i = 0; i < 256; ++i)
    {
        std::uint32_t c = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ polynomial : c << 1;
        // The loop works from the highest bit down, while CRC32Step looks up by the low byte and
        // shifts right; reversing the bytes fits one to the other. For polynomial 0x741B8CD7,
        // entry 1 is shifted out to the polynomial itself and stored as 0xD78C1B74.
        table[i] = (c >> 24) | ((c >> 8) & 0xFF00u) | ((c << 8) & 0xFF0000u) | (c << 24);
    }
}

void InitCRC32Table(std::uint32_t table[256])
{
    BuildCRC32Table(table, 0x741B8CD7u);
}

TvkLZWStringTable::TvkLZWStringTable() : m_Ends(new int[kMaxEntries]) {}

void TvkLZWStringTable::Reset()
{
    // The count is 0 only before the first Reset and at least 258 afterwards, so the fixed entries
    // are built once and later resets just drop the strings behind them.
    if (m_Count <= kEndCode)
    {
        TvkArrayBuffer::Resize(m_Bytes, std::max(m_Bytes.Count(), 1000));
        for (int i = 0; i < kFirstString; ++i)
        {
            // Codes 256 and 257 get a placeholder byte too, so that entry 258 starts at byte 258
            // like any entry behind its predecessor.
            m_Bytes[i] = static_cast<std::uint8_t>(i);
            m_Ends[i] = i + 1;
        }
    }
    m_Count = kFirstString;
}

std::uint8_t* TvkLZWStringTable::AddEntry(int length)
{
    if (m_Count >= kMaxEntries)
        ThrowInvalidLZWData();
    const int start = EntryStart(m_Count);
    const int end = start + length;
    // Growing by end + 1000 at least doubles the store, so a long run of appends causes few moves.
    if (end >= m_Bytes.Count())
        TvkArrayBuffer::Resize(m_Bytes, m_Bytes.Count() + end + 1000);
    m_Ends[m_Count++] = end;
    return m_Bytes.Data() + start;
}

void TvkLZWStringTable::AddEntryCopy(const std::uint8_t* bytes, int length)
{
    std::memcpy(AddEntry(length), bytes, length);
}

bool TvkLZWStringTable::EntryEquals(int entry, const std::uint8_t* bytes, int length) const
{
    return EntryLength(entry) == length && std::memcmp(EntryBytes(entry), bytes, length) == 0;
}

int TvkLZWStringTable::FindLinear(const std::uint8_t* bytes, int length) const
{
    if (length == 1)
        return bytes[0];
    for (int entry = kFirstString; entry < m_Count; ++entry)
        if (EntryEquals(entry, bytes, length))
            return entry;
    return -1;
}

TvkLZWDecoderStream::TvkLZWDecoderStream(Tvk64BitStream& source) : Tvk64BitFilterStream(source) {}

void TvkLZWDecoderStream::Reset()
{
    Tvk64BitFilterStream::Reset();
    m_BitOffset = 0;
    m_Table.Reset();
    // No string has been read yet. FillBuffer rejects every code but a clear code in this state,
    // so each strip has to open with one.
    m_Previous = -1;
    m_Ended = false;
}

int TvkLZWDecoderStream::ReadCode()
{
    const int count = m_Table.Count();
    // The decoder adds the entry for a code one code later than the encoder does. It therefore
    // widens at a count of 511, where WriteCodeForCount widens at 512.
    const int width = count < 511 ? 9 : count < 1023 ? 10 : count < 2047 ? 11 : 12;
    Tvk64BitStream& source = Source();
    const std::int64_t position = source.Seek(0, 1);
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    const int read = source.Read(bytes, 4);
    // At most 7 + 12 = 19 bits, so the four bytes read always cover the code.
    const int bitsUsed = m_BitOffset + width;
    // A byte the code uses only in part may be missing: its bits read as zeros.
    if (read < bitsUsed / 8)
        ThrowInvalidLZWData();
    const std::uint32_t word = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                               std::uint32_t{bytes[2]} << 8 | bytes[3];
    // Gives back the bytes read ahead. A byte used only in part is read again for the next code:
    // offset 1 and width 9 make 10 bits, so the source moves on one byte and the offset becomes 2.
    source.Seek(position + bitsUsed / 8, 0);
    const int code = static_cast<int>((word << m_BitOffset) >> (32 - width));
    m_BitOffset = bitsUsed % 8;
    return code;
}

int TvkLZWDecoderStream::Output(int entry, int produced)
{
    const int length = m_Table.EntryLength(entry);
    std::memcpy(m_Decoded.Data() + produced, m_Table.EntryBytes(entry), length);
    return produced + length;
}

int TvkLZWDecoderStream::FillBuffer(int wanted)
{
    // One entry beyond wanted fits: no string is longer than the table's 4096 entries allow.
    TvkArrayBuffer::Reserve(m_Decoded, wanted + 4100);
    if (m_Ended)
        return 0;
    int produced = 0;
    while (produced < wanted)
    {
        int code = ReadCode();
        if (code == kEndCode)
        {
            // An end code before any string is invalid, but one straight behind a clear code is
            // accepted below: that is how Encode writes an empty strip.
            if (m_Previous < 0)
                ThrowInvalidLZWData();
            m_Ended = true;
            break;
        }
        if (code == kClearCode)
        {
            // Clears in a row reset an empty table again; none of them stands for a byte.
            do
            {
                m_Table.Reset();
                code = ReadCode();
            } while (code == kClearCode);
            if (code == kEndCode)
            {
                m_Ended = true;
                break;
            }
            // The table has just been reset to 258 entries and both special codes are handled
            // above, so only a single byte passes. It adds no entry, as there is no string before
            // it to extend.
            if (code >= m_Table.Count())
                ThrowInvalidLZWData();
            produced = Output(code, produced);
            m_Previous = code;
            continue;
        }
        const int count = m_Table.Count();
        // A code equal to count is allowed: it names the entry this round is about to add.
        if (m_Previous < 0 || code > count)
            ThrowInvalidLZWData();
        const int previousLength = m_Table.EntryLength(m_Previous);
        // The append may move the byte store, so the earlier entries are read after it.
        std::uint8_t* added = m_Table.AddEntry(previousLength + 1);
        std::memcpy(added, m_Table.EntryBytes(m_Previous), previousLength);
        // When the code names the new entry itself, that string starts with the previous string's
        // first byte. The input "aaa" is coded as 97, 258: on reading 258 the previous string is
        // "a", so entry 258 becomes "aa" and is output at once.
        added[previousLength] = code < count ? m_Table.EntryBytes(code)[0] : added[0];
        produced = Output(code, produced);
        m_Previous = code;
    }
    // May exceed wanted by part of the last string; it falls short only when the end code was met.
    return produced;
}

TvkLZWHashIndex::TvkLZWHashIndex(const TvkLZWStringTable& table) : m_Table(table) {}

void TvkLZWHashIndex::Reset()
{
    if (!m_Entries)
    {
        m_Entries.reset(new std::uint16_t[kBuckets * kSlots]);
        m_Keys.reset(new std::uint32_t[kBuckets * kSlots]);
    }
    TvkArrayBuffer::Reserve(m_Fills, kBuckets);
    // Only the fills are cleared. Old entries and keys may stay, because no slot at or beyond its
    // bucket's fill is read.
    std::memset(m_Fills.Data(), 0, kBuckets);
}

int TvkLZWHashIndex::Find(const std::uint8_t* bytes, int length, std::uint32_t key) const
{
    if (length == 1)
        return bytes[0];
    const int bucket = static_cast<int>(key & (kBuckets - 1));
    const int fill = m_Fills[bucket];
    if (fill == 0)
        return -1;
    // Some string of this bucket found no slot, so a miss among the 16 slots would prove nothing.
    if (fill > kSlots)
        return m_Table.FindLinear(bytes, length);
    for (int slot = bucket * kSlots; slot < bucket * kSlots + fill; ++slot)
    {
        // A key alone does not prove a match: two strings may share one.
        if (length >= kKeyedLength && m_Keys[slot] != key)
            continue;
        if (m_Table.EntryEquals(m_Entries[slot], bytes, length))
            return m_Entries[slot];
    }
    return -1;
}

void TvkLZWHashIndex::Insert(int entry, std::uint32_t key)
{
    const int bucket = static_cast<int>(key & (kBuckets - 1));
    const int fill = m_Fills[bucket];
    // A seventeenth string is stored nowhere; the fill of 17 alone tells Find to search the table.
    if (fill < kSlots)
    {
        m_Entries[bucket * kSlots + fill] = static_cast<std::uint16_t>(entry);
        m_Keys[bucket * kSlots + fill] = key;
    }
    // The fill saturates rather than wrap, so an overflowed bucket keeps its linear search.
    if (fill < 255)
        m_Fills[bucket] = static_cast<std::uint8_t>(fill + 1);
}

TvkLZWEncoder::TvkLZWEncoder() : m_Index(m_Table)
{
    InitCRC32Table(m_CRCTable);
}

void TvkLZWEncoder::ResetTables()
{
    m_Table.Reset();
    m_Index.Reset();
}

void TvkLZWEncoder::WriteCode(int code)
{
    WriteCodeForCount(code, m_Table.Count());
}

void TvkLZWEncoder::WriteCodeForCount(int code, int count)
{
    if (m_Output.Count() < m_Position + 4)
        TvkArrayBuffer::Resize(m_Output, 2 * m_Output.Count() + 1000);
    const int width = count < 512 ? 9 : count < 1024 ? 10 : count < 2048 ? 11 : 12;
    std::uint8_t* out = m_Output.Data() + m_Position;
    std::uint32_t word = std::uint32_t{out[0]} << 24 | std::uint32_t{out[1]} << 16 | std::uint32_t{out[2]} << 8 | out[3];
    // Keeps only the bits already written in the current byte. What lies behind them may be left
    // from an earlier Encode, as the output buffer is reused.
    word = m_BitOffset == 0 ? 0 : word & ~(0xFFFFFFFFu >> m_BitOffset);
    // Places the code right behind the pending bits. The clear code 256 at offset 0 in 9 bits
    // gives 0x80000000, after which the position is 1 and the offset 1.
    word |= static_cast<std::uint32_t>(code) << (32 - width - m_BitOffset);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(word >> (24 - 8 * i));
    m_Position += (m_BitOffset + width) / 8;
    m_BitOffset = (m_BitOffset + width) % 8;
}

// Extends the current string byte by byte while the table holds it. At the first miss it writes
// the code of the longest match, adds the string that missed, and starts again from the byte that
// broke the match.
void TvkLZWEncoder::Encode(const std::uint8_t* bytes, int length)
{
    ResetTables();
    m_Position = 0;
    m_BitOffset = 0;
    WriteCode(kClearCode);
    if (length > 0)
    {
        TvkArrayBuffer::Reserve(m_String, TvkLZWStringTable::kMaxEntries + 1);
        std::uint8_t* string = m_String.Data();
        int stringLength = 0;
        std::uint32_t key = 1;
        // Never written as -1: a single byte is always found, so the first round sets it before
        // any miss can occur.
        int previous = -1;
        for (int i = 0; i < length; ++i)
        {
            const std::uint8_t c = bytes[i];
            string[stringLength++] = c;
            key = LZWKeyStep(m_CRCTable, key, c);
            int found = m_Index.Find(string, stringLength, key);
            if (found < 0)
            {
                WriteCode(previous);
                // Insert goes before the append, while Count() is still the number the new entry
                // will get. The code above is written earlier still, as its width depends on the
                // count without that entry.
                m_Index.Insert(m_Table.Count(), key);
                m_Table.AddEntryCopy(string, stringLength);
                string[0] = c;
                stringLength = 1;
                key = LZWKeyStep(m_CRCTable, 1, c);
                found = c;
                // The clear code goes out before the reset, in the old table's width. The pending
                // one-byte string survives it, since single bytes need no table entry. Behind the
                // last byte no clear is needed, as only the final code and the end code follow.
                if (m_Table.Count() > kEncoderTableLimit && i + 1 < length)
                {
                    WriteCode(kClearCode);
                    ResetTables();
                }
            }
            previous = found;
        }
        WriteCode(previous);
        // A decoder adds an entry for that last code before it reads the end code, and
        // widens the end code when that entry reaches 511, 1023 or 2047.
        WriteCodeForCount(kEndCode, m_Table.Count() + 1);
    }
    else
        WriteCode(kEndCode);
    // Counts the last, partly filled byte as output; its unused low bits are already 0.
    if (m_BitOffset != 0)
    {
        ++m_Position;
        m_BitOffset = 0;
    }
}
