// Capture dates as text in the camera's own wall-clock time.
#include "TorxIsoDateTime.h"

#include "TbqWallClock.h"

namespace
{
// The number written at [start, start + length) when every character there is a digit.
bool ReadDigits(const wxString& text, size_t start, size_t length, int& value)
{
    value = 0;
    for (size_t i = start; i < start + length; ++i)
    {
        const wxUniChar ch = text[i];
        // Signs, blanks and digits outside ASCII are refused too, so "+5" is no number here.
        if (ch < '0' || ch > '9')
            return false;
        value = value * 10 + static_cast<int>(ch.GetValue() - '0');
    }
    return true;
}
}

wxString FormatIsoDateTime(std::int64_t wallClockMilliseconds)
{
    if (wallClockMilliseconds == kUnsetDateTime)
        return "0000-00-00T00:00:00";
    const TbqWallClockFields f = FieldsFromWallClock(wallClockMilliseconds);
    return wxString::Format("%04lld-%02d-%02dT%02d:%02d:%02d", static_cast<long long>(f.year), f.month, f.day,
                            f.hour, f.minute, f.second);
}

std::int64_t ParseIsoDateTime(const wxString& text)
{
    // The length is tested first, which keeps the fixed positions here and in ReadDigits inside
    // the text.
    if (text.length() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return kUnsetDateTime;
    int year, month, day, hour, minute, second;
    if (!ReadDigits(text, 0, 4, year) || !ReadDigits(text, 5, 2, month) || !ReadDigits(text, 8, 2, day) ||
        !ReadDigits(text, 11, 2, hour) || !ReadDigits(text, 14, 2, minute) || !ReadDigits(text, 17, 2, second))
        return kUnsetDateTime;
    // The month is checked before DaysInMonth is given it. Refusing year 0 also sends the text of
    // the unset date back to the unset value.
    if (year == 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return kUnsetDateTime;
    // Whole seconds give multiples of 1000, so a real date cannot collide with -1:
    // 1969-12-31T23:59:59 is -1000.
    return WallClockFromFields({year, month, day, hour, minute, second});
}
