// The image probe behind GetImageInfo: sizes, turns and camera data as exiftool reads them, and files it must not open.
#include "OutsideProgram.h"
#include "ProjectFileTestSupport.h"
#include "TorxImageFileProbe.h"
#include "TorxImageMetadata.h"
#include "TvkImageFileType.h"
#include "TvkMemBitmap.h"
#include "TvkOpenEXRFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
// The number exiftool -j -n gives for a field, NaN when it is absent.
double JsonNumber(const std::string& json, const std::string& field)
{
    // The opening quote keeps the key from matching the tail of a longer name: "ImageWidth" is not
    // found inside "ExifImageWidth".
    const std::string key = "\"" + field + "\": ";
    const std::size_t at = json.find(key);
    // NaN equals nothing, so a field that exiftool does not give fails the comparison instead of
    // passing as 0.
    if (at == std::string::npos)
        return std::nan("");
    const char* number = json.c_str() + at + key.size();
    char* end = nullptr;
    const double value = std::strtod(number, &end);
    // strtod leaves end at number when it can convert nothing, as with a value that exiftool
    // prints in quotes.
    return end == number ? std::nan("") : value;
}

// With -n exiftool prints plain numbers; without it a focal length comes as text with its unit,
// which JsonNumber would turn into NaN. A failed run is recorded but does not stop the test.
std::string ExiftoolJson(const std::string& path)
{
    std::string output;
    EXPECT_EQ(RunTool({"exiftool", "-j", "-n", path}, &output), 0);
    return output;
}

void SaveSmoothJpeg(const wxString& path, int width, int height)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, pf24bit, false);
    bitmap.SaveToFile(path, nullptr);
}

// A JPEG whose EXIF keeps the exposure bias, the focal length and the GPS altitude as
// IEEE doubles holding NaN, infinity and minus infinity: a hostile or broken camera file.
void SaveJpegWithNonFiniteExif(const std::string& path)
{
    SaveSmoothJpeg(wxString::FromUTF8(path), 64, 48);
    // The explicit length keeps the zero byte that would otherwise end the literal. "II" declares
    // little-endian order, so the helpers below put the low byte first.
    std::string tiff = std::string("II*\0", 4);
    const auto u16 = [&tiff](unsigned v) { tiff += static_cast<char>(v & 0xFF); tiff += static_cast<char>(v >> 8); };
    const auto u32 = [&u16](unsigned v) { u16(v & 0xFFFF); u16(v >> 16); };
    // One IFD entry takes 12 bytes: tag, type, a count of 1 and a four-byte value. A double does
    // not fit there, so for kDouble the value is the offset of the number from the start of the
    // TIFF data.
    const auto entry = [&](unsigned tag, unsigned type, unsigned value) { u16(tag); u16(type); u32(1); u32(value); };
    // Copies the host's own bytes, which agree with the "II" order on a little-endian machine.
    const auto number = [&tiff](double v) { tiff.append(reinterpret_cast<const char*>(&v), sizeof v); };
    constexpr unsigned kLong = 4, kDouble = 12;
    u32(8);
    // An IFD takes 2 bytes for its count, 12 for each entry and 4 for the offset of the next one.
    // Two entries make 30 bytes, so this one ends at 38. The EXIF IFD ends at 68 and its two
    // doubles at 84; the GPS IFD with one entry takes 18 bytes and ends at 102. Adding an entry
    // shifts every later offset.
    u16(2); // the main IFD at 8: the EXIF IFD at 38, the GPS IFD at 84
    entry(0x8769, kLong, 38);
    entry(0x8825, kLong, 84);
    // Zero as the next offset ends the chain of IFDs.
    u32(0);
    u16(2); // the EXIF IFD at 38, its doubles at 68 and 76
    entry(37380, kDouble, 68);
    entry(37386, kDouble, 76);
    u32(0);
    number(std::nan(""));
    number(std::numeric_limits<double>::infinity());
    u16(1); // the GPS IFD at 84, its double at 102
    entry(6, kDouble, 102);
    u32(0);
    number(-std::numeric_limits<double>::infinity());
    const std::string exif = std::string("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes but not the marker. Here the TIFF data has 110
    // bytes and the identifier 6, so the length is 118, written high byte first (00 76), unlike
    // the TIFF numbers.
    const std::size_t length = exif.size() + 2;
    const std::string segment = std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) +
                                static_cast<char>(length & 0xFF) + exif;
    const std::string jpeg = ReadBytes(path);
    // The first two bytes are the start-of-image marker, which must stay in front; the EXIF
    // segment goes directly behind it.
    WriteBytes(path, jpeg.substr(0, 2) + segment + jpeg.substr(2));
}

