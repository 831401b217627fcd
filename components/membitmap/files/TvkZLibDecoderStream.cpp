// The ZIP (Deflate) decoder stream of the TIFF reader, TIFF compressions 8 and 32946.
#include "TvkZLibDecoderStream.h"

#include "TvkException.h"
#include "TvkTranslation.h"

#include <zlib.h>

#include <cstring>

namespace
{
// Inflates one zlib stream from the source into m_Decoded, on demand. FillBuffer refills m_Input
// when it is used up, starts zlib at the first input and keeps the unread input for its next call.
// Once m_Ended is set, it produces nothing more until Reset.
constexpr int kInputBlock = 10000;
constexpr int kOutputSurplus = 65536;

[[noreturn]] void ThrowZipError(int code)
{
    throw TvkException(wxString::Format(TranslateText("ZIP decompression error #%d"), code));
}
}

TvkZLibDecoderStream::TvkZLibDecoderStream(Tvk64BitStream& source)
    : Tvk64BitFilterStream(source), m_Zip(new z_stream_s)
{
    // inflateInit reads the allocator fields; null ones select zlib's own allocator.
    std::memset(m_Zip.get(), 0, sizeof(z_stream_s));
}

TvkZLibDecoderStream::~TvkZLibDecoderStream()
{
    EndInflate();
}

// May be called repeatedly; m_Active ensures that inflateEnd runs once for each successful
// inflateInit.
void TvkZLibDecoderStream::EndInflate()
{
    if (m_Active)
        inflateEnd(m_Zip.get());
    m_Active = false;
}

void TvkZLibDecoderStream::Reset()
{
    Tvk64BitFilterStream::Reset();
    m_InputPosition = 0;
    m_InputCount = 0;
    m_Ended = false;
    EndInflate();
    std::memset(m_Zip.get(), 0, sizeof(z_stream_s));
}

int TvkZLibDecoderStream::FillBuffer(int wanted)
{
    const int room = wanted + kOutputSurplus;
    TvkArrayBuffer::Reserve(m_Decoded, room);
    TvkArrayBuffer::Reserve(m_Input, kInputBlock);
    int produced = 0;
    while (!m_Ended && produced < wanted)
    {
        if (m_InputPosition >= m_InputCount)
        {
            m_InputPosition = 0;
            m_InputCount = Source().Read(m_Input.Data(), kInputBlock);
            if (m_InputCount <= 0)
            {
                // A source that runs out before the end of the zlib data is no error here: the
                // bytes produced so far are returned.
                m_InputCount = 0;
                m_Ended = true;
                break;
            }
        }
        z_stream_s& zip = *m_Zip;
        if (!m_Active)
        {
            const int result = inflateInit(&zip);
            if (result != Z_OK)
                ThrowZipError(result);
            m_Active = true;
        }
        zip.next_in = m_Input.Data() + m_InputPosition;
        zip.avail_in = static_cast<uInt>(m_InputCount - m_InputPosition);
        zip.next_out = m_Decoded.Data() + produced;
        // As produced is below wanted here, zlib gets room for more than 65,536 bytes in each
        // round.
        zip.avail_out = static_cast<uInt>(room - produced);
        const int result = inflate(&zip, Z_SYNC_FLUSH);
        // Input that zlib left over is used next: with 10,000 bytes read and 300 left, the
        // position becomes 9,700.
        m_InputPosition = m_InputCount - static_cast<int>(zip.avail_in);
        produced = room - static_cast<int>(zip.avail_out);
        if (result == Z_STREAM_END)
        {
            EndInflate();
            m_Ended = true;
        }
        else if (result != Z_OK)
            ThrowZipError(result);
    }
    return produced;
}
