// The image probe behind GetImageInfo: size, turn and camera data of an image file, read from its header and EXIF data.
#include "TorxImageFileProbe.h"

#include "TbqFileSystem.h"
#include "TorxImageInfo.h"
#include "TorxImageMetadata.h"
#include "TorxRawImageProbe.h"
#include "TvkDCRaw.h"
#include "TvkEXIFReader.h"
#include "TvkEXIFStreamIO.h"
#include "TvkImageFileType.h"
#include "TvkOpenEXRFiles.h"

#include <sys/stat.h>

#include <utility>

namespace
{
// Sizes an image file without loading its pixels and, for TIFF and JPEG, adds the EXIF turn and
// camera data. ProbeImageFile resets the outputs, turns away anything but a regular file and hands
// raw files to their own probe. Other files get their size first and their EXIF data second, so a
// failure in the second step still leaves a usable size. The helpers write straight into the
// caller's record, which therefore has to be cleared before they run.
constexpr int kExposureTime = 33434;
constexpr int kFNumber = 33437;
constexpr int kIsoSpeed = 34855;
constexpr int kExposureBias = 37380;
constexpr int kFocalLength = 37386;
constexpr int kColorSpace = 40961;
constexpr int kWhiteBalance = 41987;
constexpr int kInteroperabilityIndex = 1;

// stat follows symbolic links, so a link to a regular file passes, while a directory, a pipe or a
// path that stat cannot read gives false.
bool IsRegularFile(const wxString& path)
{
    struct stat status{};
    return stat(NativePath(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Positive values, else -1 (unset); an absent tag leaves the field as it is.
void ReadPositive(TvkEXIFIFD& exif, int tag, double& field)
{
    if (const TvkEXIFEntry* entry = exif.FindEntry(tag))
    {
        const double value = entry->GetDouble();
        // Zero, negative and NaN values fail the comparison and become -1, the record's mark for
        // unknown.
        field = value > 0 ? value : -1.0;
    }
}

int InteroperabilityCode(TvkEXIFIFD& exif)
{
    TvkEXIFIFD* interoperability = exif.GetSubIFD(kIfdInteroperability, false);
    const TvkEXIFEntry* index = interoperability ? interoperability->FindEntry(kInteroperabilityIndex) : nullptr;
    if (!index)
        return -1;
    const wxString text = index->GetString();
    return text == "R03" ? 3 : text == "R98" ? 98 : -1;
}

void ReadExifMetadata(TvkEXIFReader& reader, TorxImageMetadata& metadata)
{
    if (TvkEXIFIFD* exif = reader.GetIFD(kIfdExif, false))
    {
        ReadPositive(*exif, kFocalLength, metadata.focalLength);
        ReadPositive(*exif, kFNumber, metadata.aperture);
        ReadPositive(*exif, kExposureTime, metadata.exposureTime);
        if (const TvkEXIFEntry* bias = exif->FindEntry(kExposureBias))
            metadata.exposureBias = bias->GetDouble();
        if (const TvkEXIFEntry* iso = exif->FindEntry(kIsoSpeed))
            metadata.iso = iso->GetInt() > 0 ? iso->GetInt() : -1.0;
        const TvkEXIFEntry* whiteBalance = exif->FindEntry(kWhiteBalance);
        const int balance = whiteBalance ? whiteBalance->GetInt() : -1;
        // Folds the tag to three states: absent or negative gives -1, 0 stays 0, and a larger
        // value such as 2 becomes 1.
        metadata.whiteBalance = balance < 0 ? -1 : balance == 0 ? 0 : 1;
        const TvkEXIFEntry* colorSpace = exif->FindEntry(kColorSpace);
        metadata.colorSpace = colorSpace ? colorSpace->GetInt() : -1;
        metadata.interoperability = InteroperabilityCode(*exif);
    }
    // Asks with digitized false first and takes the other time only when that throws. If both
    // throw, captureTime keeps the -1 set before the probe began.
    for (const bool digitized : {false, true})
    {
        try
        {
            metadata.captureTime = reader.GetDateTime(digitized);
            break;
        }
        catch (const TvkException&)
        {
        }
    }
    reader.GetGPSPosition(metadata.gpsLongitude, metadata.gpsLongitudeValid, metadata.gpsLatitude,
                          metadata.gpsLatitudeValid, metadata.gpsAltitude, metadata.gpsAltitudeValid);
}

// Steps after the size is known: the EXIF turn and camera data of TIFF and JPEG files.
void ReadExif(const wxString& path, int* width, int* height, int* rotation, bool applyExifRotation,
              TorxImageMetadata* metadata)
{
    TvkEXIFReader reader;
    reader.OpenFile(path);
    const int angle = GetExifOrientation(reader);
    // Either the turn is reported or it is worked into the size, not both. At 90 degrees a 6000 x
    // 4000 file gives 4000 x 6000 with rotation left at 0; a turn of 180 leaves the size alone.
    if (!applyExifRotation)
    {
        if (rotation)
            *rotation = angle;
    }
    else if ((angle == 90 || angle == 270) && width && height)
        std::swap(*width, *height);
    if (metadata)
        ReadExifMetadata(reader, *metadata);
}
}

bool ProbeImageFile(const wxString& path, int* width, int* height, int* rotation, bool applyExifRotation,
                    TorxImageMetadata* metadata)
{
    for (int* output : {width, height, rotation})
        if (output)
            *output = 0;
    if (metadata)
    {
        // Clear keeps the capture time, which a reused record may hold from another file.
        metadata->Clear();
        metadata->captureTime = -1;
    }
    if (!IsRegularFile(path))
        return false;
    // Raw files return from here, so they skip the EXIF step below and their rotation stays 0.
    if (IsRawFile(path))
    {
        try
        {
            return ProbeRawImageFile(path, width, height, metadata);
        }
        catch (...)
        {
            // dcraw could not read the file (or is missing): not an image the project can hold.
            return false;
        }
    }
    bool sized = false;
    try
    {
        int w = 0, h = 0;
        TvkPixelFormat format{3, vkpf8BitInt};
        if (IsEXRFile(path))
            GetEXRFileInfo(path, w, h, format);
        else
            GetImageFileInfo(path, &w, &h, &format, false, nullptr);
        if (width)
            *width = w;
        if (height)
            *height = h;
        if (metadata)
        {
            metadata->pixelFormat = format;
            metadata->linear = format.DataType() == vkpf32BitFloat;
        }
        // Set before the EXIF step, so that an exception from there still lets the probe return
        // true.
        sized = true;
        const int type = GetImageFileType(path);
        if (type == vkifTIFF || type == vkifJPEG)
            ReadExif(path, width, height, rotation, applyExifRotation, metadata);
    }
    catch (...)
    {
        // The probe reports what it found up to the failure.
    }
    return sized;
}

void InstallImageInfoProbe()
{
    // The probe that was installed before is dropped, as the returned pointer is not kept.
    SetImageInfoFunction(&ProbeImageFile);
}