// The numbers start at -1 so that a 0 found after a failed probe was written by the probe itself.
struct Probed
{
    bool found = false;
    int width = -1, height = -1, rotation = -1;
    TorxImageMetadata metadata;
};

Probed Probe(const std::string& path, bool applyExifRotation)
{
    Probed probed;
    probed.metadata.captureTime = 12345; // a reused record's date must not survive
    probed.found = ProbeImageFile(wxString::FromUTF8(path), &probed.width, &probed.height, &probed.rotation,
                                  applyExifRotation, &probed.metadata);
    return probed;
}

// timegm reads the fields as UTC, so the result does not depend on the machine's time zone. The
// widening comes before the multiplication, to count milliseconds in 64 bits. For 2026-06-01
// 10:00:01 the fields are year 126 and month 5, and the result is 1780308001000.
std::int64_t ExifDateMilliseconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&fields)) * 1000;
}

TEST(ImageFileProbe, ReadsTheShotsOfRowAAsExiftoolDoes)
{
    if (!ToolExists("exiftool"))
        GTEST_SKIP() << "exiftool missing (scripts/install-deps.sh installs it)";
    for (int shot = 100; shot <= 103; ++shot)
    {
        const std::string path = oracle::SourcePath("examples/rowA/IMG_" + std::to_string(shot) + ".jpg");
        SCOPED_TRACE(path);
        const std::string json = ExiftoolJson(path);
        const Probed probed = Probe(path, true);
        ASSERT_TRUE(probed.found);
        EXPECT_EQ(probed.width, JsonNumber(json, "ImageWidth"));
        EXPECT_EQ(probed.height, JsonNumber(json, "ImageHeight"));
        EXPECT_EQ(probed.rotation, 0);
        const TorxImageMetadata& m = probed.metadata;
        EXPECT_DOUBLE_EQ(m.aperture, JsonNumber(json, "FNumber"));
        EXPECT_DOUBLE_EQ(m.exposureTime, JsonNumber(json, "ExposureTime"));
        EXPECT_DOUBLE_EQ(m.iso, JsonNumber(json, "ISO"));
        EXPECT_DOUBLE_EQ(m.focalLength, JsonNumber(json, "FocalLength"));
        EXPECT_EQ(m.colorSpace, JsonNumber(json, "ColorSpace"));
        EXPECT_EQ(m.whiteBalance, -1);
        // The shots lie one second apart: IMG_103 was taken at 10:00:03. The date is given here
        // because exiftool prints it as quoted text, which JsonNumber cannot read.
        EXPECT_EQ(m.captureTime, ExifDateMilliseconds(2026, 6, 1, 10, 0, shot - 100));
        EXPECT_EQ(m.pixelFormat, pf24bit);
        EXPECT_FALSE(m.linear);
        EXPECT_FALSE(m.gpsLatitudeValid);
    }
}

