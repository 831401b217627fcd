// Reads arbitrary bytes as dcraw's PPM header and rows, arriving in pieces whose sizes the
// first byte chooses, with empty reads in between.
#include "TvkException.h"
#include "TvkPpmStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
class PiecewiseBytes : public TvkByteSource
{
public:
    PiecewiseBytes(const std::uint8_t* data, std::size_t size, int pieceSize)
        : m_Data(data), m_Size(size), m_PieceSize(pieceSize)
    {
    }
    int ReadSome(void* buffer, int maximum, bool& ended) override
    {
        ended = m_Position >= m_Size;
        // Every other read finds nothing yet, as a pipe often does.
        m_Empty = !m_Empty;
        if (ended || m_Empty)
            return 0;
        const int count = static_cast<int>(std::min<std::size_t>({static_cast<std::size_t>(maximum),
                                                                   static_cast<std::size_t>(m_PieceSize),
                                                                   m_Size - m_Position}));
        std::memcpy(buffer, m_Data + m_Position, static_cast<std::size_t>(count));
        m_Position += static_cast<std::size_t>(count);
        return count;
    }
    void WaitForBytes() override {}

private:
    const std::uint8_t* m_Data;
    std::size_t m_Size;
    std::size_t m_Position = 0;
    int m_PieceSize;
    bool m_Empty = false;
};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    PiecewiseBytes source(data + 1, size - 1, data[0] % 64 + 1);
    try
    {
        const TvkPpmHeader header = ReadPpmHeader(source);
        if (header.ended)
            return 0;
        // A few rows at most: the header may promise far more than the input holds.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(std::min(header.width, 4096)) * 6);
        for (int y = 0; y < std::min(header.height, 16); ++y)
            if (!ReadPpmBytes(source, row.data(), static_cast<int>(row.size())))
                break;
    }
    catch (const TvkException&)
    {
        // A refused header is the expected outcome.
    }
    return 0;
}
