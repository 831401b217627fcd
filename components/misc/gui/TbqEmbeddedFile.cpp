// Files compiled into the program as rows of byte chunks, and putting a row together again.
#include "TbqEmbeddedFile.h"

#include "TvkException.h"

#include <algorithm>
#include <cstring>

// The end iterator becomes null here, so a caller needs no table bounds to tell a miss.
const TbqEmbeddedFile* FindEmbeddedFile(const TbqEmbeddedFile* table, std::size_t count, std::string_view name)
{
    const auto* end = table + count;
    const auto* found = std::find_if(table, end, [name](const TbqEmbeddedFile& file) { return file.name == name; });
    return found == end ? nullptr : found;
}

std::vector<unsigned char> JoinEmbeddedChunks(const TbqEmbeddedFile& file)
{
    // Checked before the cast below, where a negative size would turn into a huge unsigned one.
    TVK_ASSERT(file.size >= 0 && file.size <= kEmbeddedChunkBytes * kEmbeddedChunkCount);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(file.size));
    std::size_t joined = 0;
    for (const unsigned char* chunk : file.chunks)
    {
        if (joined == bytes.size())
            break;
        TVK_ASSERT(chunk != nullptr);
        // A file of 150000 bytes takes 65000, 65000 and then 20000; the fourth pass breaks before
        // looking at its null pointer.
        const std::size_t part = std::min<std::size_t>(kEmbeddedChunkBytes, bytes.size() - joined);
        std::memcpy(bytes.data() + joined, chunk, part);
        joined += part;
    }
    return bytes;
}
