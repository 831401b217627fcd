// Camera data that the TIFF and JPEG writers carry into saved images as EXIF tags, and the default Software text.
#pragma once

#include <wx/string.h>

#include <cstdint>

class TvkEXIFIFD;
class TvkEXIFReader;

// A field at its reset value is not written.
struct TvkExifWriteInfo
{
    TvkExifWriteInfo() { Reset(); }
    void Reset() { *this = TvkExifWriteInfo(ResetTag{}); }

    // Wall-clock milliseconds with the fields taken as UTC (TbqWallClock); -1 none.
    std::int64_t captureTime;
    std::int64_t digitizedTime;
    double focalLength; // millimetres, written when above 0
    double focalLength35mm; // the 35 mm film equivalent in millimetres, written when above 0
    wxString make;
    wxString model;
    double exposureTime; // seconds
    double iso;
    double fNumber;
    std::int32_t colorSpace;       // written when 0 or more
    std::int32_t interoperability; // 3 writes "R03", other values "R98"; written when 0 or more
    double longitude;              // degrees, east positive
    bool longitudeValid;
    double latitude; // degrees, north positive
    bool latitudeValid;
    double altitude; // metres, negative below sea level
    bool altitudeValid;

private:
    struct ResetTag
    {
    };
    explicit TvkExifWriteInfo(ResetTag)
        : captureTime(-1), digitizedTime(-1), focalLength(-1.0), focalLength35mm(-1.0), exposureTime(-1.0), iso(-1.0),
          fNumber(-1.0),
          colorSpace(-1), interoperability(-1), longitude(0), longitudeValid(false), latitude(0),
          latitudeValid(false), altitude(0), altitudeValid(false)
    {
    }
};
using TvkExifInfo = TvkExifWriteInfo;
using TvkExifSaveInfo = TvkExifWriteInfo;

// Adds the info's values as entries of the main, Exif, Interoperability and GPS directories,
// each directory made when it first gets a value.
void WriteExifTags(TvkEXIFReader& tree, const TvkExifWriteInfo& info);
inline void AddExifInfo(TvkEXIFReader& tree, const TvkExifWriteInfo& info)
{
    WriteExifTags(tree, info);
}
// Degrees, minutes and seconds (rounded to thousandths) of x as three RATIONAL values.
void SetExifDegreesMinutesSeconds(TvkEXIFIFD& directory, int tag, double x);

// The process-wide creator text of saved images; the application sets it at start-up.
void SetSoftwareName(const wxString& text);
wxString GetDefaultSoftwareText();
inline wxString GetSoftwareName()
{
    return GetDefaultSoftwareText();
}
