// Helpers of the JPEG tests: what a file's Huffman tables hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace jpegtest
{
// The symbols of the file's Huffman tables of the class: 0 DC, 1 AC.
inline std::set<int> TableSymbols(const std::string& file, int tableClass)
{
    std::set<int> symbols;
    for (std::size_t at = file.find("\xFF\xC4"); at != std::string::npos; at = file.find("\xFF\xC4", at + 2))
    {
        const std::size_t end = at + 2 + static_cast<std::uint8_t>(file[at + 2]) * 256u + static_cast<std::uint8_t>(file[at + 3]);
        for (std::size_t table = at + 4; table + 17 <= end;)
        {
            std::size_t count = 0;
            for (int bits = 1; bits <= 16; ++bits)
                count += static_cast<std::uint8_t>(file[table + bits]);
            if ((static_cast<std::uint8_t>(file[table]) >> 4) == tableClass)
                for (std::size_t s = 0; s < count; ++s)
                    symbols.insert(static_cast<std::uint8_t>(file[table + 17 + s]));
            table += 17 + count;
        }
    }
    return symbols;
}
}
