// Radiance HDR parts that need no bitmap: the header parser and the RGBE pixel conversions.
#pragma once

#include <wx/string.h>

#include <cstdint>

class Tvk64BitStream;

// E = 0 is black; otherwise each mantissa times 2^(E - 136).
void RgbeToFloat(float& r, float& g, float& b, std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t E);
inline void RGBEToFloat(float& r, float& g, float& b, std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t E)
{
    RgbeToFloat(r, g, b, R, G, B, E);
}
// Shares the exponent of the largest component; all zero below 1e-32. NaN and negative
// components count as 0; larger ones than 255 x 2^119 (+inf too) as that, the largest RGBE value.
void FloatToRgbe(std::uint8_t out[4], float r, float g, float b);
inline void FloatToRGBE(std::uint8_t out[4], float r, float g, float b)
{
    FloatToRgbe(out, r, g, b);
}

// Parses the header from the stream's position and leaves the stream at the first byte of
// pixel data. Only "-Y height +X width" images are accepted, so the three flags come back
// false. Failures: "这不是一个有效的 HDR Radiance 文件", the 32-bit_rle_rgbe text and the
// '-Y +X' text.
void ReadRadianceHeader(Tvk64BitStream& stream, int& width, int& height, bool& flipColumns, bool& flipRows,
                        bool& transpose);

// Trims text; returns the part before the first blank and leaves the rest, trimmed, in text.
wxString SplitFirstWord(wxString& text);

[[noreturn]] void ThrowInvalidRadianceFile();
