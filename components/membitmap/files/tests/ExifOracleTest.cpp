// EXIF data against tools nobody here wrote: exiftool reads what we write and we read what it writes; probes against identify.
#include "ExifTestSupport.h"
#include "Tvk64BitFileStream.h"
#include "TvkCameraMetadata.h"
#include "TvkEXIFReader.h"
#include "TvkExifDateTime.h"
#include "TvkExifWriteInfo.h"
#include "TvkImageFileType.h"
#include "TvkJpegGlue.h"
#include "TvkPngGlue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace
{
using namespace exiftest;

using ToolValues = std::map<std::string, std::string>;

// exiftool's numeric values by "Group:Tag".
ToolValues ExiftoolValues(const std::string& path)
{
    std::string output;
    // With -args each tag is printed as "-Group:Tag=value", -G1 gives the exact group such as IFD0
    // or ExifIFD, -n turns off the readable forms, and -a keeps duplicate tags.
    EXPECT_EQ(RunTool({"exiftool", "-a", "-n", "-G1", "-args", path}, &output), 0) << path;
    ToolValues values;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        const std::size_t equals = line.find('=');
        // Only the first equals sign splits the line, so a value may contain more of them.
        // "-IFD0:Make=X" gives the key "IFD0:Make"; if a key is repeated, the last value stays.
        if (line.size() > 1 && line[0] == '-' && equals != std::string::npos)
            values[line.substr(1, equals - 1)] = line.substr(equals + 1);
    }
    return values;
}

double Number(const ToolValues& values, const std::string& key)
{
    const auto found = values.find(key);
    EXPECT_NE(found, values.end()) << key;
    // EXPECT_NE records the missing key but doesn't leave the function. NaN equals nothing, so the
    // caller's comparison fails as well instead of passing by chance.
    return found == values.end() ? std::nan("") : std::stod(found->second);
}

class ExifOracle : public testing::Test
{
protected:
    void SetUp() override
    {
        // The first missing tool ends SetUp through the return inside GTEST_SKIP, and googletest
        // then leaves out the test body.
        for (const char* tool : {"convert", "identify", "exiftool", "tiffcp"})
            if (!ToolExists(tool))
                GTEST_SKIP() << Skip(std::string(tool) + " is not installed");
    }

    // A 64 × 48 grey image; format may name ImageMagick's output format ("PNG64:").
    std::string Make(const std::string& name, const std::vector<std::string>& convertArguments = {},
                     const std::string& format = "")
    {
        const std::string path = m_Folder.Native(name);
        std::vector<std::string> command{"convert", "-size", "64x48", "xc:gray"};
        // The extra arguments follow the image source, so operators among them act on the grey
        // image that is already there.
        command.insert(command.end(), convertArguments.begin(), convertArguments.end());
        // A format prefix such as "PNG64:" overrides what the file extension would select.
        command.push_back(format + path);
        EXPECT_EQ(RunTool(command), 0);
        return path;
    }

    static void Tag(const std::string& path, const std::vector<std::string>& assignments)
    {
        // Without -overwrite_original exiftool would leave a backup copy beside each file it
        // changes.
        std::vector<std::string> command{"exiftool", "-q", "-overwrite_original"};
        command.insert(command.end(), assignments.begin(), assignments.end());
        command.push_back(path);
        EXPECT_EQ(RunTool(command), 0) << path;
    }

    // googletest builds a new fixture object for each test, so the tests don't share a folder and
    // may reuse file names.
    TemporaryFolder m_Folder;
};

// order: the byte order of new EXIF data in a JPEG; a TIFF keeps its own (empty).
std::vector<std::string> CameraTags(const std::string& order)
{
    // A # after a tag name makes exiftool take the raw number, here altitude reference 1 (below
    // sea level) and orientation 6. Longitude is left out on purpose of the check that its absence
    // is reported.
    std::vector<std::string> tags{"-Make=NIKON CORPORATION", "-Model=NIKON D700", "-FocalLength=10",
                                  "-FocalLengthIn35mmFormat=15", "-GPSLatitude=33.8568", "-GPSLatitudeRef=S",
                                  "-GPSAltitude=120.5", "-GPSAltitudeRef#=1", "-DateTimeOriginal=2021:03:28 02:30:00",
                                  "-Orientation#=6"};
    if (!order.empty())
        tags.push_back("-ExifByteOrder=" + order);
    return tags;
}

