// Reading a dump file of the crash handler, treating it as hostile input.
#include "CrashDump.h"

#include "CrashHandler.h"

#include <cstring>

namespace platform
{
namespace
{
// 64 * 1048576 = 67108864 bytes, the upper limit for the sections whose length varies most.
constexpr std::size_t kMaxSectionBytes = 64 << 20;

// A cursor over bytes it does not own, so the buffer must outlive it. A read either succeeds whole
// and moves on, or fails and leaves both the position and the target as they were.
class ByteReader
{
public:
    ByteReader(const std::uint8_t* bytes, std::size_t count) : m_Bytes(bytes), m_Left(count) {}

    std::size_t Left() const { return m_Left; }

    // Copies the raw bytes in the machine's own byte order, so T must be a plain number type. The
    // source need not be aligned for T.
    template <typename T>
    bool Read(T& value)
    {
        return ReadBytes(&value, sizeof value);
    }

    bool ReadBytes(void* out, std::size_t count)
    {
        if (count > m_Left)
            return false;
        // An empty vector's data() may be null, and memcpy must not be given a null pointer even
        // for zero bytes.
        if (count > 0)
            std::memcpy(out, m_Bytes, count);
        m_Bytes += count;
        m_Left -= count;
        return true;
    }

private:
    const std::uint8_t* m_Bytes;
    std::size_t m_Left;
};

// Returns false in every case, so a caller can set the reason and leave in one statement.
bool Fail(std::string& error, const std::string& reason)
{
    error = reason;
    return false;
}

// Whether a section of this tag may have this length.
bool LengthFits(CrashSection tag, std::uint64_t length)
{
    switch (tag)
    {
    case CrashSection::Diagnostics:
        return length == kCrashDiagnosticsBytes;
    case CrashSection::Object:
        return length <= kCrashObjectBytes;
    case CrashSection::ReturnAddresses:
        // Only whole 8-byte entries are accepted: a length of 16 passes, 12 leaves a remainder of
        // 4 and is refused.
        return length % 8 == 0 && length <= kMaxSectionBytes;
    case CrashSection::MemoryMap:
        return length <= kMaxSectionBytes;
    case CrashSection::End:
        return length == 0;
    }
    return false;
}

bool ReadHeader(ByteReader& reader, CrashDumpInfo& info, std::string& error)
{
    char magic[sizeof kCrashDumpMagic];
    std::uint32_t version = 0;
    std::uint32_t registerCount = 0;
    std::uint32_t reserved = 0;
    if (!reader.ReadBytes(magic, sizeof magic) || std::memcmp(magic, kCrashDumpMagic, sizeof magic) != 0)
        return Fail(error, "not a dump file (no ORVXDMP1 magic)");
    if (!reader.Read(version) || version != kCrashDumpVersion)
        return Fail(error, "unknown dump version");
    // The reads follow the field order of the file, so reordering them would change the format
    // that is understood. The reserved field is read only to step over it.
    if (!reader.Read(info.pid) || !reader.Read(info.threadId) || !reader.Read(info.signal) ||
        !reader.Read(info.signalCode) || !reader.Read(registerCount) || !reader.Read(info.faultAddress) ||
        !reader.Read(info.crashTimeMs) || !reader.Read(info.utcOffsetSeconds) || !reader.Read(reserved))
        return Fail(error, "the header is cut off");
    // Must come before the resize, since the count is taken from the file: 4294967295 registers of
    // 8 bytes would ask for about 32 GiB.
    if (registerCount > kCrashDumpMaxRegisters)
        return Fail(error, "too many registers: " + std::to_string(registerCount));
    info.registers.resize(registerCount);
    if (!reader.ReadBytes(info.registers.data(), registerCount * sizeof(std::uint64_t)))
        return Fail(error, "the registers are cut off");
    return true;
}
}

// Returns null when there is no such section. The pointer leads into the sections vector and is
// valid only until that vector changes.
const CrashDumpSection* CrashDumpInfo::Find(CrashSection tag) const
{
    for (const CrashDumpSection& section : sections)
        if (section.tag == tag)
            return &section;
    return nullptr;
}

bool ReadCrashDump(const std::uint8_t* bytes, std::size_t count, CrashDumpInfo& info, std::string& error)
{
    // Clears what an earlier call left; old sections would otherwise be reported as repeated.
    // After a failure, info keeps whatever was read up to that point.
    info = CrashDumpInfo();
    ByteReader reader(bytes, count);
    if (!ReadHeader(reader, info, error))
        return false;
    for (;;)
    {
        std::uint32_t tagValue = 0;
        std::uint32_t flags = 0;
        std::uint64_t length = 0;
        // The end section is the only way out of the loop without an error, so a file cut exactly
        // between two sections is still reported as incomplete.
        if (!reader.Read(tagValue) || !reader.Read(flags) || !reader.Read(length))
            return Fail(error, "the dump is incomplete (no end section)");
        const auto tag = static_cast<CrashSection>(tagValue);
        // Relies on MemoryMap having the highest tag value; a tag added after it must be allowed
        // here and given a case in LengthFits.
        if (tagValue > static_cast<std::uint32_t>(CrashSection::MemoryMap))
            return Fail(error, "unknown section " + std::to_string(tagValue));
        if (!LengthFits(tag, length))
            return Fail(error, "section " + std::to_string(tagValue) + " has a wrong length");
        // Both length checks come before the vector is allocated, so a short file claiming a huge
        // section costs no memory.
        if (length > reader.Left())
            return Fail(error, "section " + std::to_string(tagValue) + " is cut off");
        if (tag == CrashSection::End)
            break;
        if (info.Find(tag))
            return Fail(error, "section " + std::to_string(tagValue) + " is repeated");
        CrashDumpSection section{tag, flags, std::vector<std::uint8_t>(static_cast<std::size_t>(length))};
        // The result can be ignored because the length was compared with the bytes left above.
        reader.ReadBytes(section.bytes.data(), section.bytes.size());
        info.sections.push_back(std::move(section));
    }
    // Diagnostics is the one section a dump must have; the others may be absent.
    if (!info.Find(CrashSection::Diagnostics))
        return Fail(error, "the dump has no diagnostics section");
    return true;
}
}
