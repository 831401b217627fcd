// Content stamps of the bitmap collection: 32-bit checksums over exactly the inputs of each
// bitmap, so that equal inputs name the same bitmap and any changed input a new one.
#pragma once

#include "TvkRect.h"

#include <wx/string.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TorxImage;
class TorxProject;

// The running checksum: four table steps, then the word XORed in. This is not the standard
// CRC-32 update, and stored stamps only stay comparable while it is not replaced by one.
std::uint32_t CrcAddWord(std::uint32_t c, std::uint32_t word);
// Whole groups of four bytes as little-endian words; a tail of 1 to 3 bytes packed big-endian
// (first byte most significant) into one more word.
std::uint32_t CrcAddBytes(std::uint32_t c, const std::uint8_t* bytes, std::size_t count);
// The values' bytes as a little-endian machine stores them.
std::uint32_t CrcAddInt(std::uint32_t c, std::int32_t value);
std::uint32_t CrcAddInt64(std::uint32_t c, std::int64_t value);
std::uint32_t CrcAddDouble(std::uint32_t c, double value);
// The count, then every value.
std::uint32_t CrcAddDoubles(std::uint32_t c, const std::vector<double>& values);
// The length in UTF-16 code units, then the units' bytes: characters beyond the first plane
// count as surrogate pairs, so a name gives the same stamp whatever width wxString has.
std::uint32_t CrcAddString(std::uint32_t c, const wxString& text);

// The source stamp: file name and modification time (0 for a file that cannot be read). A
// file rewritten in place keeps its name and possibly its time; generation, raised for each
// such rewrite, then tells the contents apart, and 0 leaves the stamp as it always was.
std::uint32_t SourceStamp(const wxString& fileName, std::int64_t fileTime, std::uint32_t generation);
// The scaled stamp continues from the source stamp, the thumbnail stamp from the scaled one,
// so a new file renews both and a new thumbnail box only the thumbnail.
std::uint32_t ScaledStamp(std::uint32_t sourceStamp, int boxWidth, int boxHeight);
std::uint32_t ThumbnailStamp(std::uint32_t scaledStamp, int boxWidth, int boxHeight);

// What every warped preview of a project shares.
struct TorxPanoramaStampValues
{
    double hfov = 0.0;
    double vfov = 0.0;
    int projection = 0;
    double compressionX = 0.0;
    double compressionY = 0.0;
    std::vector<double> cameraCurve;
    std::vector<double> vignetting;
    double whiteBalanceRed = 0.0;
    double whiteBalanceBlue = 0.0;
    double exposure = 0.0;
    double hdrExposureOffset = 0.0;
};

// The output crop, as fractions of the full panorama.
struct TorxCropFractions
{
    double left = 0.0;
    double right = 1.0;
    double top = 0.0;
    double bottom = 1.0;
};

// What one image's warped previews depend on besides the panorama and its scaled bitmap.
struct TorxImageStampValues
{
    double yaw = 0.0;
    double pitch = 0.0;
    double roll = 0.0;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    int lensType = 0;
    double hfov = 0.0;
    double d = 0.0;
    double e = 0.0;
    double g = 0.0;
    double t = 0.0;
    std::array<double, 5> viewpoint{};
    TvkRect crop;
    // From the camera data, written by the project statistics.
    double exposureValue = 0.0;
    bool exposureValueKnown = false;
    double whiteBalanceRed = 0.0;
    double whiteBalanceBlue = 0.0;
    double exposure = 0.0;
    double flare = 0.0;
};

std::uint32_t PanoramaChecksum(const TorxPanoramaStampValues& values);
// An uncropped collection shows the whole panorama, so the crop does not enter its checksum.
std::uint32_t CollectionChecksum(std::uint32_t panoramaChecksum, int canvasWidth, int canvasHeight, bool uncropped,
                                 const TorxCropFractions& crop);
// The camera exposure value shapes the preview only when exposure correction is on and HDR
// off, so only then does it enter a second time.
std::uint32_t ComputeImageChecksum(const TorxImageStampValues& values, bool exposureCorrection, bool hdrEnabled);
// The stored image checksum also covers the scaled bitmap the warp starts from.
std::uint32_t StoredImageChecksum(std::uint32_t imageChecksum, std::uint32_t scaledStamp);
std::uint32_t WarpedStamp(std::uint32_t collectionChecksum, std::uint32_t scaledStamp, std::uint32_t storedImageChecksum);

// Readers of the project's values; the caller holds the project's read lock.
TorxPanoramaStampValues ReadPanoramaStampValues(const TorxProject& project);
TorxCropFractions ReadOutputCrop(const TorxProject& project);
TorxImageStampValues ReadImageStampValues(TorxImage& image);