TEST(ImageFileProbe, ReadsTaggedValuesAndTurnsAsAsked)
{
    if (!ToolExists("exiftool"))
        GTEST_SKIP() << "exiftool missing (scripts/install-deps.sh installs it)";
    TemporaryFolder folder;
    const std::string path = folder.Native("tagged.jpg");
    SaveSmoothJpeg(folder.Path("tagged.jpg"), 40, 30);
    // Orientation 6 asks for a quarter turn clockwise on display, and -n lets it be given as a
    // number. The f-number of 0 is deliberate: it must come back as unknown.
    ASSERT_EQ(RunTool({"exiftool", "-q", "-n", "-overwrite_original", "-Orientation=6", "-FNumber=0", "-WhiteBalance=1",
                       "-ExposureCompensation=-0.7", "-ISO=400", "-ColorSpace=1", "-InteropIndex=R98",
                       "-CreateDate=2024:02:29 23:59:58", "-GPSLatitude=48.5", "-GPSLatitudeRef=S",
                       "-GPSLongitude=11.25", "-GPSLongitudeRef=E", "-GPSAltitude=120", "-GPSAltitudeRef=0", path}),
              0);
    const std::string json = ExiftoolJson(path);
    for (const bool apply : {true, false})
    {
        SCOPED_TRACE(apply);
        const Probed probed = Probe(path, apply);
        ASSERT_TRUE(probed.found);
        // When the turn is applied the sides swap and no rotation is left; otherwise the stored 40
        // x 30 stays and the turn is reported as 270.
        EXPECT_EQ(probed.width, apply ? 30 : 40);
        EXPECT_EQ(probed.height, apply ? 40 : 30);
        EXPECT_EQ(probed.rotation, apply ? 0 : 270);
        const TorxImageMetadata& m = probed.metadata;
        EXPECT_EQ(m.aperture, -1.0);
        EXPECT_EQ(m.whiteBalance, 1);
        EXPECT_DOUBLE_EQ(m.exposureBias, JsonNumber(json, "ExposureCompensation"));
        EXPECT_EQ(m.iso, 400);
        EXPECT_EQ(m.colorSpace, 1);
        EXPECT_EQ(m.interoperability, 98);
        EXPECT_EQ(m.captureTime, ExifDateMilliseconds(2024, 2, 29, 23, 59, 58));
        ASSERT_TRUE(m.gpsLatitudeValid && m.gpsLongitudeValid && m.gpsAltitudeValid);
        // EXIF stores an angle as rational degrees, minutes and seconds (48.5 as 48, 30, 0), so
        // the sum is compared with a small tolerance.
        EXPECT_NEAR(m.gpsLatitude, JsonNumber(json, "GPSLatitude"), 1e-6);
        EXPECT_NEAR(m.gpsLongitude, JsonNumber(json, "GPSLongitude"), 1e-6);
        EXPECT_NEAR(m.gpsAltitude, JsonNumber(json, "GPSAltitude"), 1e-6);
    }
}

TEST(ImageFileProbe, GivesFalseForWhatIsNoReadableRegularFile)
{
    TemporaryFolder folder;
    // Opening a pipe for reading blocks until a writer comes, so a probe that opened it without
    // looking at its type would hang this test.
    ASSERT_EQ(mkfifo(folder.Native("pipe.jpg").c_str(), 0600), 0);
    WriteBytes(folder.Native("broken.jpg"), "not a jpeg");
    for (const char* name : {"pipe.jpg", "missing.jpg", "broken.jpg", ""})
    {
        SCOPED_TRACE(name);
        const Probed probed = Probe(folder.Native(name), false);
        EXPECT_FALSE(probed.found);
        EXPECT_EQ(probed.width, 0);
        EXPECT_EQ(probed.height, 0);
        EXPECT_EQ(probed.rotation, 0);
        // The date that Probe put in beforehand must be cleared on failure too.
        EXPECT_EQ(probed.metadata.captureTime, -1);
    }
}

TEST(ImageFileProbe, KeepsTheSizeOfAJpegCutAfterItsHeader)
{
    TemporaryFolder folder;
    SaveSmoothJpeg(folder.Path("whole.jpg"), 64, 48);
    const std::string whole = ReadBytes(folder.Native("whole.jpg"));
    // The header ends with the start-of-scan segment; the cut keeps it and one byte of the scan.
    const std::size_t scan = whole.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    // The segment length stands high byte first and includes its own two bytes. The casts keep
    // bytes above 127 from turning negative. With a length of 12 the cut keeps scan + 15 bytes.
    const std::size_t scanHeader =
        static_cast<unsigned char>(whole[scan + 2]) * 256 + static_cast<unsigned char>(whole[scan + 3]);
    // Makes sure that the cut really drops part of the scan.
    ASSERT_LT(scan + 2 + scanHeader + 1, whole.size());
    WriteBytes(folder.Native("cut.jpg"), whole.substr(0, scan + 2 + scanHeader + 1));
    const Probed probed = Probe(folder.Native("cut.jpg"), true);
    EXPECT_TRUE(probed.found);
    EXPECT_EQ(probed.width, 64);
    EXPECT_EQ(probed.height, 48);
}

