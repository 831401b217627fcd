// Content stamps of the bitmap collection.
#include "TorxBitmapStamps.h"

#include "TorxImage.h"
#include "TorxProject.h"
#include "TvkLZWCodec.h"

#include <bit>

namespace
{
using Table = std::array<std::uint32_t, 256>;

const Table& ChecksumTable()
{
    // Built once, on the first call from whichever thread comes first; C++ makes other threads
    // wait until a local static is initialised, so the pools' workers need no lock here.
    // Afterwards the table is only read.
    static const Table table = [] {
        Table t{};
        InitCRC32Table(t.data());
        return t;
    }();
    return table;
}

// These words are part of every stamp built with them, so changing one makes previously stored
// stamps stop matching.
constexpr std::uint32_t kSourceStart = 0x00009911u;
constexpr std::uint32_t kScaledWord = 0x64297FAAu;
constexpr std::uint32_t kThumbnailWord = 0x25297FAAu;
constexpr std::uint32_t kCameraCurveEnd = 1388202u;
constexpr std::uint32_t kVignettingEnd = 0x06833EAAu;

std::uint32_t CrcAddPair(std::uint32_t c, double first, double second)
{
    return CrcAddDouble(CrcAddDouble(c, first), second);
}
}

std::uint32_t CrcAddWord(std::uint32_t c, std::uint32_t word)
{
    // The word is XORed in after the table steps, so it is mixed only by the next call. For the
    // same c, two different words always give two different results. The order of calls matters:
    // adding A then B is not the same as B then A.
    const Table& table = ChecksumTable();
    for (int step = 0; step < 4; ++step)
        c = table[c & 0xFFu] ^ (c >> 8);
    return c ^ word;
}

std::uint32_t CrcAddBytes(std::uint32_t c, const std::uint8_t* bytes, std::size_t count)
{
    // Six bytes 01 02 03 04 05 06 enter as the word 0x04030201 and then the tail 0x0506. A count
    // of 0, or a multiple of four, adds no tail word. The tail does not record its own length: 00
    // 05 and 05 both give 5, so callers with variable lengths must add the count themselves, as
    // CrcAddString does.
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        c = CrcAddWord(c, static_cast<std::uint32_t>(bytes[i]) | static_cast<std::uint32_t>(bytes[i + 1]) << 8 |
                              static_cast<std::uint32_t>(bytes[i + 2]) << 16 |
                              static_cast<std::uint32_t>(bytes[i + 3]) << 24);
    if (i == count)
        return c;
    std::uint32_t tail = 0;
    for (; i < count; ++i)
        tail = tail << 8 | bytes[i];
    return CrcAddWord(c, tail);
}

std::uint32_t CrcAddInt(std::uint32_t c, std::int32_t value)
{
    return CrcAddWord(c, static_cast<std::uint32_t>(value));
}

std::uint32_t CrcAddInt64(std::uint32_t c, std::int64_t value)
{
    // The low half goes first, then the high half: 0x0000000100000002 enters as 2 and then 1.
    const auto bits = static_cast<std::uint64_t>(value);
    return CrcAddWord(CrcAddWord(c, static_cast<std::uint32_t>(bits)), static_cast<std::uint32_t>(bits >> 32));
}

std::uint32_t CrcAddDouble(std::uint32_t c, double value)
{
    // The bit pattern enters, not the numeric value, so 0.0 and -0.0 give different checksums
    // although they compare equal.
    return CrcAddInt64(c, std::bit_cast<std::int64_t>(value));
}

std::uint32_t CrcAddDoubles(std::uint32_t c, const std::vector<double>& values)
{
    // The count keeps neighbouring lists apart: without it, moving a value from the end of one
    // list to the start of the next could go unnoticed.
    c = CrcAddInt(c, static_cast<std::int32_t>(values.size()));
    for (double value : values)
        c = CrcAddDouble(c, value);
    return c;
}

