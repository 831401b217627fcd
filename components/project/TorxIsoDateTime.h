// Capture dates as text: "YYYY-MM-DDThh:mm:ss" in the camera's own wall-clock time.
#pragma once

#include <wx/string.h>

#include <cstdint>

// The date value of TorxImageMetadata::captureTime: milliseconds since 1970 of the
// wall-clock time taken as UTC, so the fields never pass through a time zone; -1 unset.
constexpr std::int64_t kUnsetDateTime = -1;

// "%04d-%02d-%02dT%02d:%02d:%02d"; the unset date gives "0000-00-00T00:00:00".
wxString FormatIsoDateTime(std::int64_t wallClockMilliseconds);
// The date of a text of exactly that form with a real date and time of day, seconds 0 to 59;
// any other text gives the unset date. Never throws.
std::int64_t ParseIsoDateTime(const wxString& text);
