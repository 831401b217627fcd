// orvex-dumpinfo: prints what a crash dump of the crash handler holds, one fact a line.
#include "CrashDump.h"
#include "CrashHandler.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Larger files are no dumps of ours: the map text, the largest part, is cut at 4 MiB.
constexpr std::streamsize kMaxDumpBytes = 64 << 20;

// The text ends at the first zero unit or after count units, so a full array without a closing
// zero is handled too.
std::string Utf8FromUtf16(const char16_t* units, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count && units[i] != 0; ++i)
    {
        std::uint32_t code = units[i];
        // A high surrogate joins with the low one after it, and ++i uses up the second unit: D83D
        // DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner becomes
        // the replacement character U+FFFD.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (code >= 0xD800 && code < 0xE000)
            code = 0xFFFD;
        // The size of the code sets the length, from one to four bytes: 0xE9 becomes C3 A9.
        if (code < 0x80)
            text += static_cast<char>(code);
        else if (code < 0x800)
            text += {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))};
        else if (code < 0x10000)
            text += {static_cast<char>(0xE0 | code >> 12), static_cast<char>(0x80 | (code >> 6 & 0x3F)),
                     static_cast<char>(0x80 | (code & 0x3F))};
        else
            text += {static_cast<char>(0xF0 | code >> 18), static_cast<char>(0x80 | (code >> 12 & 0x3F)),
                     static_cast<char>(0x80 | (code >> 6 & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
    }
    return text;
}

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // The high half of the byte comes first, so 0xAF prints as "af".
    for (const std::uint8_t byte : bytes)
        text += {digits[byte >> 4], digits[byte & 15]};
    return text;
}

void PrintDiagnostics(const std::vector<std::uint8_t>& bytes)
{
    platform::TvkCrashDiagnostics block;
    // The copy takes sizeof block bytes whatever the vector's size, so the caller must pass at
    // least that many.
    std::memcpy(static_cast<void*>(&block), bytes.data(), sizeof block);
    std::printf("start-time %lld\n", static_cast<long long>(block.StartTime));
    std::printf("startup-stage %d\n", block.StartupStage.load());
    std::printf("startup-error %s\n", Utf8FromUtf16(block.StartupError, std::size(block.StartupError)).c_str());
    std::printf("window-id %d\n", block.windowId.load());
    std::printf("top-level-window-id %d\n", block.topLevelWindowId.load());
    // The address belongs to the process that crashed; it is printed and not followed.
    std::printf("object-address %p\n", block.registeredObject.load());
}

void Print(const platform::CrashDumpInfo& info)
{
    // The precision of 8 ends the text without the need for a closing zero.
    std::printf("magic %.8s\n", platform::kCrashDumpMagic);
    std::printf("version %u\n", platform::kCrashDumpVersion);
    std::printf("pid %u\n", info.pid);
    std::printf("thread %u\n", info.threadId);
    // sigabbrev_np gives the name without its prefix, such as SEGV for SIGSEGV, and null for an
    // unknown number.
    const char* name = sigabbrev_np(info.signal);
    std::printf("signal %d %s\n", info.signal, name ? name : "?");
    std::printf("signal-code %d\n", info.signalCode);
    std::printf("fault-address 0x%llx\n", static_cast<unsigned long long>(info.faultAddress));
    std::printf("crash-time-ms %lld\n", static_cast<long long>(info.crashTimeMs));
    std::printf("utc-offset-seconds %d\n", info.utcOffsetSeconds);
    std::printf("registers %zu\n", info.registers.size());
    // The diagnostics section has to be present, while the three sections after it may be missing.
    PrintDiagnostics(info.Find(platform::CrashSection::Diagnostics)->bytes);
    if (const auto* object = info.Find(platform::CrashSection::Object))
        std::printf("object %s %zu %s\n", object->flags & platform::kCrashSectionUnreadable ? "unreadable" : "readable",
                    object->bytes.size(), Hex(object->bytes).c_str());
    else
        std::printf("object none\n");
    // An address takes 8 bytes, so a section of 24 bytes counts as 3.
    if (const auto* addresses = info.Find(platform::CrashSection::ReturnAddresses))
        std::printf("return-addresses %zu\n", addresses->bytes.size() / 8);
    if (const auto* map = info.Find(platform::CrashSection::MemoryMap))
        std::printf("memory-map-bytes %zu\n", map->bytes.size());
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: orvex-dumpinfo dumpfile\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file)
    {
        std::fprintf(stderr, "orvex-dumpinfo: cannot open %s\n", argv[1]);
        return 1;
    }
    // The extra byte reveals a file above the limit: a read that fills all 67108865 bytes is one
    // too many.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kMaxDumpBytes) + 1);
    file.read(reinterpret_cast<char*>(bytes.data()), kMaxDumpBytes + 1);
    // A shorter file sets the stream's fail state, so the byte count and not the state tells how
    // much was read.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    platform::CrashDumpInfo info;
    std::string error;
    // The size is tested first, so an oversized file is not parsed and error stays empty, which
    // selects the words "too large" below.
    if (bytes.size() > static_cast<std::size_t>(kMaxDumpBytes) ||
        !platform::ReadCrashDump(bytes.data(), bytes.size(), info, error))
    {
        std::fprintf(stderr, "orvex-dumpinfo: %s: %s\n", argv[1], error.empty() ? "too large" : error.c_str());
        return 1;
    }
    Print(info);
    return 0;
}
