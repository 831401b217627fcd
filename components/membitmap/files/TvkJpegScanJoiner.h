// Joining the bit strings of a scan's bands into the scan's entropy-coded bytes.
#pragma once

#include "TvkJpegBitString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The bands' bits follow each other without regard to byte boundaries; each 0xFF byte is
// followed by a 0 byte, and the last byte is filled up with ones, as libjpeg's Huffman coder
// writes them.
class TvkJpegScanJoiner
{
public:
    // write takes the bytes in order, in chunks of up to some 64 KB.
    explicit TvkJpegScanJoiner(std::function<void(const std::uint8_t* bytes, std::size_t count)> write);

    // Joins the bands, in order, behind the bits joined before. Where a band's bits fall within
    // the bytes follows from the lengths of all before it, so each band's words are shifted into
    // its bytes on its own, in place, on this thread and up to helpers workers; this thread then
    // only copies the bytes out, stuffing a 0 behind each 0xFF, calling beforeBand(index) before
    // each band's.
    void Append(std::vector<TvkJpegBitString> bands, int helpers,
                const std::function<void(std::size_t index)>& beforeBand);
    // Writes the bytes still held, the last one filled up with ones.
    void Finish();

private:
    // Writes the bytes a band completes, its words turned into bytes for its bits to start
    // shift bits into its first byte, beyond the byte after its words; its last byte, unless
    // the band fills it, is left begun.
    void PutBand(const TvkJpegBitString& band, int shift, std::uint8_t beyond);
    void PutStuffed(const std::uint8_t* bytes, std::size_t count);
    void PutByte(std::uint8_t byte);
    void Flush();

    std::function<void(const std::uint8_t*, std::size_t)> m_Write;
    std::vector<std::uint8_t> m_Bytes;
    std::size_t m_Used = 0;
    // The byte begun and not yet written: its highest m_Pending bits (fewer than 8), the rest 0.
    std::uint8_t m_Begun = 0;
    int m_Pending = 0;
};
