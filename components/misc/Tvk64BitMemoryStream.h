// A stream held in memory in blocks of 65536 bytes.
#pragma once

#include "Tvk64BitStream.h"

#include <cstddef>
#include <map>
#include <memory>

// A block is allocated by the first write into it; bytes no write reached read as
// zeros, so a far seek or SetSize costs no memory and growing never copies.
class Tvk64BitMemoryStream : public Tvk64BitStream
{
public:
    static constexpr int kBlockSize = 65536;

    Tvk64BitMemoryStream() = default;

    // A negative size counts as 0; the position does not change.
    void SetSize(std::int64_t size) override;
    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    // A negative result becomes 0; a position beyond the end grows the stream to it.
    std::int64_t Seek(std::int64_t offset, int origin) override;

    std::size_t GetAllocatedBlockCount() const { return m_Blocks.size(); }

private:
    using Block = std::unique_ptr<std::uint8_t[]>;

    std::uint8_t* WritableBlock(std::int64_t index);

    std::map<std::int64_t, Block> m_Blocks;
    std::int64_t m_Position = 0;
    std::int64_t m_Size = 0;
};
