// Radiance HDR parts that need no bitmap: the header parser and the RGBE pixel conversions.
#include "TvkRadiance.h"

#include "Tvk64BitStream.h"
#include "TbqTextEncoding.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
// Parses the text header of a Radiance HDR stream and converts pixels between RGBE bytes and
// floats. ReadRadianceHeader first has ReadHeaderBytes find the end of the header and fetch it
// whole, which leaves the stream at the first byte after the resolution line. It then goes through
// the lines, and ParseResolutionLine takes the last one apart word by word. Anything but
// 32-bit_rle_rgbe data in -Y +X order ends in an exception. The two pixel conversions share no
// state with the parser.
constexpr int kMaxHeaderBytes = 99999;

[[noreturn]] void ThrowRadiance(const char* text)
{
    throw TvkException(TranslateText(wxString::FromUTF8(text)));
}

[[noreturn]] void ThrowUnsupportedOrientation()
{
    ThrowRadiance("不被支持的 HDR Radiance 文件。只有文件在 '-Y +X' 配置是被支持的。");
}

// 255 x 2^119: a larger component would need an exponent byte above 255.
constexpr float kLargestRgbe = 0x1.FEp+126f;

// NaN and negative values give 0, larger values (+inf too) the largest one RGBE holds.
float UsableComponent(float value)
{
    return value > 0.0f ? std::min(value, kLargestRgbe) : 0.0f;
}

// Reads up to and including the line feed that ends the line after the empty line.
std::vector<char> ReadHeaderBytes(Tvk64BitStream& stream)
{
    const std::int64_t start = stream.Seek(0, 1);
    std::int64_t count = 0;
    bool sawEmptyLine = false;
    char previous = 0;
    for (;;)
    {
        char byte;
        // Covers both the end of the stream and a header that is too long; exactly 99999 bytes
        // still pass.
        if (stream.Read(&byte, 1) != 1 || ++count > kMaxHeaderBytes)
            ThrowInvalidRadianceFile();
        if (byte == '\n')
        {
            if (sawEmptyLine)
                break;
            // Two line feeds in a row make an empty line. The next line feed then ends the
            // resolution line and with it the header.
            sawEmptyLine = previous == '\n';
        }
        previous = byte;
    }
    std::vector<char> bytes(static_cast<std::size_t>(count));
    // The search above went byte by byte, so the stream goes back and the header is read again in
    // one piece. Reading exactly count bytes leaves the stream where the pixel data begins.
    stream.Seek(start, 0);
    if (stream.Read(bytes.data(), static_cast<int>(count)) != count)
        ThrowInvalidRadianceFile();
    return bytes;
}

// A positive size that fits an int.
int ParseSize(const wxString& word)
{
    long long value = 0;
    // The whole word has to be a number. Parsing into 64 bits lets a value such as 2147483648 be
    // read and then refused by the range check instead of being cut to an int.
    if (!word.ToLongLong(&value, 10))
        ThrowInvalidRadianceFile();
    if (value <= 0 || value > std::numeric_limits<int>::max())
        ThrowInvalidRadianceFile();
    return static_cast<int>(value);
}

struct ResolutionLine
{
    wxString first;
    wxString second;
    int height = 0;
    int width = 0;
};

// Uses up its own copy of the line: "-Y 512 +X 768" gives first "-y", height 512, second "+x" and
// width 768. The sizes go by position, not by axis letter, which is right only for the -Y +X order
// that ReadRadianceHeader insists on.
ResolutionLine ParseResolutionLine(wxString text)
{
    ResolutionLine line;
    line.first = SplitFirstWord(text).Lower();
    // The fixed length of two also lets ReadRadianceHeader index the sign and the axis letter
    // without further checks.
    if (line.first.length() != 2)
        ThrowUnsupportedOrientation();
    line.height = ParseSize(SplitFirstWord(text));
    line.second = SplitFirstWord(text).Lower();
    if (line.second.length() != 2)
        ThrowUnsupportedOrientation();
    line.width = ParseSize(SplitFirstWord(text));
    if (!text.empty())
        ThrowInvalidRadianceFile();
    return line;
}

bool IsSign(wxUniChar c)
{
    return c == '+' || c == '-';
}
}

void ThrowInvalidRadianceFile()
{
    ThrowRadiance("这不是一个有效的 HDR Radiance 文件");
}

