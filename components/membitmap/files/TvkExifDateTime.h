// The EXIF form of a date and time, "YYYY:MM:DD hh:mm:ss", as wall-clock milliseconds.
#pragma once

#include <wx/string.h>

#include <cstdint>

// Dates are TbqWallClock milliseconds: the fields taken as UTC, -1 for none.
wxString FormatExifDateTime(std::int64_t wallClockMilliseconds);
// A real calendar date with hour 0..23 and minute and second 0..59; anything else throws "无效的日期".
std::int64_t ParseExifDateTime(const wxString& text);
