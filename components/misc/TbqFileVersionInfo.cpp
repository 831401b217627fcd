// Version numbers of programs and libraries: the record a file carries, parsing and formatting.
#include "TbqFileVersionInfo.h"

#include "ElfSection.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace
{
// A record is a few short texts; anything larger is not one.
constexpr std::size_t kMaximumRecordSize = 64 * 1024;

// Exactly four parts of 1 to 5 digits, each at most 65535.
std::optional<std::uint64_t> ParseFixedVersion(std::string_view text)
{
    std::uint64_t version = 0;
    int parts = 0;
    std::size_t position = 0;
    while (parts < 4)
    {
        std::uint32_t part = 0;
        std::size_t digits = 0;
        // The digit limit keeps part at 999999 or less, so the sum cannot wrap in 32 bits before
        // the range check; a longer run leaves digits behind that fail the test for '.' or for the
        // end.
        while (position < text.size() && text[position] >= '0' && text[position] <= '9' && digits < 6)
        {
            part = part * 10 + static_cast<std::uint32_t>(text[position++] - '0');
            ++digits;
        }
        if (digits == 0 || part > 0xFFFF)
            return std::nullopt;
        version = version << 16 | part;
        if (++parts < 4 && (position >= text.size() || text[position++] != '.'))
            return std::nullopt;
    }
    if (position != text.size())
        return std::nullopt;
    return version;
}

// The entries by key; nothing when a key repeats or an entry has no '='.
std::optional<std::map<std::string, std::string>> SplitEntries(const std::string& record)
{
    std::map<std::string, std::string> entries;
    std::size_t start = 0;
    while (start < record.size())
    {
        // The length 2 is given because the separators include a NUL, at which a view made from
        // the bare literal would end.
        std::size_t end = record.find_first_of(std::string_view("\n\0", 2), start);
        if (end == std::string::npos)
            end = record.size();
        std::string entry = record.substr(start, end - start);
        // Steps over the separator; after an unterminated last entry it lands beyond the size and
        // ends the loop.
        start = end + 1;
        if (!entry.empty() && entry.back() == '\r')
            entry.pop_back();
        if (entry.empty())
            continue;
        const std::size_t equals = entry.find('=');
        // Only the first '=' splits, so "a=b=c" is key "a" with value "b=c"; emplace reports false
        // for a key already present.
        if (equals == std::string::npos || !entries.emplace(entry.substr(0, equals), entry.substr(equals + 1)).second)
            return std::nullopt;
    }
    return entries;
}

std::optional<TbqFileVersionInfo> ParseRecord(const std::string& record)
{
    const auto entries = SplitEntries(record);
    if (!entries)
        return std::nullopt;
    const auto file = entries->find("FixedFileVersion");
    const auto product = entries->find("FixedProductVersion");
    if (file == entries->end() || product == entries->end())
        return std::nullopt;
    TbqFileVersionInfo info;
    const auto fileVersion = ParseFixedVersion(file->second);
    const auto productVersion = ParseFixedVersion(product->second);
    if (!fileVersion || !productVersion)
        return std::nullopt;
    info.fileVersion = *fileVersion;
    info.productVersion = *productVersion;
    const auto text = entries->find("FileVersion");
    if (text != entries->end())
    {
        info.versionText = wxString::FromUTF8(text->second);
        // FromUTF8 gives an empty string for malformed input, so empty out of non-empty means bad
        // UTF-8; an entry with an empty value still passes.
        if (info.versionText.empty() && !text->second.empty())
            return std::nullopt;
    }
    info.valid = true;
    return info;
}
}

void ReadFileVersionInfo(const wxString& path, TbqFileVersionInfo& info)
{
    const auto record = platform::ReadElfSection(path.utf8_string(), ".orvex_version", kMaximumRecordSize);
    if (!record)
        return;
    // The whole record is replaced at once, so no field of an earlier file's version survives in
    // info.
    if (const auto parsed = ParseRecord(*record))
        info = *parsed;
}

TbqFileVersionInfo ReadFileVersionInfo(wxString path)
{
    TbqFileVersionInfo info;
    ReadFileVersionInfo(path, info);
    return info;
}

std::uint64_t GetFileVersion(const wxString& path)
{
    TbqFileVersionInfo info;
    ReadFileVersionInfo(path, info);
    return info.valid ? info.fileVersion : 0;
}

std::uint64_t ParseVersionParts(const wxString& text, int& partCount)
{
    std::uint64_t parts[4] = {};
    partCount = 0;
    // Wraps like the 32-bit original; only the low 16 bits are kept, which wrapping preserves.
    std::uint32_t number = 0;
    bool collecting = false;
    for (const wxUniChar c : text)
    {
        if (c >= '0' && c <= '9')
        {
            number = number * 10 + static_cast<std::uint32_t>(c.GetValue() - '0');
            collecting = true;
            continue;
        }
        if (c != '.' || !collecting)
            break;
        parts[partCount++] = number & 0xFFFF;
        number = 0;
        collecting = false;
        if (partCount == 4)
            break;
    }
    // A last part with no '.' after it is stored here: "1.2" and "1.2b" both give
    // 0x0001000200000000 with partCount 2, while "1.2." has already stored its 2.
    if (collecting && partCount < 4)
        parts[partCount++] = number & 0xFFFF;
    return parts[0] << 48 | parts[1] << 32 | parts[2] << 16 | parts[3];
}

std::uint64_t ParseVersionString(const wxString& text)
{
    int partCount = 0;
    return ParseVersionParts(text, partCount);
}

wxString FormatVersion(std::uint64_t version)
{
    return wxString::Format("%u.%u.%u.%u", static_cast<unsigned>(version >> 48 & 0xFFFF),
                            static_cast<unsigned>(version >> 32 & 0xFFFF), static_cast<unsigned>(version >> 16 & 0xFFFF),
                            static_cast<unsigned>(version & 0xFFFF));
}
