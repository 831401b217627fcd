// The EXIF form of a date and time, "YYYY:MM:DD hh:mm:ss", as wall-clock milliseconds.
#include "TvkExifDateTime.h"

#include "TbqNumberText.h"
#include "TbqWallClock.h"
#include "TvkEXIFStreamIO.h"

wxString FormatExifDateTime(std::int64_t wallClockMilliseconds)
{
    const TbqWallClockFields f = FieldsFromWallClock(wallClockMilliseconds);
    return wxString::Format("%04lld:%02d:%02d %02d:%02d:%02d", static_cast<long long>(f.year), f.month, f.day,
                            f.hour, f.minute, f.second);
}

std::int64_t ParseExifDateTime(const wxString& text)
{
    if (text.length() <= 18 || text[4] != ':' || text[7] != ':' || text[13] != ':' || text[16] != ':' ||
        text[10] != ' ')
        ThrowExifError("无效的日期");
    TbqWallClockFields f;
    f.year = StringToInt(text.Mid(0, 4));
    f.month = StringToInt(text.Mid(5, 2));
    f.day = StringToInt(text.Mid(8, 2));
    f.hour = StringToInt(text.Mid(11, 2));
    f.minute = StringToInt(text.Mid(14, 2));
    f.second = StringToInt(text.Mid(17, 2));
    // Out-of-range fields would roll over into another day, so they are refused like a bad form.
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > DaysInMonth(f.year, f.month) || f.hour < 0 ||
        f.hour > 23 || f.minute < 0 || f.minute > 59 || f.second < 0 || f.second > 59)
        ThrowExifError("无效的日期");
    return WallClockFromFields(f);
}
