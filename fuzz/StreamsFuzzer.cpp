// Drives the read buffer and the memory stream with arbitrary operation sequences and
// compares them with plain reads and with a byte-vector model.
#include "Tvk64BitInputStreamBuffer.h"
#include "Tvk64BitMemoryStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Reads operation fields from the input, giving zeros once it is used up.
class OperationReader
{
public:
    OperationReader(const std::uint8_t* data, std::size_t size) : m_Data(data), m_Size(size) {}

    bool AtEnd() const { return m_Position >= m_Size; }
    // Bytes join high byte first: 01 02 gives 258 for Next(2), and a lone 01 at the end gives 256,
    // the lacking byte counting as zero. While input is left, a call uses up at least one byte,
    // which is what ends the AtEnd loops below.
    std::uint32_t Next(int bytes)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | (m_Position < m_Size ? m_Data[m_Position++] : 0);
        return value;
    }

private:
    // Borrowed, not copied: the input must outlive the reader.
    const std::uint8_t* m_Data;
    std::size_t m_Size;
    std::size_t m_Position = 0;
};

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

std::int64_t SignedOffset(std::uint32_t raw)
{
    // The cast comes before the subtraction because an unsigned difference would wrap instead of
    // going negative. Results run from -20000 to 19999: 5 gives -19995.
    return static_cast<std::int64_t>(raw % 40000) - 20000;
}

// Reads and seeks through the buffer must equal the same calls on an unbuffered copy.
void CompareBufferWithDirectReads(const std::uint8_t* data, std::size_t size)
{
    // The first half of the input, at most 20000 bytes, becomes the content and the rest the
    // operations: 101 bytes give 50 and 51.
    const std::size_t contentSize = std::min<std::size_t>(size / 2, 20000);
    Tvk64BitMemoryStream source;
    Tvk64BitMemoryStream direct;
    source.Write(data, static_cast<int>(contentSize));
    direct.Write(data, static_cast<int>(contentSize));
    // Writing leaves both positions at the end, so they are rewound before the buffer is attached.
    source.Seek(0, 0);
    direct.Seek(0, 0);
    Tvk64BitInputStreamBuffer buffer(source);
    OperationReader operations(data + contentSize, size - contentSize);
    // Counts stay below 9000, so a read always fits.
    std::vector<std::uint8_t> fromBuffer(9000);
    std::vector<std::uint8_t> fromDirect(9000);
    while (!operations.AtEnd())
    {
        const std::uint32_t kind = operations.Next(1) % 4;
        if (kind <= 1)
        {
            const int count = static_cast<int>(operations.Next(2) % 9000);
            const int got = buffer.Read(fromBuffer.data(), count);
            // The counts are compared first, so that got is a valid length for both arrays in the
            // comparison that follows.
            Require(got == direct.Read(fromDirect.data(), count));
            Require(std::memcmp(fromBuffer.data(), fromDirect.data(), got) == 0);
        }
        else if (kind == 2)
        {
            const std::int64_t offset = SignedOffset(operations.Next(2));
            const int origin = static_cast<int>(operations.Next(1) % 3);
            Require(buffer.Seek(offset, origin) == direct.Seek(offset, origin));
        }
        else
        {
            // A reader moving the source itself, then resynchronising.
            const std::int64_t target = operations.Next(2) % 30000;
            // The target may lie beyond the content, which has at most 20000 bytes. The direct
            // stream makes the same move, or the next comparison would start from different
            // places.
            source.Seek(target, 0);
            direct.Seek(target, 0);
            buffer.Resync();
        }
    }
}

// The memory stream must behave as a byte vector with a position.
void CompareMemoryWithVectorModel(const std::uint8_t* data, std::size_t size)
{
    Tvk64BitMemoryStream stream;
    std::vector<std::uint8_t> model;
    std::int64_t position = 0;
    OperationReader operations(data, size);
    std::vector<std::uint8_t> scratch(140000);
    while (!operations.AtEnd())
    {
        const std::uint32_t kind = operations.Next(1) % 4;
        if (kind == 0)
        {
            const int count = static_cast<int>(operations.Next(3) % 140000);
            const std::uint8_t fill = static_cast<std::uint8_t>(operations.Next(1));
            std::fill(scratch.begin(), scratch.begin() + count, fill);
            Require(stream.Write(scratch.data(), count) == count);
            // Only a write past the end grows the model: with 10 bytes, position 8 and count 5 it
            // becomes 13, while a write inside leaves the size alone.
            if (position + count > static_cast<std::int64_t>(model.size()))
                model.resize(position + count, 0);
            std::fill(model.begin() + position, model.begin() + position + count, fill);
            position += count;
        }
        else if (kind == 1)
        {
            const int count = static_cast<int>(operations.Next(3) % 140000);
            const int got = stream.Read(scratch.data(), count);
            // A read stops at the end: with 10 bytes, position 8 and count 5 the stream must
            // return 3.
            const std::int64_t available = std::max<std::int64_t>(0, static_cast<std::int64_t>(model.size()) - position);
            Require(got == std::min<std::int64_t>(count, available));
            if (got > 0)
                Require(std::equal(scratch.begin(), scratch.begin() + got, model.begin() + position));
            position += got;
        }
        else if (kind == 2)
        {
            const std::int64_t offset = static_cast<std::int64_t>(operations.Next(3) % 400000) - 200000;
            const int origin = static_cast<int>(operations.Next(1) % 3);
            const std::int64_t base = origin == 0 ? 0 : origin == 1 ? position : static_cast<std::int64_t>(model.size());
            // A target before the start is held at 0: position 100 with offset -300 from origin 1
            // gives 0. One past the end extends the model with zeros, as the stream's own seek is
            // expected to do.
            position = std::max<std::int64_t>(0, base + offset);
            if (position > static_cast<std::int64_t>(model.size()))
                model.resize(position, 0);
            Require(stream.Seek(offset, origin) == position);
        }
        else
        {
            // Sizes from -1000 to 298999; a negative one must act as 0. The position is left
            // alone, even when the cut falls below it.
            const std::int64_t newSize = static_cast<std::int64_t>(operations.Next(3) % 300000) - 1000;
            stream.SetSize(newSize);
            model.resize(std::max<std::int64_t>(newSize, 0), 0);
        }
        // GetSize seeks back to the position, which grows a stream cut below it.
        if (position > static_cast<std::int64_t>(model.size()))
            model.resize(position, 0);
        Require(stream.GetSize() == static_cast<std::int64_t>(model.size()));
        // The one extra block covers a partly filled last one. Blocks kept after a large cut would
        // break this bound.
        Require(stream.GetAllocatedBlockCount() <= model.size() / Tvk64BitMemoryStream::kBlockSize + 1);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Without this return, data[0] would not exist and size - 1 would wrap to a huge length.
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        CompareBufferWithDirectReads(data + 1, size - 1);
    else
        CompareMemoryWithVectorModel(data + 1, size - 1);
    return 0;
}