std::uint32_t CrcAddString(std::uint32_t c, const wxString& text)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.length() * 2);
    // Each unit is stored low byte first, whatever the machine's own byte order.
    auto addUnit = [&bytes](std::uint32_t unit) {
        bytes.push_back(static_cast<std::uint8_t>(unit));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    };
    for (wxUniChar ch : text)
    {
        const std::uint32_t code = ch.GetValue();
        // Example: 0x1F600 less 0x10000 is 0xF600; its upper bits 0x3D give 0xD83D and its lower
        // ten bits 0x200 give 0xDE00. Where wxString already holds surrogates, they arrive one by
        // one and take the other branch, with the same bytes as result.
        if (code >= 0x10000u)
        {
            addUnit(0xD800u + ((code - 0x10000u) >> 10));
            addUnit(0xDC00u + ((code - 0x10000u) & 0x3FFu));
        }
        else
            addUnit(code);
    }
    // Counted from the bytes rather than text.length(), which depends on the platform's character
    // width. An odd number of units leaves a two-byte tail: "abc" enters as 3, 0x00620061 and
    // 0x6300.
    c = CrcAddInt(c, static_cast<std::int32_t>(bytes.size() / 2));
    return CrcAddBytes(c, bytes.data(), bytes.size());
}

std::uint32_t SourceStamp(const wxString& fileName, std::int64_t fileTime, std::uint32_t generation)
{
    const std::uint32_t c = CrcAddInt64(CrcAddString(kSourceStart, fileName), fileTime);
    return generation == 0 ? c : CrcAddWord(c, generation);
}

std::uint32_t ScaledStamp(std::uint32_t sourceStamp, int boxWidth, int boxHeight)
{
    // The marker word here differs from the one in ThumbnailStamp, so the same input stamp and box
    // give different stamps for the two kinds of bitmap.
    return CrcAddInt(CrcAddInt(CrcAddWord(sourceStamp, kScaledWord), boxWidth), boxHeight);
}

std::uint32_t ThumbnailStamp(std::uint32_t scaledStamp, int boxWidth, int boxHeight)
{
    return CrcAddInt(CrcAddInt(CrcAddWord(scaledStamp, kThumbnailWord), boxWidth), boxHeight);
}

std::uint32_t PanoramaChecksum(const TorxPanoramaStampValues& v)
{
    std::uint32_t c = CrcAddInt(CrcAddPair(0, v.hfov, v.vfov), v.projection);
    c = CrcAddPair(c, v.compressionX, v.compressionY);
    // Each list is closed by its own fixed word, which enters even when the list is empty.
    c = CrcAddWord(CrcAddDoubles(c, v.cameraCurve), kCameraCurveEnd);
    c = CrcAddWord(CrcAddDoubles(c, v.vignetting), kVignettingEnd);
    c = CrcAddPair(c, v.whiteBalanceBlue, v.whiteBalanceRed);
    // Only the sum enters: exposure 1.0 with offset 0.5 gives the same checksum as 1.5 with 0, so
    // a shift between the two renews no warp.
    return CrcAddDouble(c, v.exposure + v.hdrExposureOffset);
}

std::uint32_t CollectionChecksum(std::uint32_t panoramaChecksum, int canvasWidth, int canvasHeight, bool uncropped,
                                 const TorxCropFractions& crop)
{
    std::uint32_t c = CrcAddInt(CrcAddInt(panoramaChecksum, canvasWidth), canvasHeight);
    // A cropped collection adds its four fractions even when they are 0, 1, 0, 1, so its checksum
    // is not taken to be that of an uncropped one.
    if (!uncropped)
        c = CrcAddPair(CrcAddPair(c, crop.left, crop.right), crop.top, crop.bottom);
    return c;
}

