// Drives the options-file reader with arbitrary bytes; whatever it accepts must survive
// being written again and read back.
#include "StringSink.h"
#include "TbqConfigFile.h"
#include "TvkException.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TbqConfigValues values;
    try
    {
        ParseConfigBytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz.xml", values);
    }
    catch (const TvkException&)
    {
        return 0;
    }
    std::string written;
    WriteConfigFile(std::make_unique<StringSink>(written), values);
    TbqConfigValues again;
    try
    {
        ParseConfigBytes(written, "fuzz.xml", again);
    }
    catch (const TvkException&)
    {
        std::abort();  // the writer produced a file its own reader refuses
    }
    if (again.size() > values.size())
        std::abort();
    return 0;
}