// OpenEXR files are sized by their display window and hold linear float RGBA; a file cut
// inside its header has no size.
TEST(ImageFileProbe, SizesOpenEXRFilesByTheirHeader)
{
    TemporaryFolder folder;
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(12, 7, TvkPixelFormat(3, vkpf16BitInt), false);
    SaveEXRFile(bitmap, folder.Path("whole.exr"), false);
    const Probed probed = Probe(folder.Native("whole.exr"), true);
    ASSERT_TRUE(probed.found);
    EXPECT_EQ(probed.width, 12);
    EXPECT_EQ(probed.height, 7);
    EXPECT_EQ(probed.rotation, 0);
    // The bitmap was saved from three 16-bit integer channels; the probe still reports four float
    // channels.
    EXPECT_EQ(probed.metadata.pixelFormat, TvkPixelFormat(4, vkpf32BitFloat));
    EXPECT_TRUE(probed.metadata.linear);
    EXPECT_EQ(probed.metadata.captureTime, -1);
    // Magic number and version take the first 8 bytes, so a cut at 40 falls among the header's
    // attributes.
    WriteBytes(folder.Native("cut.EXR"), ReadBytes(folder.Native("whole.exr")).substr(0, 40));
    EXPECT_FALSE(Probe(folder.Native("cut.EXR"), true).found);
}

TEST(ImageFileProbe, InstalledItServesTheProjectReaderOfVersion29)
{
    TemporaryFolder folder;
    const std::string shot = ReadBytes(oracle::SourcePath("examples/rowA/IMG_100.jpg"));
    WriteBytes(folder.Native("a.jpg"), shot);
    // The image info function is shared state: the earlier one is kept here and put back after the
    // read.
    const TorxImageInfoFunction before = SetImageInfoFunction(nullptr);
    InstallImageInfoProbe();
    TorxProject project(false);
    // The text claims 100 x 50 for the image while the shot has 1200 x 900, so the sizes checked
    // at the end can only have come from the probe.
    const wxString text =
        Lines({"# orVex project file", "#-fileversion 29", "p w2000 h1000 f2 v360 u20 n\"TIFF\"", "#-dummyimage",
               "o w1 h1 y0 r0 p0 v50 a0 b0 c0 f0 d0 e0 g0 t0", "#-imgfile 100 50 \"" + folder.Path("a.jpg") + "\"",
               "o f0 y10 r0 p0 v40 a0 b0 c0 d0 e0 g0 t0", wxString::FromUTF8("# 优化器:")});
    ReadProjectFile(text, kProjectFile, project, true, false, "");
    // Put back before the assertions, since a failing ASSERT leaves the test at once.
    SetImageInfoFunction(before);
    ASSERT_EQ(project.images.size(), 1u);
    EXPECT_EQ(project.images[0]->width, 1200);
    EXPECT_EQ(project.images[0]->height, 900);
}
TEST(ImageFileProbe, KeepsNoNonFiniteCameraValueSoThatTheSavedProjectOpens)
{
    TemporaryFolder folder;
    const std::string path = folder.Native("odd.jpg");
    SaveJpegWithNonFiniteExif(path);
    const Probed probed = Probe(path, true);
    ASSERT_TRUE(probed.found);
    // These checks are needed beside the round trip below: the reader takes "nan" or "inf" in the
    // camera data as unknown, so opening the project alone would not reveal such a value.
    EXPECT_TRUE(std::isfinite(probed.metadata.exposureBias)) << probed.metadata.exposureBias;
    EXPECT_TRUE(std::isfinite(probed.metadata.focalLength)) << probed.metadata.focalLength;
    // An altitude marked invalid may hold anything; only a valid one has to be finite.
    EXPECT_TRUE(!probed.metadata.gpsAltitudeValid || std::isfinite(probed.metadata.gpsAltitude))
        << probed.metadata.gpsAltitude;

    // The project that holds the photo is saved and opened again.
    const TorxImageInfoFunction before = SetImageInfoFunction(&ProbeImageFile);
    TorxProject project(false);
    TorxImage& image = *project.AppendImage();
    image.SetFileName(wxString::FromUTF8(path));
    image.width = probed.width;
    image.height = probed.height;
    image.metadata.Assign(probed.metadata, &image);
    const wxString written = WriteProjectFile(project, kProjectFile, folder.Path("odd.orp"));
    TorxProject read(false);
    EXPECT_NO_THROW(ReadProjectFile(written, kProjectFile, read, true, false, folder.Path("odd.orp")));
    SetImageInfoFunction(before);
}
}