std::uint32_t ComputeImageChecksum(const TorxImageStampValues& v, bool exposureCorrection, bool hdrEnabled)
{
    std::uint32_t c = CrcAddDouble(CrcAddPair(CrcAddPair(0, v.yaw, v.pitch), v.roll, v.a), v.b);
    c = CrcAddInt(CrcAddDouble(c, v.c), v.lensType);
    c = CrcAddPair(CrcAddPair(CrcAddDouble(c, v.hfov), v.d, v.e), v.g, v.t);
    for (double value : v.viewpoint)
        c = CrcAddDouble(c, value);
    for (int value : {v.crop.x, v.crop.y, v.crop.width, v.crop.height})
        c = CrcAddInt(c, value);
    c = CrcAddDouble(c, v.exposureValue);
    const bool corrected = exposureCorrection && !hdrEnabled && v.exposureValueKnown;
    // The other branch adds a 64-bit zero, so both add two words and later values keep their
    // place. A value of 12.0 enters as 12.0, 12.0 when corrected and as 12.0, 0 otherwise; a value
    // of 0.0 gives the same checksum either way.
    c = corrected ? CrcAddDouble(c, v.exposureValue) : CrcAddInt64(c, 0);
    c = CrcAddPair(c, v.whiteBalanceBlue, v.whiteBalanceRed);
    return CrcAddPair(c, v.exposure, v.flare);
}

std::uint32_t StoredImageChecksum(std::uint32_t imageChecksum, std::uint32_t scaledStamp)
{
    return CrcAddWord(imageChecksum, scaledStamp);
}

std::uint32_t WarpedStamp(std::uint32_t collectionChecksum, std::uint32_t scaledStamp, std::uint32_t storedImageChecksum)
{
    // The scaled stamp also sits inside the stored image checksum. The table steps between the two
    // additions matter, because two plain XORs of the same word would cancel out.
    return CrcAddWord(CrcAddWord(collectionChecksum, scaledStamp), storedImageChecksum);
}

TorxPanoramaStampValues ReadPanoramaStampValues(const TorxProject& project)
{
    const TorxOutputSettings& o = project.outputSettings;
    TorxPanoramaStampValues v;
    v.hfov = o.hfov;
    v.vfov = o.vfov;
    v.projection = o.projection;
    v.compressionX = o.GetCompressionX();
    v.compressionY = o.GetCompressionY();
    v.cameraCurve = project.cameraCurveParams;
    v.vignetting = project.vignettingParams;
    // The order here is red, blue, exposure; an image's exposureParams has flare in the third
    // place and exposure in the fourth.
    v.whiteBalanceRed = project.wbExposure[0];
    v.whiteBalanceBlue = project.wbExposure[1];
    v.exposure = project.wbExposure[2];
    v.hdrExposureOffset = project.hdrSettings.displayExposure;
    return v;
}

TorxCropFractions ReadOutputCrop(const TorxProject& project)
{
    const TorxOutputSettings& o = project.outputSettings;
    return {o.cropLeft, o.cropRight, o.cropTop, o.cropBottom};
}

TorxImageStampValues ReadImageStampValues(TorxImage& image)
{
    TorxImageStampValues v;
    v.yaw = image.yaw;
    v.pitch = image.pitch;
    v.roll = image.roll;
    v.a = image.lens.a;
    v.b = image.lens.b;
    v.c = image.lens.c;
    v.lensType = image.lens.lensType;
    v.hfov = image.lens.hfov;
    v.d = image.shift.first;
    v.e = image.shift.second;
    v.g = image.shear.first;
    v.t = image.shear.second;
    v.viewpoint = image.viewpoint;
    v.crop = image.GetCropPixelRect();
    v.exposureValue = image.statisticsValue;
    v.exposureValueKnown = image.statisticsValueSet;
    // Unlike the project's wbExposure, index 2 is the flare and index 3 the exposure. Swapping
    // them would still compile and give wrong stamps.
    v.whiteBalanceRed = image.exposureParams[0];
    v.whiteBalanceBlue = image.exposureParams[1];
    v.flare = image.exposureParams[2];
    v.exposure = image.exposureParams[3];
    return v;
}
