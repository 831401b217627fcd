// Drives the decoding of text files with an encoding line, and the conversions behind it,
// with arbitrary bytes.
#include "TbqTextEncoding.h"
#include "TbqUtf8.h"
#include "TvkException.h"

#include <wx/strconv.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// Whatever the strict conversion accepts must encode back to the very same bytes.
void CheckUtf8RoundTrip(const char* bytes, std::size_t size)
{
    const wxMBConv& utf8 = StrictUtf8Conversion();
    if (utf8.ToWChar(nullptr, 0, bytes, size) == wxCONV_FAILED)
        return;
    const wxString text(bytes, utf8, size);
    const size_t length = utf8.FromWChar(nullptr, 0, text.wc_str(), text.length());
    std::string back(length == wxCONV_FAILED ? 0 : length, '\0');
    if (length == wxCONV_FAILED || utf8.FromWChar(back.data(), length, text.wc_str(), text.length()) != size ||
        std::memcmp(back.data(), bytes, size) != 0)
        __builtin_trap();
}

// Any bytes, such as a file name, come back unchanged from the decoding that keeps them.
void CheckBytesKept(const std::uint8_t* data, std::size_t size)
{
    std::string back;
    if (!EncodeUtf8KeepingBytes(DecodeUtf8KeepingBytes(data, size), back) || back.size() != size ||
        (size > 0 && std::memcmp(back.data(), data, size) != 0))
        __builtin_trap();
}

// A decoded "local" text always holds code points that can be written again.
void CheckLocalTextWritable(const char* bytes, std::size_t size)
{
    const wxMBConv& local = LocalTextConversion();
    if (size == 0 || local.ToWChar(nullptr, 0, bytes, size) == wxCONV_FAILED)
        return;
    const wxString text(bytes, local, size);
    if (!text.empty() && local.FromWChar(nullptr, 0, text.wc_str(), text.length()) == wxCONV_FAILED)
        __builtin_trap();
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    try
    {
        DecodeTextFile(bytes, size, "fuzz input");
    }
    catch (const TvkException&)
    {
    }
    DetectTextEncoding(wxString(bytes, wxConvISO8859_1, size));
    CheckUtf8RoundTrip(bytes, size);
    CheckLocalTextWritable(bytes, size);
    CheckBytesKept(data, size);
    return 0;
}