TEST_F(ExifOracle, ReaderAgreesWithExiftool)
{
    std::vector<std::string> files;
    for (const std::string order : {"II", "MM"})
    {
        const std::string jpeg = Make("camera-" + order + ".jpg");
        Tag(jpeg, CameraTags(order));
        files.push_back(jpeg);
    }
    const std::string littleTiff = Make("camera-II.tif");
    const std::string bigTiff = m_Folder.Native("camera-MM.tif");
    // tiffcp -B rewrites the file in big-endian order. The copy is made before tagging, so
    // exiftool adds the tags to each file in the order it already has.
    ASSERT_EQ(RunTool({"tiffcp", "-B", littleTiff, bigTiff}), 0);
    for (const std::string& tiff : {littleTiff, bigTiff})
    {
        Tag(tiff, CameraTags(""));
        files.push_back(tiff);
    }
    for (const std::string& file : files)
    {
        // One exiftool run per file: its start costs more than both reads together.
        const ToolValues expected = ExiftoolValues(file);
        for (const bool load : {false, true})
        {
            SCOPED_TRACE(file + (load ? " loaded" : ""));
            TvkEXIFReader reader;
            reader.SetLoadData(load);
            reader.OpenFile(wxString::FromUTF8(file));
            wxString make, model;
            GetCameraMakeModel(reader, make, model);
            // at() throws when exiftool didn't report the tag, so a missing expected value fails
            // the test and can't pass as empty text.
            EXPECT_EQ(make.utf8_string(), expected.at("IFD0:Make"));
            EXPECT_EQ(model.utf8_string(), expected.at("IFD0:Model"));
            EXPECT_EQ(reader.GetFocalLength(), Number(expected, "ExifIFD:FocalLength"));
            EXPECT_EQ(reader.GetEntry(kIfdExif, 41989)->GetDouble(), Number(expected, "ExifIFD:FocalLengthIn35mmFormat"));
            EXPECT_EQ(FormatExifDateTime(reader.GetDateTime()).utf8_string(), expected.at("ExifIFD:DateTimeOriginal"));
            // Orientation 6 is reported as 270. If exiftool saw another value the expected result
            // is -1, which makes a badly prepared file fail here too.
            EXPECT_EQ(GetExifOrientation(reader), Number(expected, "IFD0:Orientation") == 6 ? 270 : -1);
            double longitude, latitude, altitude;
            bool hasLongitude, hasLatitude, hasAltitude;
            reader.GetGPSPosition(longitude, hasLongitude, latitude, hasLatitude, altitude, hasAltitude);
            // The flags are checked first, because a coordinate means something only when its flag
            // is set. The longitude value is never compared.
            EXPECT_TRUE(hasLatitude && hasAltitude && !hasLongitude);
            EXPECT_EQ(expected.at("GPS:GPSLatitudeRef"), "S");
            // exiftool's GPS group gives the bare size and keeps the hemisphere in a tag of its
            // own, while the reader joins both: 33.8568 with S becomes -33.8568. In the same way
            // 120.5 with reference 1 becomes an altitude of -120.5.
            EXPECT_NEAR(latitude, -Number(expected, "GPS:GPSLatitude"), 1e-12);
            EXPECT_EQ(Number(expected, "GPS:GPSAltitudeRef"), 1);
            EXPECT_EQ(altitude, -Number(expected, "GPS:GPSAltitude"));
        }
    }
}

TEST_F(ExifOracle, SensorDiagonalsOfExiftoolMadeNikonFiles)
{
    const struct
    {
        const char* model;
        double diagonal;
    } cases[] = {{"NIKON D700", 43.2666}, {"NIKON D90", 28.4088}};
    for (const auto& c : cases)
    {
        // Dropping the six characters of "NIKON " leaves a file name without a space, such as
        // D700.jpg.
        const std::string jpeg = Make(std::string(c.model).substr(6) + ".jpg");
        // Only make and model are tagged, with no focal lengths to work from, so the diagonal has
        // to follow from the camera's name.
        Tag(jpeg, {"-Make=NIKON CORPORATION", std::string("-Model=") + c.model});
        TvkEXIFReader reader;
        reader.OpenFile(wxString::FromUTF8(jpeg));
        // The expected diagonals are given to four decimals, so half a unit of the last one is
        // allowed. 43.2666 is the diagonal of a 36 by 24 mm frame.
        EXPECT_NEAR(GetSensorDiagonal(reader), c.diagonal, 5e-5) << c.model;
    }
}

