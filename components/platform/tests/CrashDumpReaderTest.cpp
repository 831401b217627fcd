// The dump reader on a well-formed dump and on damaged ones, each refused with a reason.
#include "CrashDump.h"
#include "CrashHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Builds crash dumps byte by byte in memory and checks that ReadCrashDump accepts the intact one
// and refuses the damaged ones with a non-empty error. Put appends the raw bytes of one value;
// Header and PutSection use it for the fixed fields and the sections, and WellFormed joins them
// into a complete dump closed by an End section. The damage cases start from that dump, from a
// header alone or from nothing. Each is a function, so its bytes are built when its test runs.
template <typename T>
void Put(Bytes& bytes, T value)
{
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof value);
}

// Writes a 16-byte section header (tag 4, flags 4, length 8) and then length filler bytes. The
// flags come last in the parameters because they are mostly 0, but second in the bytes.
void PutSection(Bytes& bytes, platform::CrashSection tag, std::size_t length, std::uint32_t flags = 0)
{
    Put(bytes, static_cast<std::uint32_t>(tag));
    Put(bytes, flags);
    Put(bytes, static_cast<std::uint64_t>(length));
    bytes.insert(bytes.end(), length, 0x5A);
}

// Writes the fixed fields in file order, then as many 64-bit registers as the count field
// announces. The count and the values always agree here, so Header(65) is refused for its number
// of registers, not for missing bytes.
Bytes Header(std::uint32_t registers = 2)
{
    Bytes bytes(platform::kCrashDumpMagic, platform::kCrashDumpMagic + 8);
    Put(bytes, platform::kCrashDumpVersion);
    // The order and widths from here on are the file format: process, thread, signal, signal code,
    // register count, fault address, time in milliseconds, UTC offset, and a last 32-bit zero that
    // the test does not read back.
    Put(bytes, std::uint32_t{10});
    Put(bytes, std::uint32_t{11});
    Put(bytes, std::int32_t{11});
    Put(bytes, std::int32_t{1});
    Put(bytes, registers);
    Put(bytes, std::uint64_t{0x1234});
    Put(bytes, std::int64_t{1765630000123});
    Put(bytes, std::int32_t{3600});
    Put(bytes, std::uint32_t{0});
    // Register i holds the value i, so the default header must read back as {0, 1} and swapped
    // registers would show.
    for (std::uint32_t i = 0; i < registers; ++i)
        Put(bytes, std::uint64_t{i});
    return bytes;
}

Bytes WellFormed()
{
    Bytes bytes = Header();
    PutSection(bytes, platform::CrashSection::Diagnostics, platform::kCrashDiagnosticsBytes);
    // An object that could not be read is still a section: length 0, with the flag telling it from
    // an absent one.
    PutSection(bytes, platform::CrashSection::Object, 0, platform::kCrashSectionUnreadable);
    PutSection(bytes, platform::CrashSection::ReturnAddresses, 24);
    PutSection(bytes, platform::CrashSection::MemoryMap, 10);
    PutSection(bytes, platform::CrashSection::End, 0);
    return bytes;
}

TEST(CrashDumpReader, ReadsEveryFieldOfAWellFormedDump)
{
    const Bytes bytes = WellFormed();
    // Without registers only the fixed fields remain, so this ties the layout written here to the
    // constant; the checks below mean little if the two differ.
    ASSERT_EQ(Header(0).size(), platform::kCrashDumpHeaderBytes);
    platform::CrashDumpInfo info;
    std::string error;
    ASSERT_TRUE(platform::ReadCrashDump(bytes.data(), bytes.size(), info, error)) << error;
    EXPECT_EQ(info.pid, 10u);
    EXPECT_EQ(info.threadId, 11u);
    EXPECT_EQ(info.signal, 11);
    EXPECT_EQ(info.signalCode, 1);
    EXPECT_EQ(info.faultAddress, 0x1234u);
    EXPECT_EQ(info.crashTimeMs, 1765630000123);
    EXPECT_EQ(info.utcOffsetSeconds, 3600);
    EXPECT_EQ(info.registers, (std::vector<std::uint64_t>{0, 1}));
    // Five sections were written; End only closes the list and is not reported.
    ASSERT_EQ(info.sections.size(), 4u);
    EXPECT_EQ(info.Find(platform::CrashSection::Object)->flags, platform::kCrashSectionUnreadable);
    EXPECT_EQ(info.Find(platform::CrashSection::ReturnAddresses)->bytes.size(), 24u);
}

struct DamageCase
{
    const char* name;
    std::function<Bytes()> make;
};

class CrashDumpDamage : public testing::TestWithParam<DamageCase>
{
};

