// dcraw's information lines ("key: value") read into a TvkRawFileInfo.
#include "TvkRawInfoText.h"

#include "TbqNumberText.h"
#include "TbqStringSplitting.h"
#include "TbqWallClock.h"
#include "TvkException.h"
#include "TvkRawFileInfo.h"

#include <vector>

namespace
{
// Turns lines of the form "key: value" into the fields of a TvkRawFileInfo. ParseRawFileInfoText
// cuts the text into lines and each line at its first colon, StoreValue picks the reader by the
// lower-cased key, and the readers throw TvkException when a value does not have the expected
// form. Such an exception ends at the line that raised it, so the lines after it are still read.
// ParseDCRawTimestamp instead answers -1 for a form it does not accept, and can be called by
// itself.
[[noreturn]] void ThrowInvalidValue(const wxString& text)
{
    // Only the information run reads these values, and it drops the failure.
    throw TvkException(wxString::FromUTF8("无效值: ") + text);
}

// The number between prefix and suffix: the prefix must open the text and the suffix's first
// occurrence must close it.
double NumberBetween(const wxString& prefix, const wxString& suffix, const wxString& text)
{
    if (!prefix.empty() && !text.StartsWith(prefix))
        ThrowInvalidValue(text);
    size_t end = text.length();
    if (!suffix.empty())
    {
        // With "1/" and " sec", the text "1/250 sec" has its suffix at 5, so the number is "250".
        // Text after the suffix fails, because 5 + 4 must equal the length.
        const size_t found = text.find(suffix);
        if (found == wxString::npos || found + suffix.length() != text.length())
            ThrowInvalidValue(text);
        end = found;
    }
    // Keeps the unsigned subtraction below from wrapping when the suffix begins inside the prefix.
    if (end < prefix.length())
        ThrowInvalidValue(text);
    const wxString middle = TrimString(text.Mid(prefix.length(), end - prefix.length()));
    if (middle.empty())
        ThrowInvalidValue(text);
    return StringToDouble(middle);
}

// Up to count blank-separated numbers, each stored as soon as it is read.
void ReadNumberList(wxString text, double* values, int count)
{
    for (int stored = 0; stored < count && !text.empty(); ++stored)
    {
        // Without a blank, Left(npos) yields the whole rest, which is then the last number.
        const size_t blank = text.find(' ');
        values[stored] = StringToDouble(text.Left(blank));
        if (blank == wxString::npos)
            break;
        text = text.Mid(blank + 1);
        size_t first = 0;
        // Skips further blanks, so that "1.0  2.0" does not hand an empty piece to the conversion.
        while (first < text.length() && IsWhiteSpace(text[first]))
            ++first;
        text = text.Mid(first);
    }
}

// Tries the fraction first: "1/250 sec" gives 0.004. A text such as "2 sec" lacks the "1/" and
// throws, and the second attempt reads it as whole seconds. A zero denominator gives 0 instead of
// a division by zero.
double ReadShutterTime(const wxString& value)
{
    try
    {
        const double denominator = NumberBetween("1/", " sec", value);
        return denominator == 0.0 ? 0.0 : 1.0 / denominator;
    }
    catch (const TvkException&)
    {
        return NumberBetween("", " sec", value);
    }
}

void ReadOutputSize(const wxString& value, TvkRawFileInfo& info)
{
    const size_t separator = value.find(" x ");
    if (separator == wxString::npos)
        ThrowInvalidValue(value);
    // The width waits in a local until the height is read too, so a failure in either number
    // leaves both fields untouched. For "3888 x 2592" the separator is at 4 and the height starts
    // at 4 + 3.
    const int width = StringToInt(TrimString(value.Left(separator)));
    info.outputHeight = StringToInt(TrimString(value.Mid(separator + 3)));
    info.outputWidth = width;
}

// The caller has lower-cased the key, so a key added here must be spelled in lower case to match.
// Unknown keys fall through without an error.
void StoreValue(const wxString& key, const wxString& value, TvkRawFileInfo& info)
{
    if (key == "timestamp")
        info.captureTime = ParseDCRawTimestamp(value);
    else if (key == "camera")
        info.camera = value;
    else if (key == "filter pattern")
        info.filterPattern = value;
    else if (key == "raw colors")
        info.rawColors = StringToInt(value);
    else if (key == "iso speed")
        info.isoSpeed = StringToDouble(value);
    else if (key == "shutter")
        info.shutterTime = ReadShutterTime(value);
    else if (key == "aperture")
        info.aperture = NumberBetween("f/", "", value);
    else if (key == "focal length")
        info.focalLength = NumberBetween("", " mm", value);
    else if (key == "output size")
        ReadOutputSize(value, info);
    else if (key == "daylight multipliers")
        ReadNumberList(value, info.daylightMultipliers, 3);
    else if (key == "camera multipliers")
        ReadNumberList(value, info.cameraMultipliers, 4);
}

// A base-10 integer within [low, high], or -1.
int IntegerIn(const wxString& text, int low, int high)
{
    try
    {
        const int value = StringToInt(text);
        return value >= low && value <= high ? value : -1;
    }
    catch (const TvkException&)
    {
        return -1;
    }
}

// Compares without regard to case; "Mar" is found at index 2 and gives 3.
int MonthNumber(const wxString& name)
{
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    const wxString lower = name.Lower();
    for (int month = 0; month < 12; ++month)
        if (lower == kMonths[month])
            return month + 1;
    return -1;
}
}

std::int64_t ParseDCRawTimestamp(const wxString& value)
{
    std::vector<wxString> pieces;
    SplitString(value, ' ', pieces, true);
    // 'Sat Mar 15 12:34:56 2008' gives five pieces; the weekday in pieces[0] is not checked
    // against the date.
    if (pieces.size() != 5)
        return -1;
    std::vector<wxString> clock;
    SplitString(pieces[3], ':', clock, true);
    if (clock.size() != 3)
        return -1;
    TbqWallClockFields fields;
    fields.month = MonthNumber(pieces[1]);
    fields.year = IntegerIn(pieces[4], 1900, 9999);
    fields.hour = IntegerIn(clock[0], 0, 23);
    fields.minute = IntegerIn(clock[1], 0, 59);
    fields.second = IntegerIn(clock[2], 0, 59);
    // Must come before the day is read, since DaysInMonth needs a valid year and month.
    if (fields.month < 0 || fields.year < 0 || fields.hour < 0 || fields.minute < 0 || fields.second < 0)
        return -1;
    // A day the month does not have would silently become a day of the next month.
    fields.day = IntegerIn(pieces[2], 1, DaysInMonth(fields.year, fields.month));
    if (fields.day < 0)
        return -1;
    return WallClockFromFields(fields);
}

void ParseRawFileInfoText(const wxString& text, TvkRawFileInfo& info)
{
    size_t position = 0;
    while (position < text.length())
    {
        const wxString line = ReadLine(text, position);
        // Only the first colon separates, so the colons of a time of day stay in the value.
        const size_t colon = line.find(':');
        if (colon == wxString::npos)
            continue;
        try
        {
            StoreValue(TrimString(line.Left(colon)).Lower(), TrimString(line.Mid(colon + 1)), info);
        }
        catch (const TvkException&)
        {
            // dcraw reports many values in forms of its own; one that cannot be read is skipped.
        }
    }
}
