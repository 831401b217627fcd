// The dump file's format, shared by the crash handler that writes it and the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
// Layout, every number little-endian:
//   header: magic "ORVXDMP1", version u32, pid u32, thread id u32, signal i32, si_code i32,
//           register count u32, fault address u64, crash time (ms since 1970, UTC) i64,
//           UTC offset in seconds i32, reserved u32; then the registers, u64 each;
//   sections: tag u32, flags u32, length u64, then length bytes;
//   the end section (tag 0, length 0) marks a complete dump.
constexpr char kCrashDumpMagic[8] = {'O', 'R', 'V', 'X', 'D', 'M', 'P', '1'};
constexpr std::uint32_t kCrashDumpVersion = 1;
constexpr std::size_t kCrashDumpHeaderBytes = 56;
constexpr std::uint32_t kCrashDumpMaxRegisters = 64;

enum class CrashSection : std::uint32_t
{
    End = 0,
    Diagnostics = 1,     // the CrashDiagnostics block
    Object = 2,          // the registered object's memory
    ReturnAddresses = 3, // u64 each, innermost first
    MemoryMap = 4,       // the text of /proc/self/maps
};
// The object's memory could not be read (whatever was read is kept).
constexpr std::uint32_t kCrashSectionUnreadable = 1;
constexpr std::size_t kCrashSectionHeaderBytes = 16;

struct CrashDumpSection
{
    CrashSection tag;
    std::uint32_t flags;
    std::vector<std::uint8_t> bytes;
};

struct CrashDumpInfo
{
    std::uint32_t pid = 0;
    std::uint32_t threadId = 0;
    std::int32_t signal = 0;
    std::int32_t signalCode = 0;
    std::uint64_t faultAddress = 0;
    std::int64_t crashTimeMs = 0;
    std::int32_t utcOffsetSeconds = 0;
    std::vector<std::uint64_t> registers;
    std::vector<CrashDumpSection> sections;

    const CrashDumpSection* Find(CrashSection tag) const;
};

// Reads a whole dump. Every size is checked against the bytes that are there; a dump without
// its end section, with an unknown section, a repeated one or one of the wrong size is
// refused. False with a reason in error.
bool ReadCrashDump(const std::uint8_t* bytes, std::size_t count, CrashDumpInfo& info, std::string& error);
}
