// The ZIP (Deflate) decoder stream of the TIFF reader, TIFF compressions 8 and 32946.
#pragma once

#include "Tvk64BitFilterStream.h"
#include "TvkByteBuffer.h"

#include <memory>

struct z_stream_s;

// Decodes from the source's position, reading it in blocks of 10,000 bytes; Reset before each strip.
class TvkZLibDecoderStream : public Tvk64BitFilterStream
{
public:
    explicit TvkZLibDecoderStream(Tvk64BitStream& source);
    ~TvkZLibDecoderStream() override;
    void Reset() override;

protected:
    // May deliver up to 65,536 bytes beyond wanted; zlib failures throw "ZIP decompression error #%d".
    int FillBuffer(int wanted) override;

private:
    void EndInflate();

    TvkByteBuffer m_Input;
    int m_InputPosition = 0;
    int m_InputCount = 0;
    std::unique_ptr<z_stream_s> m_Zip;
    bool m_Active = false;
    bool m_Ended = false;
};
