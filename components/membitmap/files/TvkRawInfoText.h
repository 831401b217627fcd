// dcraw's information lines ("key: value") read into a TvkRawFileInfo.
#pragma once

#include <wx/string.h>

#include <cstdint>

struct TvkRawFileInfo;

// Fills the fields of the keys it knows; a later line with the same key overwrites. A value
// that cannot be read leaves its field as it was (a partly read list keeps what it stored).
void ParseRawFileInfoText(const wxString& text, TvkRawFileInfo& info);

// dcraw's form 'Sat Mar 15 12:34:56 2008' as wall-clock milliseconds with the fields taken as
// UTC, so that no time zone shifts them; -1 when the text does not have that form.
std::int64_t ParseDCRawTimestamp(const wxString& value);