TEST_P(CrashDumpDamage, IsRefusedWithAReason)
{
    const Bytes bytes = GetParam().make();
    platform::CrashDumpInfo info;
    std::string error;
    EXPECT_FALSE(platform::ReadCrashDump(bytes.data(), bytes.size(), info, error));
    EXPECT_FALSE(error.empty());
}

// Puts a valid header before whatever add appends. The closing End section is not added here, so
// each caller must write it, or the dump would also be refused for lacking it.
Bytes WithSections(const std::function<void(Bytes&)>& add)
{
    Bytes bytes = Header();
    add(bytes);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    CrashDump, CrashDumpDamage,
    testing::Values(
        DamageCase{"Empty", [] { return Bytes(); }},
        DamageCase{"WrongMagic",
                   [] {
                       Bytes bytes = WellFormed();
                       bytes[0] = 'X';
                       return bytes;
                   }},
        DamageCase{"WrongVersion",
                   [] {
                       Bytes bytes = WellFormed();
                       // The version follows the 8 magic bytes, so index 8 is its first byte.
                       bytes[8] = 2;
                       return bytes;
                   }},
        DamageCase{"HeaderCutOff",
                   [] {
                       Bytes bytes = WellFormed();
                       // The fields after the version alone take 44 bytes, so 30 bytes always end
                       // inside the fixed header.
                       bytes.resize(30);
                       return bytes;
                   }},
        DamageCase{"TooManyRegisters", [] { return Header(65); }},
        DamageCase{"NoEndSection",
                   [] {
                       Bytes bytes = WellFormed();
                       // End has no content, so its header is all there is to cut; the sections
                       // before it stay whole.
                       bytes.resize(bytes.size() - platform::kCrashSectionHeaderBytes);
                       return bytes;
                   }},
        DamageCase{"SectionLongerThanTheFile",
                   [] {
                       Bytes bytes = WellFormed();
                       // Cuts the End section and 4 more bytes: the memory map still announces 10
                       // bytes but only 6 remain.
                       bytes.resize(bytes.size() - platform::kCrashSectionHeaderBytes - 4);
                       return bytes;
                   }},
        DamageCase{"DiagnosticsOfTheWrongSize",
                   [] {
                       return WithSections([](Bytes& b) {
                           // The End section is in place, so the length of the diagnostics is what
                           // is left to refuse.
                           PutSection(b, platform::CrashSection::Diagnostics, 455);
                           PutSection(b, platform::CrashSection::End, 0);
                       });
                   }},
        DamageCase{"ObjectTooLarge",
                   [] {
                       return WithSections([](Bytes& b) {
                           PutSection(b, platform::CrashSection::Diagnostics, platform::kCrashDiagnosticsBytes);
                           // One byte above the limit, the nearest length that must fail.
                           PutSection(b, platform::CrashSection::Object, platform::kCrashObjectBytes + 1);
                           PutSection(b, platform::CrashSection::End, 0);
                       });
                   }},
        DamageCase{"RepeatedSection",
                   [] {
                       return WithSections([](Bytes& b) {
                           PutSection(b, platform::CrashSection::Diagnostics, platform::kCrashDiagnosticsBytes);
                           // Both copies have the right size, so the repetition itself is what
                           // must be refused.
                           PutSection(b, platform::CrashSection::Diagnostics, platform::kCrashDiagnosticsBytes);
                           PutSection(b, platform::CrashSection::End, 0);
                       });
                   }},
        DamageCase{"UnknownSection",
                   [] {
                       return WithSections([](Bytes& b) {
                           PutSection(b, platform::CrashSection::Diagnostics, platform::kCrashDiagnosticsBytes);
                           // The cast lets PutSection write a tag that is not among the named
                           // sections.
                           PutSection(b, static_cast<platform::CrashSection>(9), 0);
                           PutSection(b, platform::CrashSection::End, 0);
                       });
                   }},
        DamageCase{"HugeLength",
                   [] {
                       Bytes bytes = Header();
                       // Written by hand because PutSection would try to append that many filler
                       // bytes. A length of 2^64 - 1 wraps when added to a position: 100 plus it
                       // gives 99, which would pass a simple check against the file size.
                       Put(bytes, static_cast<std::uint32_t>(platform::CrashSection::MemoryMap));
                       Put(bytes, std::uint32_t{0});
                       Put(bytes, ~std::uint64_t{0});
                       return bytes;
                   }},
        DamageCase{"NoDiagnostics",
                   [] { return WithSections([](Bytes& b) { PutSection(b, platform::CrashSection::End, 0); }); }}),
    [](const auto& info) { return std::string(info.param.name); });
}
