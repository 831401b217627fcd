// Helpers of the codec tests: decoding a whole memory stream through a filter stream, MSB-first code writing, test data.
#pragma once

#include "Tvk64BitFilterStream.h"
#include "Tvk64BitMemoryStream.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace codectest
{
inline void Fill(Tvk64BitMemoryStream& stream, const std::vector<std::uint8_t>& bytes)
{
    stream.SetSize(0);
    stream.Seek(0, 0);
    if (!bytes.empty())
        stream.Write(bytes.data(), static_cast<int>(bytes.size()));
    stream.Seek(0, 0);
}

// Everything the decoder gives for the source's bytes, read step bytes at a time.
template <class Decoder>
std::vector<std::uint8_t> DecodeAll(const std::vector<std::uint8_t>& encoded, int step = 1000)
{
    Tvk64BitMemoryStream source;
    Fill(source, encoded);
    Decoder decoder(source);
    decoder.Reset();
    std::vector<std::uint8_t> decoded;
    std::vector<std::uint8_t> part(step);
    for (int read; (read = decoder.Read(part.data(), step)) > 0;)
        decoded.insert(decoded.end(), part.begin(), part.begin() + read);
    return decoded;
}

// Codes of the given widths packed most significant bit first, the last byte padded with zeros.
class CodeWriter
{
public:
    void Put(std::uint32_t code, int width)
    {
        for (int bit = width - 1; bit >= 0; --bit)
        {
            if (m_Bits % 8 == 0)
                m_Bytes.push_back(0);
            if ((code >> bit) & 1)
                m_Bytes.back() |= static_cast<std::uint8_t>(0x80 >> (m_Bits % 8));
            ++m_Bits;
        }
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<std::uint8_t> m_Bytes;
    long m_Bits = 0;
};

// Random bytes, or runs of random length (1 to maxRun) of random bytes, from a fixed start value.
inline std::vector<std::uint8_t> TestBytes(std::size_t size, unsigned start, int maxRun = 1)
{
    std::mt19937 generator(start);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size);
    while (bytes.size() < size)
    {
        const auto value = static_cast<std::uint8_t>(generator());
        const std::size_t run = 1 + generator() % static_cast<unsigned>(maxRun);
        for (std::size_t i = 0; i < run && bytes.size() < size; ++i)
            bytes.push_back(value);
    }
    return bytes;
}
}