void RgbeToFloat(float& r, float& g, float& b, std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t E)
{
    // Exponent byte 0 stands for black, whatever the mantissa bytes hold.
    if (E == 0)
    {
        r = g = b = 0.0f;
        return;
    }
    // 136 is the exponent bias of 128 plus 8 for mantissas counted in 256ths: E = 129 and R = 128
    // give 128 / 128 = 1.0.
    const float f = std::ldexp(1.0f, E - 136);
    r = f * R;
    g = f * G;
    b = f * B;
}

void FloatToRgbe(std::uint8_t out[4], float r, float g, float b)
{
    r = UsableComponent(r);
    g = UsableComponent(g);
    b = UsableComponent(b);
    const float v = std::max(r, std::max(g, b));
    // All four bytes become 0, which RgbeToFloat reads back as black. This also keeps a zero v out
    // of the division below.
    if (v < 1e-32f)
    {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    int exponent = 0;
    // frexp gives v as a fraction in [0.5, 1) times a power of two, so the scale brings the
    // largest component to 128 or more. For v = 1.0 that is 0.5 x 256 = 128 with exponent 1,
    // stored as 128 and 129.
    const float scale = std::frexp(v, &exponent) * 256.0f / v;
    // Rounding can carry the largest component to 256; a mantissa byte stops at 255.
    const float components[3] = {r, g, b};
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<std::uint8_t>(std::min(components[i] * scale, 255.0f));
    // Within the bounds set above the exponent runs from -106 to 127, so the byte stays between 22
    // and 255 and never takes the 0 reserved for black.
    out[3] = static_cast<std::uint8_t>(exponent + 128);
}

// Removes the first word from text and returns it: "-Y 512" returns "-Y" and leaves "512". Only a
// space separates words, and several in a row count as one. Text with no word left gives an empty
// string, which the callers' length and number checks refuse.
wxString SplitFirstWord(wxString& text)
{
    text.Trim(true).Trim(false);
    const int blank = text.Find(' ');
    if (blank == wxNOT_FOUND)
    {
        wxString word = text;
        text.clear();
        return word;
    }
    wxString word = text.Left(blank);
    text = text.Mid(blank + 1);
    text.Trim(true).Trim(false);
    return word.Trim(true).Trim(false);
}

void ReadRadianceHeader(Tvk64BitStream& stream, int& width, int& height, bool& flipColumns, bool& flipRows,
                        bool& transpose)
{
    const std::vector<char> bytes = ReadHeaderBytes(stream);
    bool magic = false;
    bool resolutionNext = false;
    wxString format;
    ResolutionLine resolution;
    std::size_t start = 0;
    while (start < bytes.size())
    {
        std::size_t end = start;
        // Needs no bounds check, because the bytes from ReadHeaderBytes end with a line feed.
        while (bytes[end] != '\n')
            ++end;
        wxString line(bytes.data() + start, LocalTextConversion(), end - start);
        start = end + 1;
        line.Trim(true).Trim(false);
        if (resolutionNext)
        {
            resolution = ParseResolutionLine(line);
            break;
        }
        // The signature may stand in any line starting with # before the empty line, in upper or
        // lower case. If several FORMAT lines occur, the last one counts.
        if (line.empty())
            resolutionNext = true;
        else if (line[0] == '#')
            magic = magic || line.Upper() == "#?RADIANCE";
        else if (line.Find('=') != wxNOT_FOUND && line.BeforeFirst('=').Upper() == "FORMAT")
            format = line.AfterFirst('=');
    }
    if (!magic || format.empty())
        ThrowInvalidRadianceFile();
    if (format.Lower() != "32-bit_rle_rgbe")
        ThrowRadiance("不被支持的 HDR Radiance 文件。只有文件在 32-bit_rle_rgbe 编码是被支持的。");
    // The resolution has been parsed by now: ReadHeaderBytes returns only once an empty line and
    // one more line have been read.
    if (!IsSign(resolution.first[0]) || !IsSign(resolution.second[0]))
        ThrowInvalidRadianceFile();
    // Separates a malformed line from a valid but unsupported one: axis letters other than x and y
    // are an invalid file, while "+Y 512 +X 768" gets as far as the orientation error below.
    const wxString axes = wxString(resolution.first[1]) + resolution.second[1];
    if (axes != "yx" && axes != "xy")
        ThrowInvalidRadianceFile();
    // Flipped or transposed images would need the flags honoured by every reader; they are refused instead.
    if (resolution.first != "-y" || resolution.second != "+x")
        ThrowUnsupportedOrientation();
    // The outputs are set only after the last check, so an exception leaves the caller's variables
    // as they were.
    flipColumns = flipRows = transpose = false;
    height = resolution.height;
    width = resolution.width;
}
