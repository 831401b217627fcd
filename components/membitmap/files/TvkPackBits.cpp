// PackBits, TIFF compression 32773: the decoder stream of the reader and the row encoder of the writer.
#include "TvkPackBits.h"

#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cstring>

namespace
{
// Decodes and encodes run-length packets whose header byte selects the content: 0 to 127 means
// header + 1 literal bytes, 129 to 255 means one byte repeated 257 - header times, and 128 is
// skipped. The decoder consumes whole packets, so nothing is left half read between calls. The
// encoder appends row after row to one buffer until Encode resets the count.
[[noreturn]] void ThrowPackBitsError()
{
    throw TvkException(TranslateText(wxString::FromUTF8("遇到无效的 PackBits 数据")));
}
}

int TvkPackBitsDecoderStream::FillBuffer(int wanted)
{
    // With wanted - 1 bytes produced, another packet may still add 128, hence the headroom.
    TvkArrayBuffer::Reserve(m_Decoded, wanted + 128);
    std::uint8_t* out = m_Decoded.Data();
    int produced = 0;
    while (produced < wanted)
    {
        std::uint8_t header;
        // Data may end only here, between packets; the caller then gets fewer bytes than wanted.
        if (Source().Read(&header, 1) != 1)
            break;
        if (header < 128)
        {
            const int count = header + 1;
            if (Source().Read(out + produced, count) != count)
                ThrowPackBitsError();
            produced += count;
        }
        else if (header > 128)
        {
            std::uint8_t value;
            if (Source().Read(&value, 1) != 1)
                ThrowPackBitsError();
            const int count = 257 - header;
            std::memset(out + produced, value, count);
            produced += count;
        }
    }
    return produced;
}

void TvkPackBitsEncoder::Encode(const std::uint8_t* data, int size, int rowLength)
{
    m_Count = 0;
    // Packets never cross a row: 10 bytes with rowLength 4 are packed as 4, 4 and 2.
    const int part = rowLength > 0 ? rowLength : size;
    for (int start = 0; start < size; start += part)
        EncodeRow(data + start, std::min(part, size - start));
}

void TvkPackBitsEncoder::EncodeRow(const std::uint8_t* data, int length)
{
    // PackBitsEncodeRow does no bounds checking, so the worst case must fit beforehand.
    if (m_Output.Count() < m_Count + PackBitsBound(length))
        TvkArrayBuffer::Resize(m_Output, 2 * m_Output.Count() + PackBitsBound(length) + 10000);
    int packed = 0;
    PackBitsEncodeRow(data, length, m_Output.Data() + m_Count, packed);
    m_Count += packed;
}

void PackBitsEncodeRow(const std::uint8_t* source, int length, std::uint8_t* destination, int& packedLength)
{
    int pos = 0;
    int out = 0;
    int literalHeader = -1; // where the open literal's header byte is, -1 for none
    while (pos < length)
    {
        const std::uint8_t b = source[pos];
        const int limit = std::min(length - pos, 128);
        int run = 1;
        while (run < limit && source[pos + run] == b)
            ++run;
        // Pairs stay literal: A A B becomes 2, A, A, B.
        if (run > 2)
        {
            // Wraps modulo 256: a run of 3 gives 254, decoded as 257 - 254 = 3.
            destination[out++] = static_cast<std::uint8_t>(1 - run);
            destination[out++] = b;
            pos += run;
            literalHeader = -1;
            continue;
        }
        if (literalHeader >= 0)
        {
            // The header holds the length minus one, so 127 marks a full literal of 128 bytes.
            if (++destination[literalHeader] == 127)
                literalHeader = -1;
        }
        else
        {
            literalHeader = out;
            destination[out++] = 0;
        }
        destination[out++] = b;
        ++pos;
    }
    packedLength = out;
}
