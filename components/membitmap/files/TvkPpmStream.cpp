// The binary PPM image that dcraw writes: header tokens and rows, read from output that
// arrives piece by piece.
#include "TvkPpmStream.h"

#include "TvkException.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace
{
// Assertions of this reader name the decoder's source, as its messages always did.
const char kSource[] = "components\\membitmap\\TvkDCRaw";
constexpr std::size_t kMaximumTokenLength = 100;
constexpr std::int64_t kBytesPerPixel = 6;
// Far more than any header dcraw writes; output that keeps arriving without completing the
// header would otherwise be read forever, as it never leaves time for a cancellation check.
constexpr int kMaximumHeaderBytes = 4096;

bool IsSeparator(char ch)
{
    return ch == '\t' || ch == '\n' || ch == '\r' || ch == ' ';
}

// A token of decimal digits only, within [low, high]; -1 otherwise.
std::int64_t DecimalIn(const std::string& token, std::int64_t low, std::int64_t high)
{
    if (token.empty() || token.size() > 10)
        return -1;
    std::int64_t value = 0;
    for (const char ch : token)
    {
        if (ch < '0' || ch > '9')
            return -1;
        value = value * 10 + (ch - '0');
    }
    return value >= low && value <= high ? value : -1;
}

// The source, refused as an invalid header once it has delivered kMaximumHeaderBytes.
class HeaderBytes : public TvkByteSource
{
public:
    explicit HeaderBytes(TvkByteSource& source) : m_Source(source) {}
    int ReadSome(void* buffer, int maximum, bool& ended) override
    {
        if (m_Left <= 0)
            ThrowInvalidPpm();
        const int got = m_Source.ReadSome(buffer, std::min(maximum, m_Left), ended);
        m_Left -= got;
        return got;
    }
    void WaitForBytes() override { m_Source.WaitForBytes(); }

private:
    TvkByteSource& m_Source;
    int m_Left = kMaximumHeaderBytes;
};
}

void ThrowInvalidPpm()
{
    // Not translated: a fault of the outside program, not of the user's input.
    throw TvkException(wxString::FromUTF8("DCRaw 返回无效的 PPM 格式"));
}

std::string ReadPpmToken(TvkByteSource& source)
{
    std::string token;
    for (;;)
    {
        char ch = 0;
        bool ended = false;
        const int bytesRead = source.ReadSome(&ch, 1, ended);
        if (ended)
            return token;
        if (bytesRead == 0)
        {
            source.WaitForBytes();
            continue;
        }
        if (bytesRead != 1)
            ThrowAssertionFailure("bytesread == 1", kSource, 313);
        if (IsSeparator(ch))
        {
            if (!token.empty())
                return token;
        }
        else if (token.size() < kMaximumTokenLength)
            token += ch;
    }
}

TvkPpmHeader ReadPpmHeader(TvkByteSource& source)
{
    TvkPpmHeader header;
    HeaderBytes headerBytes(source);
    std::string tokens[4];
    for (std::string& token : tokens)
    {
        token = ReadPpmToken(headerBytes);
        if (token.empty())
        {
            header.ended = true;
            return header;
        }
        if (tokens[0] != "P6")
            ThrowInvalidPpm();
    }
    const std::int64_t width = DecimalIn(tokens[1], 1, INT32_MAX);
    const std::int64_t height = DecimalIn(tokens[2], 1, INT32_MAX);
    // An 8-bit image would be read as 16-bit samples: refuse it rather than scramble it.
    const std::int64_t maxValue = DecimalIn(tokens[3], 256, 65535);
    // A row of 16-bit RGB samples must be addressable with 32-bit byte counts.
    if (width < 0 || height < 0 || maxValue < 0 || width * kBytesPerPixel > INT32_MAX)
        ThrowInvalidPpm();
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    header.maxValue = static_cast<int>(maxValue);
    return header;
}

bool ReadPpmBytes(TvkByteSource& source, void* buffer, int count)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (count > 0)
    {
        bool ended = false;
        const int got = source.ReadSome(bytes, count, ended);
        if (ended)
            return false;
        if (got == 0)
            source.WaitForBytes();
        bytes += got;
        count -= got;
    }
    return true;
}
