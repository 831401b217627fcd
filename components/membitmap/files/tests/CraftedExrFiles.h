// OpenEXR files built byte by byte: a 1x1 half RGB scan-line image whose header can take
// attributes OpenEXR's writer would never write.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace exrtest
{
inline std::string Le32(std::uint32_t value)
{
    std::string bytes;
    for (int k = 0; k < 4; ++k)
        bytes += static_cast<char>((value >> (8 * k)) & 0xff);
    return bytes;
}

inline std::string FloatBytes(float value)
{
    std::uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    return Le32(word);
}

// An attribute as a header holds it: name, type, declared size and the value's bytes, which
// need not be as many as declared.
inline std::string Attribute(const std::string& name, const std::string& type, std::uint32_t declared,
                             const std::string& value)
{
    return name + '\0' + type + '\0' + Le32(declared) + value;
}

inline std::string Attribute(const std::string& name, const std::string& type, const std::string& value)
{
    return Attribute(name, type, static_cast<std::uint32_t>(value.size()), value);
}

// Magic number, version 2 and the attributes every scan-line image needs, then extra.
inline std::string HeaderStart(const std::string& extra)
{
    std::string channels;
    for (const char* name : {"B", "G", "R"})
        channels += std::string(name) + '\0' + Le32(1) + std::string(4, '\0') + Le32(1) + Le32(1);
    channels += '\0';
    const std::string window = Le32(0) + Le32(0) + Le32(0) + Le32(0);
    return std::string("\x76\x2f\x31\x01", 4) + Le32(2) + Attribute("channels", "chlist", channels) +
           Attribute("compression", "compression", std::string(1, '\0')) + Attribute("dataWindow", "box2i", window) +
           Attribute("displayWindow", "box2i", window) + Attribute("lineOrder", "lineOrder", std::string(1, '\0')) +
           Attribute("pixelAspectRatio", "float", FloatBytes(1)) +
           Attribute("screenWindowCenter", "v2f", FloatBytes(0) + FloatBytes(0)) +
           Attribute("screenWindowWidth", "float", FloatBytes(1)) + extra;
}

// The whole image: the header with extra, its end, the line offset and the one black line.
inline std::string ScanLineFile(const std::string& extra)
{
    const std::string header = HeaderStart(extra) + '\0';
    const std::uint64_t line = header.size() + 8;
    return header + Le32(static_cast<std::uint32_t>(line)) + Le32(0) + Le32(0) + Le32(6) + std::string(6, '\0');
}
}
