// Version numbers of programs and libraries: the record a file carries, parsing and formatting.
#pragma once

#include <wx/string.h>

#include <cstdint>

// A file's version record. On Linux it is the ELF section ".orvex_version": "key=value"
// entries, each ended by a line feed or NUL. FixedFileVersion and FixedProductVersion, both
// written a.b.c.d, make it valid; FileVersion is the version text.
struct TbqFileVersionInfo
{
    TbqFileVersionInfo() = default;
    void Clear() { *this = TbqFileVersionInfo(); }

    bool valid = false;
    // a.b.c.d as a << 48 | b << 32 | c << 16 | d.
    std::uint64_t fileVersion = 0;
    std::uint64_t productVersion = 0;
    wxString versionText;
};

// Fills info from the file's record; a file without one, or with one that is wrong in any way
// (too large, a fixed version that is not a.b.c.d, a repeated key, text that is not UTF-8),
// leaves info unchanged.
void ReadFileVersionInfo(const wxString& path, TbqFileVersionInfo& info);
TbqFileVersionInfo ReadFileVersionInfo(wxString path);
// The file version, or 0 when the file has no valid record.
std::uint64_t GetFileVersion(const wxString& path);

// Up to four decimal parts separated by '.', from the start of text; the scan stops at any
// other character, at a '.' with no digits before it, after the fourth part or at the end.
// Parts are cut to 16 bits; missing ones are 0. partCount receives the parts found.
std::uint64_t ParseVersionParts(const wxString& text, int& partCount);
std::uint64_t ParseVersionString(const wxString& text);
// "a.b.c.d".
wxString FormatVersion(std::uint64_t version);
