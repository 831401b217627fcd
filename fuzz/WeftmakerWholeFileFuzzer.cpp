// Arbitrary bytes through Weftmaker's whole-file check, as a Photoshop file and as a PNG file:
// lengths and counts are followed only as far as the file goes.
#include "WholeFiles.h"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    bytes.push_back(0);  // fmemopen refuses an empty buffer; the last byte is left out below
    for (const weft::LibraryFormat format : {weft::LibraryFormat::Photoshop, weft::LibraryFormat::Png})
        if (std::FILE* file = fmemopen(bytes.data(), size, "rb"))
        {
            weft::IsWholeFile(file, format);
            std::fclose(file);
        }
    return 0;
}
