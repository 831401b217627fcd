// Wall-clock times as milliseconds since 1970 with the fields taken as UTC, so they never pass through a time zone.
#pragma once

#include <wx/datetime.h>

#include <cstdint>

struct TbqWallClockFields
{
    std::int64_t year = 1970;
    int month = 1; // 1..12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

int DaysInMonth(std::int64_t year, int month);
// The milliseconds of the fields (proleptic Gregorian calendar); the fields are not checked.
std::int64_t WallClockFromFields(const TbqWallClockFields& fields);
// The fields of a millisecond value; milliseconds within the second are dropped.
TbqWallClockFields FieldsFromWallClock(std::int64_t milliseconds);
// The same wall-clock fields as a wxDateTime in the local zone, for the wx controls; invalid for -1.
wxDateTime WallClockToDateTime(std::int64_t milliseconds);
