// The EXIF tags of saved images: which entries an info adds, in which directories, and the Software text.
#include "ExifTestSupport.h"
#include "TvkCameraMetadata.h"
#include "TvkEXIFReader.h"
#include "TvkExifWriteInfo.h"

#include <gtest/gtest.h>

namespace
{
using namespace exiftest;

// Fills an empty EXIF tree from an info with WriteExifTags and returns its text dump, with no
// image or stream involved. Comparing whole dumps shows that the expected entries sit in the right
// directory and that nothing else was added. Where the stored type matters, which a dump leaves
// out, the later tests look up single entries, and they build trees by hand for the older types
// that still have to read. The software name is separate state, set through a free function and
// not through an info.
std::string TreeDump(const TvkExifWriteInfo& info)
{
    TvkEXIFReader tree;
    WriteExifTags(tree, info);
    return DumpAll(tree);
}

TEST(ExifWriteInfo, ResetValuesWriteNothing)
{
    TvkExifWriteInfo info;
    // Zero means no value for both fields, so neither may leave an entry.
    info.iso = 0;
    info.focalLength = 0;
    TvkEXIFReader tree;
    WriteExifTags(tree, info);
    // Not even an empty APP1 marker may appear: a tree without values must stay without
    // directories too.
    EXPECT_EQ(tree.GetMarkerCount(), 0u);
}

TEST(ExifWriteInfo, EachFieldGoesToItsDirectory)
{
    // Each case changes a fresh info, so its dump shows that change alone and nothing left by the
    // case before.
    const auto with = [](auto change) {
        TvkExifWriteInfo info;
        change(info);
        return TreeDump(info);
    };
    // Times are milliseconds since 1970 in UTC: 1616898600000 is 02:30 on 28 March 2021, an hour
    // that Central European clocks skipped, so a conversion through local time there would give
    // another text. A digitizedTime of 0 is a real date, unlike an ISO or focal length of 0.
    const struct
    {
        const char* name;
        // Computed while the table is initialised, so an exception in one case ends the test
        // before anything is compared.
        std::string dump;
        // 33.8568 is 33 degrees; 0.8568 * 60 = 51.408 gives 51 minutes and 0.408 * 60 gives 24.48
        // seconds. The sign moves into the reference, here "S"; an altitude of -28 likewise
        // becomes 28 with reference 1, while 120.5 gets no reference entry. The dump does not
        // follow tag numbers: FocalLengthIn35mmFilm (41989) comes before FocalLength (37386).
        const char* expected;
    } cases[] = {
        {"Latitude", with([](TvkExifWriteInfo& i) { i.latitude = -33.8568, i.latitudeValid = true; }),
         "App1Marker: bigendian=0\n  IFD: type=Main\n    IFD: type=GPS\n"
         "      GPSLatitude:        33,        51,     24.48\n      GPSLatitudeRef: \"S\"\n"},
        {"Longitude", with([](TvkExifWriteInfo& i) { i.longitude = 151.2153, i.longitudeValid = true; }),
         "App1Marker: bigendian=0\n  IFD: type=Main\n    IFD: type=GPS\n"
         "      GPSLongitude:       151,        12,     55.08\n      GPSLongitudeRef: \"E\"\n"},
        {"AltitudeOnly", with([](TvkExifWriteInfo& i) { i.altitude = 120.5, i.altitudeValid = true; }),
         "App1Marker: bigendian=0\n  IFD: type=Main\n    IFD: type=GPS\n      GPSAltitude:     120.5\n"},
        {"BelowSeaLevel", with([](TvkExifWriteInfo& i) { i.altitude = -28, i.altitudeValid = true; }),
         "App1Marker: bigendian=0\n  IFD: type=Main\n    IFD: type=GPS\n      GPSAltitude:        28\n"
         "      GPSAltitudeRef:         1\n"},
        {"IsoRounded", with([](TvkExifWriteInfo& i) { i.iso = 99.5; }),
         "App1Marker: bigendian=0\n  IFD: type=Main\n    IFD: type=Sub\n      ISOSpeedRatings:       100\n"},
        {"IsoCapped", with([](TvkExifWriteInfo& i) { i.iso = 70000; }),
         "App1Marker: bigendian=0\n  IFD: type=Main\n    IFD: type=Sub\n      ISOSpeedRatings:     65535\n"},
        {"Interoperability3", with([](TvkExifWriteInfo& i) { i.interoperability = 3; }),
         "App1Marker: bigendian=0\n  IFD: type=Main\n    IFD: type=Sub\n      IFD: type=Interoperability\n"
         "        0x1: \"R03\"\n"},
        {"Interoperability0", with([](TvkExifWriteInfo& i) { i.interoperability = 0; }),
         "App1Marker: bigendian=0\n  IFD: type=Main\n    IFD: type=Sub\n      IFD: type=Interoperability\n"
         "        0x1: \"R98\"\n"},
        {"Interoperability1", with([](TvkExifWriteInfo& i) { i.interoperability = 1; }),
         "App1Marker: bigendian=0\n  IFD: type=Main\n    IFD: type=Sub\n      IFD: type=Interoperability\n"
         "        0x1: \"R98\"\n"},
        {"FocalLengthAlone", with([](TvkExifWriteInfo& i) { i.focalLength = 24; }),
         "App1Marker: bigendian=0\n  IFD: type=Main\n    IFD: type=Sub\n      FocalLength:        24\n"},
        {"FocalLengthAndIts35mmValue", with([](TvkExifWriteInfo& i) { i.focalLength = 24, i.focalLength35mm = 35.6; }),
         "App1Marker: bigendian=0\n  IFD: type=Main\n    IFD: type=Sub\n      FocalLengthIn35mmFilm:        36\n"
         "      FocalLength:        24\n"},
        {"Camera", with([](TvkExifWriteInfo& i) { i.make = "Canon", i.model = "EOS 5D", i.fNumber = 8, i.exposureTime = 0.004, i.colorSpace = 1; }),
         "App1Marker: bigendian=0\n  IFD: type=Main\n    Make: \"Canon\"\n    Model: \"EOS 5D\"\n    IFD: type=Sub\n"
         "      ExposureTime:     0.004\n      FNumber:         8\n      ColorSpace:         1\n"},
        {"Dates", with([](TvkExifWriteInfo& i) { i.captureTime = 1616898600000, i.digitizedTime = 0; }),
         "App1Marker: bigendian=0\n  IFD: type=Main\n    IFD: type=Sub\n"
         "      DateTimeOriginal: \"2021:03:28 02:30:00\"\n      DateTimeDigitized: \"1970:01:01 00:00:00\"\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.dump, c.expected) << c.name;
}

// The types of the EXIF standard, which other readers insist on: FocalLength an unsigned
// RATIONAL, FocalLengthIn35mmFilm a SHORT of whole millimetres.
TEST(ExifWriteInfo, FocalLengthsHaveTheStandardTypes)
{
    TvkExifWriteInfo info;
    info.focalLength = 24.5;
    // Above what a SHORT can hold, so it must be capped at 65535; cut to 16 bits it would read
    // 4464.
    info.focalLength35mm = 70000;
    TvkEXIFReader tree;
    WriteExifTags(tree, info);
    const TvkEXIFEntry* focal = tree.GetEntry(kIfdExif, 37386);
    const TvkEXIFEntry* in35mm = tree.GetEntry(kIfdExif, 41989);
    // An ASSERT, because GetEntry gives null for a missing entry and both pointers are
    // dereferenced below.
    ASSERT_TRUE(focal && in35mm);
    EXPECT_EQ(focal->GetType(), kExifRational);
    EXPECT_NEAR(focal->GetDouble(), 24.5, 1e-6);
    EXPECT_EQ(in35mm->GetType(), kExifShort);
    EXPECT_EQ(in35mm->GetInt(), 65535);
}

// Panoramas written before carry FocalLength as SRATIONAL and the focal length itself as a
// RATIONAL FocalLengthIn35mmFilm: they read as they always did.
TEST(ExifWriteInfo, TheFocalLengthTypesOfOlderPanoramasStillRead)
{
    for (const bool older : {true, false})
    {
        SCOPED_TRACE(older ? "older" : "standard");
        TvkEXIFReader tree;
        TvkEXIFIFD& exif = *tree.GetIFD(kIfdExif, true);
        // The entry is made with its type and a count of one; the value follows separately at
        // index 0, before the entry is moved into the directory.
        TvkEXIFEntry focal(&exif, 37386, older ? kExifSRational : kExifRational, 1u);
        focal.SetRationalFromDouble(0, 24);
        exif.AddEntry(std::move(focal));
        if (older)
        {
            TvkEXIFEntry in35mm(&exif, 41989, kExifRational, 1u);
            in35mm.SetRationalFromDouble(0, 24);
            exif.AddEntry(std::move(in35mm));
        }
        else
            exif.AddEntry(TvkEXIFEntry(&exif, 41989, 24, kExifShort));
        // With 24 in both entries the scale to full frame is 1, so the diagonal below is sqrt(36 *
        // 36 + 24 * 24) = 43.2666 mm for either pair of types.
        EXPECT_EQ(tree.GetFocalLength(), 24);
        // The same 35 mm value: the full frame's diagonal.
        EXPECT_NEAR(GetSensorDiagonal(tree), 43.2666, 1e-4);
    }
}

TEST(ExifWriteInfo, SoftwareTextIsWhatTheApplicationSet)
{
    SetSoftwareName("Orvex 0.1");
    EXPECT_EQ(GetDefaultSoftwareText(), "Orvex 0.1");
    EXPECT_EQ(GetSoftwareName(), "Orvex 0.1");
    // The name outlives this test's objects, so it is reset here and does not reach tests that run
    // later in the same process.
    SetSoftwareName("");
    EXPECT_TRUE(GetDefaultSoftwareText().empty());
}
}
