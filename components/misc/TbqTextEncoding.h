// Text files that name their encoding in a "#-encoding " line, and the conversions behind them.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <string>

class wxMBConv;

// UTF-8 as RFC 3629 defines it: overlong forms, surrogates and code points above U+10FFFF
// are rejected in both directions.
const wxMBConv& StrictUtf8Conversion();

// The "local" encoding: bytes that are strict UTF-8 are read as UTF-8 (a leading byte-order
// mark dropped), all others in the legacy code page. Texts are written as UTF-8.
const wxMBConv& LocalTextConversion();

// The legacy code page of "local" files, an iconv name, process-wide; "CP936" at start.
// Returns false and keeps the old one when iconv does not know the name.
bool SetLegacyCodePage(const wxString& name);
wxString GetLegacyCodePage();
// The text in the legacy code page, each character that has no code there written as '?'.
// The bytes stop before the first character that would take them beyond maxBytes, so a
// cut never splits a character.
std::string EncodeLegacyText(const wxString& text, std::size_t maxBytes);

// The encoding word of the first line that begins with "#-encoding ", lower-cased and
// trimmed, or "local" when there is none.
wxString DetectTextEncoding(const wxString& text);

// The file's bytes decoded as its encoding line says. Only a line that begins within the
// first 2000 bytes counts. "utf8" skips a leading byte-order mark; every other word means
// "local". Throws "无效的文件格式: <path>" when the bytes do not decode.
wxString DecodeTextFile(const char* bytes, std::size_t count, const wxString& path);

// The whole file as DecodeTextFile reads it, failures as ReadTextFile reports them.
wxString ReadTextFileLines(const wxString& path);
