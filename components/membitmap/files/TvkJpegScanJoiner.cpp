// Joining the bit strings of a scan's bands into the scan's entropy-coded bytes.
#include "TvkJpegScanJoiner.h"

#include "TvkRowBandWorkers.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace
{
constexpr std::size_t kChunkBytes = 64 * 1024;
// What a put may add beyond kChunkBytes: the 0 stuffed behind a 0xFF that fills the chunk.
constexpr std::size_t kPutBytes = 1;
constexpr std::size_t kChunkBandBytes = TvkJpegBitString::kChunkWords * 4;

std::int64_t WordCount(const TvkJpegBitString& band)
{
    return (band.Size() + 31) / 32;
}

// Where the band's byte at index lies, once ShiftIntoBytes has turned its words into bytes.
const std::uint8_t* BandByte(const TvkJpegBitString& band, std::size_t index)
{
    const std::uint32_t* chunk = band.Chunks()[index / kChunkBandBytes].get();
    return reinterpret_cast<const std::uint8_t*>(chunk) + index % kChunkBandBytes;
}

std::uint32_t BigEndian(std::uint32_t word)
{
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap32(word);
    else
        return word;
}

// Turns the band's words, in place, into the bytes its bits fill when they start shift (0 to
// 7) bits into a byte: the first byte's highest shift bits 0, the first byte first in memory.
// Returns the byte after the words, whose highest shift bits are the band's last bits. The
// bits after the band's end stay 0, as Close leaves them.
std::uint8_t ShiftIntoBytes(TvkJpegBitString& band, int shift)
{
    std::int64_t words = WordCount(band);
    // The word before, in the high half.
    std::uint64_t before = 0;
    for (const std::unique_ptr<std::uint32_t[]>& chunk : band.Chunks())
    {
        std::uint32_t* word = chunk.get();
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(words, TvkJpegBitString::kChunkWords));
        for (std::size_t i = 0; i < count; ++i)
        {
            const std::uint64_t pair = before | word[i];
            word[i] = BigEndian(static_cast<std::uint32_t>(pair >> shift));
            before = pair << 32;
        }
        words -= static_cast<std::int64_t>(count);
    }
    return static_cast<std::uint8_t>(before >> (24 + shift));
}
}

TvkJpegScanJoiner::TvkJpegScanJoiner(std::function<void(const std::uint8_t* bytes, std::size_t count)> write)
    : m_Write(std::move(write)), m_Bytes(kChunkBytes + kPutBytes)
{
}

void TvkJpegScanJoiner::Append(std::vector<TvkJpegBitString> bands, int helpers,
                               const std::function<void(std::size_t index)>& beforeBand)
{
    const int count = static_cast<int>(bands.size());
    std::vector<int> shifts(bands.size());
    int shift = m_Pending;
    for (std::size_t i = 0; i < bands.size(); ++i)
    {
        shifts[i] = shift;
        shift = static_cast<int>((shift + bands[i].Size()) % 8);
    }
    std::vector<std::uint8_t> beyond(bands.size());
    const std::function<void(int)> turn = [&](int i) {
        const auto at = static_cast<std::size_t>(i);
        beyond[at] = ShiftIntoBytes(bands[at], shifts[at]);
    };
    if (helpers > 0 && count > 1)
        TvkRowBandWorkers::Shared().Run(count, std::min(helpers, count - 1), turn);
    else
        for (int i = 0; i < count; ++i)
            turn(i);
    for (std::size_t i = 0; i < bands.size(); ++i)
    {
        beforeBand(i);
        PutBand(bands[i], shifts[i], beyond[i]);
    }
}

void TvkJpegScanJoiner::Finish()
{
    if (m_Pending > 0)
        PutByte(static_cast<std::uint8_t>(m_Begun | (0xFFu >> m_Pending)));
    m_Pending = 0;
    m_Begun = 0;
    Flush();
}

void TvkJpegScanJoiner::PutBand(const TvkJpegBitString& band, int shift, std::uint8_t beyond)
{
    if (band.Size() == 0)
        return;
    const auto wordBytes = static_cast<std::size_t>(WordCount(band)) * 4;
    const auto byteAt = [&](std::size_t index) { return index < wordBytes ? *BandByte(band, index) : beyond; };
    const std::int64_t end = shift + band.Size();
    // Bytes the band completes, the first one shared with the bits before unless shift is 0.
    const auto complete = static_cast<std::size_t>(end / 8);
    const auto first = static_cast<std::uint8_t>(m_Begun | byteAt(0));
    if (complete == 0)
    {
        m_Begun = first;
        m_Pending = static_cast<int>(end);
        return;
    }
    PutByte(first);
    // The bytes between lie in the words: a band ends at most 7 bits into the byte after them.
    for (std::size_t at = 1; at < complete;)
    {
        const std::size_t inChunk = at % kChunkBandBytes;
        const std::size_t run = std::min(complete - at, kChunkBandBytes - inChunk);
        PutStuffed(BandByte(band, at), run);
        at += run;
    }
    m_Pending = static_cast<int>(end % 8);
    m_Begun = m_Pending > 0 ? byteAt(complete) : 0;
}

void TvkJpegScanJoiner::PutStuffed(const std::uint8_t* bytes, std::size_t count)
{
    while (count > 0)
    {
        std::size_t run = std::min(count, kChunkBytes - m_Used);
        const void* stuffed = std::memchr(bytes, 0xFF, run);
        if (stuffed)
            run = static_cast<std::size_t>(static_cast<const std::uint8_t*>(stuffed) - bytes) + 1;
        std::memcpy(m_Bytes.data() + m_Used, bytes, run);
        m_Used += run;
        if (stuffed)
            m_Bytes[m_Used++] = 0;
        bytes += run;
        count -= run;
        if (m_Used >= kChunkBytes)
            Flush();
    }
}

void TvkJpegScanJoiner::PutByte(std::uint8_t byte)
{
    m_Bytes[m_Used++] = byte;
    if (byte == 0xFF)
        m_Bytes[m_Used++] = 0;
    if (m_Used >= kChunkBytes)
        Flush();
}

void TvkJpegScanJoiner::Flush()
{
    if (m_Used > 0)
        m_Write(m_Bytes.data(), m_Used);
    m_Used = 0;
}
