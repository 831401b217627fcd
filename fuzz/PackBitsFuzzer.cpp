// Packs arbitrary rows with the Photoshop and TIFF row encoder and checks that decoding gives them back within the size bound.
#include "Tvk64BitMemoryStream.h"
#include "TvkPackBits.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int length = static_cast<int>(size);
    // Exactly the bound, so that a write beyond it is caught by the sanitizer.
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(PackBitsBound(length)));
    int packedLength = 0;
    PackBitsEncodeRow(data, length, packed.data(), packedLength);
    if (packedLength > PackBitsBound(length))
        std::abort();
    Tvk64BitMemoryStream stream;
    if (packedLength > 0)
        stream.Write(packed.data(), packedLength);
    stream.Seek(0, 0);
    TvkPackBitsDecoderStream decoder(stream);
    decoder.Reset();
    std::vector<std::uint8_t> decoded(size + 1);
    const int read = size > 0 ? decoder.Read(decoded.data(), length + 1) : 0;
    if (read != length || std::memcmp(decoded.data(), data, size) != 0)
        std::abort();
    return 0;
}
