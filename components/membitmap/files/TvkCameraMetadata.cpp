// Camera facts from the EXIF data of a photograph: make and model, dates, GPS position, fisheye converter and sensor diagonal.
#include "TvkCameraMetadata.h"

#include "TbqStringSplitting.h"
#include "TvkCameraNames.h"
#include "TvkCameraSensorTable.h"
#include "TvkEXIFReader.h"
#include "TvkEXIFStreamIO.h"
#include "TvkExifDateTime.h"

#include <algorithm>
#include <cmath>

namespace
{
// Looks up entries in the reader's EXIF directories and turns them into plain values, mostly
// answering absent data with a neutral result: empty text, -1, a factor of 1 or a cleared flag. A
// missing date is an error instead. The normalised make and model feed both the lens factor and
// the sensor table lookup, and the sensor diagonal is then weighed against other entries of the
// same photograph.
constexpr int kMake = 271;
constexpr int kModel = 272;
constexpr int kFocalLength = 37386;
constexpr int kFocalLengthIn35mm = 41989;
constexpr int kDateTimeOriginal = 36867;
constexpr int kDateTimeDigitized = 36868;
constexpr int kAuxiliaryLens = 130;
constexpr double kFullFrameDiagonal2 = 1872.0; // 36 × 24 mm

// Accepts a null directory, so callers can pass on the result of a failed lookup; no directory and
// no entry both give empty text.
wxString TextOf(const TvkEXIFIFD* directory, int tag)
{
    const TvkEXIFEntry* entry = directory ? directory->FindEntry(tag) : nullptr;
    return entry ? entry->GetString() : wxString();
}

// Degrees, minutes and seconds of a GPS coordinate; negated when the reference names the
// negative hemisphere.
bool ReadCoordinate(const TvkEXIFIFD& gps, int valueTag, int referenceTag, const char* negativeReference,
                    double& value)
{
    const TvkEXIFEntry* entry = gps.FindEntry(valueTag);
    if (!entry || entry->GetCount() == 0)
        return false;
    const double factors[3] = {1.0, 1.0 / 60, 1.0 / 3600};
    value = 0;
    // Missing minutes or seconds count as zero and components past the third are ignored: 30, 15,
    // 36 gives 30 + 0.25 + 0.01 = 30.26.
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(entry->GetCount(), 3); ++i)
        value += entry->GetDouble(i) * factors[i];
    const TvkEXIFEntry* reference = gps.FindEntry(referenceTag);
    // The text is lowered first, so negativeReference must be given in lower case. Without a
    // reference the value stays positive.
    if (reference && reference->GetString().Lower() == negativeReference)
        value = -value;
    return true;
}

// √((w / xres)² + (h / yres)²) in millimetres from the focal-plane resolution; -1 without it.
double DiagonalFromFocalPlane(const TvkEXIFIFD& exif)
{
    const TvkEXIFEntry* xResolution = exif.FindEntry(41486);
    const TvkEXIFEntry* yResolution = exif.FindEntry(41487);
    const TvkEXIFEntry* unit = exif.FindEntry(41488);
    const TvkEXIFEntry* width = exif.FindEntry(40962);
    const TvkEXIFEntry* height = exif.FindEntry(40963);
    if (!xResolution || !yResolution || !unit || !width || !height)
        return -1;
    const std::int32_t u = unit->GetInt();
    const double xres = xResolution->GetDouble();
    const double yres = yResolution->GetDouble();
    const std::int32_t w = width->GetInt();
    const std::int32_t h = height->GetInt();
    // Unit 2 is the inch and 3 the centimetre; others have no known length. The negated
    // comparisons also turn away NaN, and the bounds keep the divisions below sound.
    if ((u != 2 && u != 3) || !(xres > 1) || !(yres > 1) || w <= 0 || h <= 0)
        return -1;
    // With unit 3, 3600 x 2400 pixels at 1000 per centimetre measure 3.6 x 2.4 cm, so the result
    // is 43.27 mm.
    return std::hypot(w / xres, h / yres) * (u == 2 ? 25.4 : 10.0);
}
}

double TvkEXIFReader::GetFocalLength()
{
    const TvkEXIFEntry* entry = GetEntry(kIfdExif, kFocalLength);
    const double focalLength = entry ? entry->GetDouble() : -1;
    // Zero, negative and NaN lengths are reported like a missing entry.
    return focalLength > 0 ? focalLength : -1;
}

