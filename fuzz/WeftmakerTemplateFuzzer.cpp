// Arbitrary viewer templates through Weftmaker's template formatter with the arguments of the
// IVR writer: conversions that do not fit the arguments are refused, nothing overflows.
#include "TemplateFormatter.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    weft::FormatTemplate(text, {1.2, 0.5, std::string("SPHERE"), std::string("pano.JPG"), -1.6, 1.6, -1.6, 1.6});
    return 0;
}
