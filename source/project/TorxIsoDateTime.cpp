// Capture dates as text in the camera's own wall-clock time.
#include "TorxIsoDateTime.h"

#include <array>

namespace
{
// Converts between wall-clock milliseconds counted from 1970-01-01 and text such as
// 2024-05-01T12:30:00, without applying a time zone. Formatting splits the number into whole days
// and seconds of the day, then turns the days into a date; parsing checks shape, digits and ranges
// before it goes the other way. kUnsetDateTime is written as an all-zero date, and that text, like
// malformed text, parses back to it. Fractions of a second are dropped.
constexpr std::int64_t kMillisecondsPerDay = 86400000;

// Days from 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day)
{
    // Years are counted from March, so the leap day is the last day of its year and shifts no
    // month after it.
    year -= month <= 2;
    // An era is 400 years or 146097 days. The adjustment makes the division round down: year -1
    // gives -400 / 400 = -1.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // Days before a month counted from March: April is 1, (153 + 2) / 5 = 31; May is 2, 308 / 5 =
    // 61.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 moves day 0 from 0000-03-01 to 1970-01-01, for which era 4 and day 135080 give 584388
    // + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. The last term keeps the era's final day,
    // 146096, in year 399 instead of 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = yearOfEra + era * 400 + (month <= 2);
}

int DaysInMonth(std::int64_t year, int month)
{
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The number written at [start, start + length) when every character there is a digit.
bool ReadDigits(const wxString& text, size_t start, size_t length, int& value)
{
    value = 0;
    for (size_t i = start; i < start + length; ++i)
    {
        const wxUniChar ch = text[i];
        if (ch < '0' || ch > '9')
            return false;
        value = value * 10 + static_cast<int>(ch.GetValue() - '0');
    }
    return true;
}

// Floor division, so that times before 1970 fall into the day they belong to.
std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor)
{
    // Division truncates towards zero: -1 ms gives 0, corrected to day -1, which formats as
    // 1969-12-31T23:59:59.
    const std::int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}
}

wxString FormatIsoDateTime(std::int64_t wallClockMilliseconds)
{
    if (wallClockMilliseconds == kUnsetDateTime)
        return "0000-00-00T00:00:00";
    const std::int64_t days = FloorDivide(wallClockMilliseconds, kMillisecondsPerDay);
    const std::int64_t seconds = (wallClockMilliseconds - days * kMillisecondsPerDay) / 1000;
    std::int64_t year;
    int month, day;
    CivilFromDays(days, year, month, day);
    return wxString::Format("%04lld-%02d-%02dT%02d:%02d:%02d", static_cast<long long>(year), month, day,
                            static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                            static_cast<int>(seconds % 60));
}

std::int64_t ParseIsoDateTime(const wxString& text)
{
    if (text.length() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return kUnsetDateTime;
    int year, month, day, hour, minute, second;
    if (!ReadDigits(text, 0, 4, year) || !ReadDigits(text, 5, 2, month) || !ReadDigits(text, 8, 2, day) ||
        !ReadDigits(text, 11, 2, hour) || !ReadDigits(text, 14, 2, minute) || !ReadDigits(text, 17, 2, second))
        return kUnsetDateTime;
    // The month is tested before DaysInMonth uses it as an index.
    if (year == 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return kUnsetDateTime;
    const std::int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return seconds * 1000;
}
