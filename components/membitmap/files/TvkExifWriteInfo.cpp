// Camera data that the TIFF and JPEG writers carry into saved images as EXIF tags, and the default Software text.
#include "TvkExifWriteInfo.h"

#include "TbqThreadSafeString.h"
#include "TvkEXIFReader.h"
#include "TvkEXIFStreamIO.h"
#include "TvkExifDateTime.h"

#include <algorithm>
#include <cmath>

namespace
{
// Matches the reset value of both time fields. Only this exact value means no date; other negative
// values are times before 1970 and are written.
constexpr std::int64_t kNoDate = -1;

void AddText(TvkEXIFIFD& directory, int tag, const wxString& text)
{
    directory.AddEntry(TvkEXIFEntry(&directory, tag, text));
}

void AddReal(TvkEXIFIFD& directory, int tag, int type, double value)
{
    // The entry is created with room for one value and filled before it is moved into the
    // directory; after the move it must not be used.
    TvkEXIFEntry entry(&directory, tag, type, 1u);
    entry.SetRationalFromDouble(0, value);
    directory.AddEntry(std::move(entry));
}

void AddInteger(TvkEXIFIFD& directory, int tag, TvkEXIFFieldType type, std::int32_t value)
{
    directory.AddEntry(TvkEXIFEntry(&directory, tag, value, type));
}

// A positive value rounded to whole units, as far as a SHORT holds.
std::int32_t WholeShort(double value)
{
    // The limit is applied while the value is still a double, so the cast cannot overflow. 49.6
    // gives 50, 70000 gives 65535, and 0.3 gives 0.
    return static_cast<std::int32_t>(std::min(std::floor(value + 0.5), 65535.0));
}

TbqThreadSafeString& SoftwareText()
{
    // A function-local static is built on first use, so the text can be set or read even while
    // other static objects are being initialised.
    static TbqThreadSafeString text;
    return text;
}
}

// Expects x to be 0 or more, since the sign belongs in a separate reference tag. For 12.5125 the
// degrees are 12, the remaining 0.5125 * 60 = 30.75 gives 30 minutes, and 0.75 * 60 gives 45
// seconds.
void SetExifDegreesMinutesSeconds(TvkEXIFIFD& directory, int tag, double x)
{
    const double degrees = std::floor(x);
    const double minutes = std::floor((x - degrees) * 60);
    const double seconds = std::floor(((x - degrees) * 60 - minutes) * 60 * 1000 + 0.5) / 1000;
    TvkEXIFEntry entry(&directory, tag, kExifRational, 3u);
    entry.SetRationalFromDouble(0, degrees);
    entry.SetRationalFromDouble(1, minutes);
    entry.SetRationalFromDouble(2, seconds);
    directory.AddEntry(std::move(entry));
}

void WriteExifTags(TvkEXIFReader& tree, const TvkExifWriteInfo& info)
{
    // These lambdas create a directory when called, so each call stays behind the test of its
    // value. An info at its reset values adds no directory to the tree.
    const auto main = [&tree] { return tree.GetIFD(kIfdMain, true); };
    const auto exif = [&tree] { return tree.GetIFD(kIfdExif, true); };
    const auto gps = [&tree] { return tree.GetIFD(kIfdGps, true); };
    if (!info.make.empty())
        AddText(*main(), 271, info.make);
    if (!info.model.empty())
        AddText(*main(), 272, info.model);
    // The EXIF standard's types, which other readers insist on (they skip a tag of another
    // type): FocalLengthIn35mmFilm whole millimetres in a SHORT, FocalLength a RATIONAL.
    if (info.focalLength35mm > 0)
        AddInteger(*exif(), 41989, kExifShort, WholeShort(info.focalLength35mm));
    if (info.focalLength > 0)
        AddReal(*exif(), 37386, kExifRational, info.focalLength);
    if (info.exposureTime > 0)
        AddReal(*exif(), 33434, kExifRational, info.exposureTime);
    if (info.iso > 0)
        AddInteger(*exif(), 34855, kExifShort, WholeShort(info.iso));
    if (info.fNumber > 0)
        AddReal(*exif(), 33437, kExifRational, info.fNumber);
    if (info.captureTime != kNoDate)
        AddText(*exif(), 36867, FormatExifDateTime(info.captureTime));
    if (info.digitizedTime != kNoDate)
        AddText(*exif(), 36868, FormatExifDateTime(info.digitizedTime));
    // 0 is a value that gets written here, so the test differs from the "above 0" tests of the
    // measurements.
    if (info.colorSpace >= 0)
        AddInteger(*exif(), 40961, kExifShort, info.colorSpace);
    // This directory hangs below the Exif directory, which is therefore created as well, even if
    // it gets no other entry.
    if (info.interoperability >= 0)
        AddText(*exif()->GetSubIFD(kIfdInteroperability, true), 1, info.interoperability == 3 ? "R03" : "R98");
    if (info.latitudeValid)
    {
        // The sign moves into the reference tag: -33.5 becomes 33, 30, 0 with "S". A latitude of 0
        // counts as "N".
        SetExifDegreesMinutesSeconds(*gps(), 2, std::fabs(info.latitude));
        AddText(*gps(), 1, info.latitude < 0 ? "S" : "N");
    }
    if (info.longitudeValid)
    {
        SetExifDegreesMinutesSeconds(*gps(), 4, std::fabs(info.longitude));
        AddText(*gps(), 3, info.longitude < 0 ? "W" : "E");
    }
    if (info.altitudeValid)
    {
        // RATIONAL holds no sign: below sea level is the magnitude with reference 1.
        AddReal(*gps(), 6, kExifRational, std::fabs(info.altitude));
        // At or above sea level no reference tag is written. An altitude of -12.5 is stored as
        // 12.5 with reference 1.
        if (info.altitude < 0)
            AddInteger(*gps(), 5, kExifByte, 1);
    }
}

// Replaces the text for every later GetDefaultSoftwareText call in the process, not for a single
// image.
void SetSoftwareName(const wxString& text)
{
    SoftwareText().Set(text);
}

wxString GetDefaultSoftwareText()
{
    return SoftwareText().Get();
}