TvkExifWriteInfo FullInfo()
{
    TvkExifWriteInfo info;
    info.make = "NIKON CORPORATION";
    // The characters beyond ASCII check that the text is written as UTF-8 and comes back
    // unchanged.
    info.model = wxString::FromUTF8("NIKON D90 全景");
    info.focalLength = 24;
    info.focalLength35mm = 36;
    info.exposureTime = 0.004;
    // A fractional speed shows the rounding: 99.5 has to be read back as 100.
    info.iso = 99.5;
    info.fNumber = 8;
    // Capture and digitizing times differ, so exchanging the two tags would be noticed.
    info.captureTime = ParseExifDateTime("2021:03:28 02:30:00");
    info.digitizedTime = ParseExifDateTime("2008:03:15 12:34:56");
    info.colorSpace = 1;
    // The number is written as text: 98 has to come back as "R98".
    info.interoperability = 98;
    // Signs are split off when writing: -33.8568 becomes 33.8568 with S, and the altitude -28
    // becomes 28 with reference 1. Each coordinate has its own valid flag beside it.
    info.latitude = -33.8568, info.latitudeValid = true;
    info.longitude = 151.2153, info.longitudeValid = true;
    info.altitude = -28, info.altitudeValid = true;
    return info;
}

void CheckWrittenValues(const ToolValues& values)
{
    EXPECT_EQ(values.at("IFD0:Make"), "NIKON CORPORATION");
    EXPECT_EQ(values.at("IFD0:Model"), "NIKON D90 全景");
    EXPECT_EQ(Number(values, "ExifIFD:FocalLength"), 24);
    EXPECT_EQ(Number(values, "ExifIFD:FocalLengthIn35mmFormat"), 36);
    EXPECT_EQ(Number(values, "ExifIFD:ExposureTime"), 0.004);
    EXPECT_EQ(Number(values, "ExifIFD:ISO"), 100);
    EXPECT_EQ(Number(values, "ExifIFD:FNumber"), 8);
    EXPECT_EQ(values.at("ExifIFD:DateTimeOriginal"), "2021:03:28 02:30:00");
    EXPECT_EQ(values.at("ExifIFD:CreateDate"), "2008:03:15 12:34:56");
    EXPECT_EQ(Number(values, "ExifIFD:ColorSpace"), 1);
    EXPECT_EQ(values.at("InteropIFD:InteropIndex"), "R98");
    // Coordinates are compared with a small tolerance, whereas values such as 24 or 1/250 come
    // back exactly.
    EXPECT_NEAR(Number(values, "GPS:GPSLatitude"), 33.8568, 1e-6);
    EXPECT_EQ(values.at("GPS:GPSLatitudeRef"), "S");
    EXPECT_NEAR(Number(values, "GPS:GPSLongitude"), 151.2153, 1e-6);
    EXPECT_EQ(values.at("GPS:GPSLongitudeRef"), "E");
    EXPECT_EQ(Number(values, "GPS:GPSAltitude"), 28);
    EXPECT_EQ(Number(values, "GPS:GPSAltitudeRef"), 1);
}

// exiftool's validation warnings, except those this writer causes on purpose: values at odd
// offsets, the image tags it leaves to the image writers and the Interoperability directory
// it writes into TIFF files too.
std::vector<std::string> UnexpectedWarnings(const std::string& path)
{
    std::string output;
    RunTool({"exiftool", "-validate", "-warning", "-a", "-s", path}, &output);
    std::vector<std::string> unexpected;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        // The match is by part of the line, whatever tag name precedes it. "Validate" drops
        // exiftool's summary line, which stands beside the single warnings.
        const bool tolerated = line.find("Odd offset") != std::string::npos ||
                               line.find("Missing required") != std::string::npos ||
                               line.find("InteropIndex is not allowed in TIFF") != std::string::npos ||
                               line.find("Validate") != std::string::npos;
        if (!tolerated)
            unexpected.push_back(line);
    }
    return unexpected;
}

TEST_F(ExifOracle, ExiftoolReadsWhatTheWriterWrites)
{
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        TvkEXIFReader tree;
        // The byte order is chosen while the tree is still empty, so the tags that follow are
        // stored in it from the start.
        tree.FindApp1Marker(true)->SetBigEndian(bigEndian);
        WriteExifTags(tree, FullInfo());

        const std::string plain = ReadBytes(Make(bigEndian ? "plain-MM.jpg" : "plain-II.jpg"));
        Tvk64BitMemoryStream segment;
        tree.FindApp1Marker(false)->Write(segment);
        const std::string jpeg = m_Folder.Native(bigEndian ? "written-MM.jpg" : "written-II.jpg");
        // The first two bytes are SOI. The EXIF segment goes directly behind them and the rest of
        // the plain JPEG follows unchanged.
        WriteBytes(jpeg, plain.substr(0, 2) + Contents(segment) + plain.substr(2));
        CheckWrittenValues(ExiftoolValues(jpeg));
        // Comparing with an empty list, not just testing for emptiness, makes a failure print the
        // warnings themselves.
        EXPECT_EQ(UnexpectedWarnings(jpeg), std::vector<std::string>{});

        const std::string tiff = m_Folder.Native(bigEndian ? "written-MM.tif" : "written-II.tif");
        {
            // The inner block destroys the stream before exiftool opens the same file by its path.
            Tvk64BitFileStream file(wxString::FromUTF8(tiff), 4);
            tree.WriteTiffFile(file, 8);
        }
        CheckWrittenValues(ExiftoolValues(tiff));
        EXPECT_EQ(UnexpectedWarnings(tiff), std::vector<std::string>{});
    }
}

