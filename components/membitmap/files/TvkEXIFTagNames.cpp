// Names of the tags that a directory dump prints, by directory type.
#include "TvkEXIFTagNames.h"

#include "TvkEXIFStreamIO.h"

#include <algorithm>
#include <iterator>

namespace
{
// One row of a lookup table. The name points to a string literal, so results stay valid for the
// whole run and are never freed.
struct TagName
{
    int tag;
    const char* name;
};

// The array size N is deduced from the table, so a row can be added without updating a count. The
// search is linear and does not depend on the rows being sorted; if a tag were listed twice, the
// first row would win.
template <std::size_t N>
const char* Find(const TagName (&table)[N], int tag)
{
    const auto found = std::find_if(std::begin(table), std::end(table), [tag](const TagName& row) { return row.tag == tag; });
    return found == std::end(table) ? nullptr : found->name;
}

// Serves the main and the thumbnail directory alike, since both use the TIFF tag numbers.
const char* TiffName(int tag)
{
    // Being static and constexpr, the table is a compile-time constant and is not rebuilt on each
    // call.
    static constexpr TagName kNames[] = {
        {256, "ImageWidth"}, {257, "ImageLength"}, {258, "BitsPerSample"}, {259, "Compression"},
        {262, "PhotometricInterpretation"}, {270, "ImageDescription"}, {271, "Make"}, {272, "Model"},
        {273, "StripOffsets"}, {274, "Orientation"}, {277, "SamplesPerPixel"}, {278, "RowsPerStrip"},
        {279, "StripByteCounts"}, {282, "XResolution"}, {283, "YResolution"}, {284, "PlanarConfiguration"},
        {296, "ResolutionUnit"}, {301, "TransferFunction"}, {305, "Software"}, {306, "DateTime"},
        {315, "Artist"}, {318, "WhitePoint"}, {319, "PrimaryChromaticities"}, {513, "JPEGInterchangeFormat"},
        {514, "JPEGInterchangeFormatLength"}, {529, "YCbCrCoefficients"}, {530, "YCbCrSubSampling"},
        {531, "YCbCrPositioning"}, {532, "ReferenceBlackWhite"}, {33432, "Copyright"},
    };
    return Find(kNames, tag);
}

const char* ExifName(int tag)
{
    // These numbers are looked up only for the Exif directory. Tag 271 gives "Make" in a main
    // directory but null here, because each directory type has its own table.
    static constexpr TagName kNames[] = {
        {33434, "ExposureTime"}, {33437, "FNumber"}, {34850, "ExposureProgram"},
        {34852, "SpectralSensitivity"}, {34855, "ISOSpeedRatings"}, {34856, "OECF"}, {36864, "ExifVersion"},
        {36867, "DateTimeOriginal"}, {36868, "DateTimeDigitized"}, {37121, "ComponentsConfiguration"},
        {37122, "CompressedBitsPerPixel"}, {37377, "ShutterSpeedValue"}, {37378, "ApertureValue"},
        {37379, "BrightnessValue"}, {37380, "ExposureBiasValue"}, {37381, "MaxApertureValue"},
        {37382, "SubjectDistance"}, {37383, "MeteringMode"}, {37384, "LightSource"}, {37385, "Flash"},
        {37386, "FocalLength"}, {37396, "SubjectArea"}, {37500, "MakerNote"}, {37510, "UserComment"},
        {37520, "SubSecTime"}, {37521, "SubSecTimeOriginal"}, {37522, "SubSecTimeDigitized"},
        {40960, "FlashpixVersion"}, {40961, "ColorSpace"}, {40962, "PixelXDimension"},
        {40963, "PixelYDimension"}, {40964, "RelatedSoundFile"}, {41483, "FlashEnergy"},
        {41484, "SpatialFrequencyResponse"}, {41486, "FocalPlaneXResolution"},
        {41487, "FocalPlaneYResolution"}, {41488, "FocalPlaneResolutionUnit"}, {41492, "SubjectLocation"},
        {41493, "ExposureIndex"}, {41495, "SensingMethod"}, {41728, "FileSource"}, {41729, "SceneType"},
        {41730, "CFAPattern"}, {41985, "CustomRendered"}, {41986, "ExposureMode"}, {41987, "WhiteBalance"},
        {41988, "DigitalZoomRatio"}, {41989, "FocalLengthIn35mmFilm"}, {41990, "SceneCaptureType"},
        {41991, "GainControl"}, {41992, "Contrast"}, {41993, "Saturation"}, {41994, "Sharpness"},
        {41995, "DeviceSettingDescription"}, {41996, "SubjectDistanceRange"}, {42016, "ImageUniqueID"},
    };
    return Find(kNames, tag);
}

// GPS tags run from 0 without gaps, so the tag itself is the index and no number is stored. The
// order of the names is therefore essential: inserting or removing one in the middle would rename
// every later tag. Tag 2 gives "GPSLatitude" and tag 30, the last, "GPSDifferential".
const char* GpsName(int tag)
{
    static constexpr const char* kNames[] = {
        "GPSVersionID", "GPSLatitudeRef", "GPSLatitude", "GPSLongitudeRef", "GPSLongitude", "GPSAltitudeRef",
        "GPSAltitude", "GPSTimeStamp", "GPSSatellites", "GPSStatus", "GPSMeasureMode", "GPSDOP", "GPSSpeedRef",
        "GPSSpeed", "GPSTrackRef", "GPSTrack", "GPSImgDirectionRef", "GPSImgDirection", "GPSMapDatum",
        "GPSDestLatitudeRef", "GPSDestLatitude", "GPSDestLongitudeRef", "GPSDestLongitude",
        "GPSDestBearingRef", "GPSDestBearing", "GPSDestDistanceRef", "GPSDestDistance",
        "GPSProcessingMethod", "GPSAreaInformation", "GPSDateStamp", "GPSDifferential",
    };
    // The array size is cast to int so that the comparison stays signed. A tag of -1 or 31 falls
    // outside the bounds and gives null.
    return tag >= 0 && tag < static_cast<int>(std::size(kNames)) ? kNames[tag] : nullptr;
}

// The maker note reuses small numbers that mean something else in other directories: 2 is
// "NikonISOSetting" here but "GPSLatitude" in the GPS table.
const char* NikonName(int tag)
{
    static constexpr TagName kNames[] = {
        {2, "NikonISOSetting"}, {3, "NikonColorMode"}, {4, "NikonQuality"}, {5, "NikonWhiteBalance"},
        {6, "NikonSharpening"}, {7, "NikonFocusMode"}, {8, "NikonFlashMode"}, {15, "NikonISOMode"},
        {128, "NikonImageAdjustment"}, {130, "NikonAuxilaryLens"}, {133, "NikonManualFocusDistance"},
        {134, "NikonDigitalZoomFactor"}, {136, "NikonFocusPosition"},
    };
    return Find(kNames, tag);
}
}

const char* GetEXIFTagName(int directoryType, int tag)
{
    // The directory type has to be chosen first, because a tag number alone is ambiguous.
    switch (directoryType)
    {
    case kIfdMain:
    case kIfdThumbnail:
        return TiffName(tag);
    case kIfdExif:
        return ExifName(tag);
    case kIfdGps:
        return GpsName(tag);
    case kIfdNikonMakerNote:
        return NikonName(tag);
    // Interoperability, plain maker note, SubIFD and further directories have no table. Their tags
    // give null just as an unknown tag does, so a caller needs another way to show them, such as
    // the number.
    default:
        return nullptr;
    }
}
