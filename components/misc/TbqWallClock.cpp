// Wall-clock times as milliseconds since 1970 with the fields taken as UTC, so they never pass through a time zone.
#include "TbqWallClock.h"

#include <array>

namespace
{
constexpr std::int64_t kMillisecondsPerDay = 86400000;

// Days from 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day)
{
    // The year is counted from March, which puts the leap day at its end; January and February
    // belong to the year before.
    year -= month <= 2;
    // Rounds down for negative years too: year -1 gives era -1 and yearOfEra 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // Months count from March = 0, and (153 * m + 2) / 5 is the number of days before month m: 31
    // for April, 61 for May.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days; 719468 is the count from 0000-03-01 to 1970-01-01,
    // which therefore yields 0.
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of DaysFromCivil, with the same eras and March-based years.
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. On the era's last day, 146096, this is
    // (146096 - 100 + 4 - 1) / 365 = 399, not 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // Needs the final month: January and February go back to the following calendar year.
    year = yearOfEra + era * 400 + (month <= 2);
}

// Floor division, so that times before 1970 fall into the day they belong to.
std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor)
{
    // Division truncates towards zero, so -1 millisecond would land in day 0; the correction gives
    // day -1. Holds for positive divisors only.
    const std::int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}
}

// The month must be 1 to 12, as it indexes the table. 1900 is no leap year, 2000 is.
int DaysInMonth(std::int64_t year, int month)
{
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

std::int64_t WallClockFromFields(const TbqWallClockFields& f)
{
    // Fields beyond their range carry over: hour 24 is hour 0 of the next day.
    const std::int64_t seconds =
        DaysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
    return seconds * 1000;
}

TbqWallClockFields FieldsFromWallClock(std::int64_t milliseconds)
{
    const std::int64_t days = FloorDivide(milliseconds, kMillisecondsPerDay);
    const std::int64_t seconds = (milliseconds - days * kMillisecondsPerDay) / 1000;
    TbqWallClockFields f;
    CivilFromDays(days, f.year, f.month, f.day);
    f.hour = static_cast<int>(seconds / 3600);
    f.minute = static_cast<int>(seconds / 60 % 60);
    f.second = static_cast<int>(seconds % 60);
    return f;
}

wxDateTime WallClockToDateTime(std::int64_t milliseconds)
{
    // -1 stands for "no time". WallClockFromFields yields whole seconds, so no real time from
    // there collides with it.
    if (milliseconds == -1)
        return wxDateTime();
    const TbqWallClockFields f = FieldsFromWallClock(milliseconds);
    // wxDateTime counts months from 0.
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(f.day), static_cast<wxDateTime::Month>(f.month - 1),
                      static_cast<int>(f.year), static_cast<wxDateTime::wxDateTime_t>(f.hour),
                      static_cast<wxDateTime::wxDateTime_t>(f.minute), static_cast<wxDateTime::wxDateTime_t>(f.second));
}