TEST_F(ExifOracle, TreesWrittenWithoutLoadingParseToTheSameTree)
{
    const std::string jpeg = Make("round.jpg");
    Tag(jpeg, CameraTags("MM"));
    const std::string tiff = Make("round.tif");
    Tag(tiff, CameraTags(""));
    for (const std::string& file : {jpeg, tiff})
    {
        TvkEXIFReader reader;
        // Loading isn't requested, so longer values are still in the source file when the tree is
        // written. The reader therefore has to stay open until WriteTiff is done.
        reader.OpenFile(wxString::FromUTF8(file));
        TvkEXIFApp1Marker& marker = *reader.FindApp1Marker(false);
        Tvk64BitMemoryStream written;
        marker.WriteTiff(written, false);
        // Writing leaves the position at the end; parsing has to begin at the TIFF header.
        written.Seek(0, 0);
        TvkEXIFReader again;
        again.SetStream(&written);
        again.ParseTiff();
        // The dump contains the byte order, the nesting of directories and the values, so one
        // comparison covers them together. It shortens long arrays, whose later values are not
        // compared.
        EXPECT_EQ(again.FindApp1Marker(false)->Dump(0), marker.Dump(0)) << file;
    }
}

// "width height" as identify reports it.
std::string IdentifiedSize(const std::string& path)
{
    std::string output;
    // -ping reads the size without decoding the pixels. The format has no line break, so the
    // output can be compared with SizeText directly.
    EXPECT_EQ(RunTool({"identify", "-ping", "-format", "%w %h", path}, &output), 0) << path;
    return output;
}

std::string SizeText(int width, int height)
{
    return std::to_string(width) + " " + std::to_string(height);
}

TEST_F(ExifOracle, ProbesAgreeWithIdentify)
{
    const std::string jpeg = Make("turned.jpg");
    Tag(jpeg, {"-Orientation#=6"});
    Tvk64BitFileStream jpegStream(wxString::FromUTF8(jpeg), 1);
    // The orientation starts at -1, a value neither call below should return, so a result that was
    // never set would be noticed.
    int width = 0, height = 0, orientation = -1;
    // With false the stored size and the turn still to be made are reported: 64 by 48 and 270.
    GetJpegFileInfo(jpegStream, &width, &height, false, &orientation);
    EXPECT_EQ(SizeText(width, height), IdentifiedSize(jpeg));
    EXPECT_EQ(orientation, 270);
    // With true the turn is already worked into the size, so width and height change places and
    // the orientation left is 0. The stream is used again without a seek in between.
    GetJpegFileInfo(jpegStream, &width, &height, true, &orientation);
    EXPECT_EQ(SizeText(height, width), IdentifiedSize(jpeg));
    EXPECT_EQ(orientation, 0);

    for (const std::string name : {"probe.tif", "probe16.tif"})
    {
        const std::string tiff = Make(name, {"-depth", name == "probe16.tif" ? "16" : "8"});
        Tvk64BitFileStream tiffStream(wxString::FromUTF8(tiff), 1);
        TvkPixelFormat format;
        GetTiffFileInfo(tiffStream, &width, &height, &format);
        EXPECT_EQ(SizeText(width, height), IdentifiedSize(tiff));
        // Both TIFF files have the same size, so only the depth passed to convert tells them
        // apart.
        EXPECT_EQ(format.DataType(), name == "probe16.tif" ? vkpf16BitInt : vkpf8BitInt);
    }
    for (const std::string name : {"grey.png", "rgba16.png"})
    {
        const bool rgba = name == "rgba16.png";
        // PNG64 forces four channels of 16 bits, even for a grey image. Without it the plain grey
        // image is stored as one channel of 8 bits, and the probe must tell both from the file.
        const std::string png = Make(name, rgba ? std::vector<std::string>{"-alpha", "on"} : std::vector<std::string>{},
                                     rgba ? "PNG64:" : "");
        Tvk64BitFileStream pngStream(wxString::FromUTF8(png), 1);
        TvkPixelFormat format;
        GetPngFileInfo(pngStream, &width, &height, &format);
        EXPECT_EQ(SizeText(width, height), IdentifiedSize(png));
        EXPECT_EQ(format, rgba ? TvkPixelFormat(4, vkpf16BitInt) : TvkPixelFormat(1, vkpf8BitInt));
    }
}
}
