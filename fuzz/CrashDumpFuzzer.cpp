// Reads arbitrary bytes as a crash dump and checks what the reader accepts against the format.
#include "CrashDump.h"
#include "CrashHandler.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Aborts whenever the outcome of ReadCrashDump breaks a rule of the format. A refusal must carry
// an error text; an accepted dump must hold a diagnostics section of the exact size and no more
// registers than the maximum. The object and return address sections may be absent.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::CrashDumpInfo info;
    std::string error;
    if (!platform::ReadCrashDump(data, size, info, error))
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    const auto* diagnostics = info.Find(platform::CrashSection::Diagnostics);
    if (!diagnostics || diagnostics->bytes.size() != platform::kCrashDiagnosticsBytes ||
        info.registers.size() > platform::kCrashDumpMaxRegisters)
        std::abort();
    if (const auto* object = info.Find(platform::CrashSection::Object);
        object && object->bytes.size() > platform::kCrashObjectBytes)
        std::abort();
    // Addresses take 8 bytes each, so a section of 20 bytes would end in half an address.
    if (const auto* addresses = info.Find(platform::CrashSection::ReturnAddresses);
        addresses && addresses->bytes.size() % 8 != 0)
        std::abort();
    return 0;
}
