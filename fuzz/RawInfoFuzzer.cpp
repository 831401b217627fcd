// Reads arbitrary text as dcraw's information lines, decoded as dcraw's output is.
#include "TbqTextEncoding.h"
#include "TvkRawFileInfo.h"
#include "TvkRawInfoText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const wxString text(reinterpret_cast<const char*>(data), LocalTextConversion(), size);
    TvkRawFileInfo info;
    // The parser swallows every unreadable value: anything escaping it is a fault.
    ParseRawFileInfoText(text, info);
    ParseDCRawTimestamp(text);
    return 0;
}
