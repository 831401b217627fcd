// Files compiled into the program as rows of byte chunks, and putting a row together again.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// A compiler limits the size of one array literal, so a file is held in pieces.
constexpr int kEmbeddedChunkBytes = 65000;
constexpr int kEmbeddedChunkCount = 4;

// One file as cmake/OrvexEmbedFileTable.cmake writes it: the pointers past the last chunk
// are null.
struct TbqEmbeddedFile
{
    const char* name;
    int size;
    const unsigned char* chunks[kEmbeddedChunkCount];
};

// The row whose name equals the whole of name exactly (letter case included); null when none
// does.
const TbqEmbeddedFile* FindEmbeddedFile(const TbqEmbeddedFile* table, std::size_t count, std::string_view name);

// The file's bytes: each chunk in order contributes at most kEmbeddedChunkBytes, until the
// size is reached.
std::vector<unsigned char> JoinEmbeddedChunks(const TbqEmbeddedFile& file);
