// The binary PPM image that dcraw writes: header tokens and rows, read from output that
// arrives piece by piece.
#pragma once

#include <string>

// Output of a running program, or bytes in memory.
class TvkByteSource
{
public:
    virtual ~TvkByteSource() = default;
    // Up to maximum bytes that have arrived; 0 with ended false when none has yet, and 0
    // with ended true once the output is over.
    virtual int ReadSome(void* buffer, int maximum, bool& ended) = 0;
    // Blocks until more may have arrived; checks for cancellation (TvkAbort).
    virtual void WaitForBytes() = 0;
};

struct TvkPpmHeader
{
    int width = 0;
    int height = 0;
    int maxValue = 0;
    bool ended = false; // the output ended within the header; the fields are not valid
};

// The next token: blanks, tabs and line breaks end it and are skipped before it; at most 100
// characters are kept. Empty only when the output has ended.
std::string ReadPpmToken(TvkByteSource& source);
// "P6", then width and height of 1..INT32_MAX (a row of 16-bit RGB within 32-bit byte
// counts) and a maximum value of 256..65535 (16-bit samples) as base-10 integers within the
// first 4096 bytes; any other header throws "DCRaw 返回无效的 PPM 格式".
TvkPpmHeader ReadPpmHeader(TvkByteSource& source);
// Reads count bytes into buffer; false when the output ended first.
bool ReadPpmBytes(TvkByteSource& source, void* buffer, int count);
[[noreturn]] void ThrowInvalidPpm();