std::int64_t TvkEXIFReader::GetDateTime(bool digitized)
{
    const TvkEXIFEntry* entry = GetEntry(kIfdExif, digitized ? kDateTimeDigitized : kDateTimeOriginal);
    // This call must not return, because entry is dereferenced right after it.
    if (!entry)
        ThrowExifError("未找到日期");
    return ParseExifDateTime(entry->GetString());
}

void TvkEXIFReader::GetGPSPosition(double& longitude, bool& hasLongitude, double& latitude, bool& hasLatitude,
                                   double& altitude, bool& hasAltitude)
{
    // Cleared first, so that an early return or a missing coordinate leaves defined values beside
    // a false flag.
    longitude = latitude = altitude = 0;
    hasLongitude = hasLatitude = hasAltitude = false;
    const TvkEXIFIFD* gps = GetIFD(kIfdGps, false);
    if (!gps)
        return;
    hasLatitude = ReadCoordinate(*gps, 2, 1, "s", latitude);
    hasLongitude = ReadCoordinate(*gps, 4, 3, "w", longitude);
    if (const TvkEXIFEntry* entry = gps->FindEntry(6))
    {
        altitude = entry->GetDouble();
        hasAltitude = true;
        // Reference 1 means below sea level.
        const TvkEXIFEntry* reference = gps->FindEntry(5);
        if (reference && reference->GetCount() > 0 && reference->GetInt() == 1)
            altitude = -altitude;
    }
}

void GetCameraMakeModel(TvkEXIFReader& reader, wxString& make, wxString& model)
{
    // Old contents must go before the early return; GetSensorDiagonal takes an empty model to mean
    // unknown.
    make.clear();
    model.clear();
    const TvkEXIFIFD* main = reader.GetIFD(kIfdMain, false);
    if (!main)
        return;
    make = NormalizeCameraMake(TextOf(main, kMake));
    model = NormalizeCameraModel(TextOf(main, kModel));
}

std::int64_t ReadExifDateTime(const wxString& path, bool digitized)
{
    TvkEXIFReader reader;
    reader.OpenFile(path);
    return reader.GetDateTime(digitized);
}

double GetNikonLensFactor(TvkEXIFReader& reader)
{
    if (!reader.FindApp1Marker(false))
        return 1.0;
    wxString make, model;
    GetCameraMakeModel(reader, make, model);
    if (make != "NIKON" && make != "NIKON CORPORATION")
        return 1.0;
    TvkEXIFIFD* exif = reader.GetIFD(kIfdExif, false);
    // The maker note may be in either of two layouts, so the second is tried when the first gives
    // nothing. If both fail, note stays null, the lens text is empty and the factor is 1.
    TvkEXIFIFD* note = exif ? exif->GetSubIFD(kIfdPlainMakerNote, false) : nullptr;
    if (!note && exif)
        note = exif->GetSubIFD(kIfdNikonMakerNote, false);
    const wxString lens = TrimString(TextOf(note, kAuxiliaryLens));
    return lens == "FISHEYE 1" || lens == "FISHEYE 2" ? 0.2 : 1.0;
}

double GetSensorDiagonal(TvkEXIFReader& reader)
{
    wxString make, model;
    GetCameraMakeModel(reader, make, model);
    // A negative diagonal means not known yet and lets the later sources step in; without a model
    // the table is not asked.
    double diagonal = model.empty() ? -1 : LookupCameraSensorSize(make, model);
    const TvkEXIFIFD* exif = reader.GetIFD(kIfdExif, false);
    if (!exif)
        return diagonal;
    if (diagonal < 0)
        diagonal = DiagonalFromFocalPlane(*exif);
    const TvkEXIFEntry* equivalent = exif->FindEntry(kFocalLengthIn35mm);
    const TvkEXIFEntry* focal = exif->FindEntry(kFocalLength);
    if (!equivalent || !focal)
        return diagonal;
    const double f35 = equivalent->GetDouble();
    const double f = focal->GetDouble();
    if (!(f35 > 0) || !(f > 0))
        return diagonal;
    // f35 / f is the crop factor: a 50 mm lens equivalent to 75 mm gives 1.5, and 43.27 / 1.5 is a
    // diagonal of 28.84 mm.
    const double fromEquivalent = std::sqrt(kFullFrameDiagonal2) / (f35 / f);
    if (diagonal < 0)
        return fromEquivalent;
    const double ratio = fromEquivalent / diagonal;
    // The earlier diagonal stands while the two agree within 20 percent. Against 28.84 from the
    // equivalent, 28 is kept (ratio 1.03), but 43.27 is replaced (ratio 0.67).
    return ratio < 0.8 || ratio > 1.2 ? fromEquivalent : diagonal;
}
