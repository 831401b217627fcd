// Camera facts from EXIF trees: make and model, sensor diagonals, GPS, dates and Nikon maker notes.
#include "ExifTestSupport.h"
#include "TvkCameraMetadata.h"
#include "TvkCameraSensorTable.h"
#include "TvkEXIFReader.h"
#include "TvkExifDateTime.h"
#include "TvkExifWriteInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <ctime>

namespace
{
using namespace exiftest;

// Builds small EXIF trees or raw TIFF bytes in memory and compares what the camera functions read
// from them with expected values. The helpers add entries to the main and Exif directories, while
// the maker note tests lay out their bytes by hand, since offsets and byte order matter there. One
// test takes its expectations from a Python script and is skipped when the modules it needs are
// missing. Another writes dates into files and reads them back under several time zones.
constexpr double kFullFrameDiagonal = 43.266615305567875; // √1872

TvkEXIFIFD& Main(TvkEXIFReader& tree)
{
    return *tree.GetIFD(kIfdMain, true);
}

TvkEXIFIFD& Exif(TvkEXIFReader& tree)
{
    return *tree.GetIFD(kIfdExif, true);
}

void AddText(TvkEXIFIFD& directory, int tag, const char* text)
{
    directory.AddEntry(TvkEXIFEntry(&directory, tag, wxString::FromUTF8(text)));
}

void AddRational(TvkEXIFIFD& directory, int tag, std::initializer_list<double> values)
{
    TvkEXIFEntry entry(&directory, tag, kExifRational, static_cast<std::uint32_t>(values.size()));
    std::uint32_t i = 0;
    for (double value : values)
        entry.SetRationalFromDouble(i++, value);
    directory.AddEntry(std::move(entry));
}

void AddShort(TvkEXIFIFD& directory, int tag, std::int32_t value)
{
    directory.AddEntry(TvkEXIFEntry(&directory, tag, value, kExifShort));
}

TEST(CameraMakeModel, NamesAreTrimmedAndLoseHpFirmwareSuffixes)
{
    // The firmware suffix goes only if it ends the untrimmed text: with a blank after it, the
    // third model loses the blank but keeps "(V01.00)".
    const struct
    {
        const char* model;
        const char* expected;
    } cases[] = {
        {"HP PhotoSmart C945 (V01.00)", "HP PhotoSmart C945"},
        {"HP PhotoSmart C945", "HP PhotoSmart C945"},
        {"HP PhotoSmart C945 (V01.00) ", "HP PhotoSmart C945 (V01.00)"},
        {"  EOS 5D\t", "EOS 5D"},
    };
    for (const auto& c : cases)
    {
        TvkEXIFReader tree;
        AddText(Main(tree), 271, " Hewlett-Packard ");
        AddText(Main(tree), 272, c.model);
        wxString make, model;
        GetCameraMakeModel(tree, make, model);
        EXPECT_EQ(make, "Hewlett-Packard");
        EXPECT_EQ(model.utf8_string(), c.expected);
    }
    TvkEXIFReader empty;
    // The strings start filled, to prove that a tree without the tags empties them.
    wxString make = "x", model = "y";
    GetCameraMakeModel(empty, make, model);
    EXPECT_TRUE(make.empty() && model.empty());
}

TEST(CameraSensorDiagonal, SourcesInTheirOrderOfPreference)
{
    // About 28.41 mm, the value expected from the sensor table. The focal lengths below imply 27
    // mm, 5% away, so the table value stays, and 21.6 mm, 24% away, which replaces it.
    const double d90 = kFullFrameDiagonal / 1.523;
    const struct
    {
        const char* name;
        const char* make;
        const char* model;
        int unit; // FocalPlaneResolutionUnit, 0 for none
        double focal, focal35;
        double expected;
    } cases[] = {
        {"TableOnly", "NIKON CORPORATION", "NIKON D90", 0, 0, 0, d90},
        {"TableKeptWithinTwentyPercent", "NIKON CORPORATION", "NIKON D90", 0, 10, 10 * kFullFrameDiagonal / 27.0,
         d90},
        {"TableReplacedBeyond", "NIKON CORPORATION", "NIKON D90", 0, 10, 10 * kFullFrameDiagonal / 21.6, 21.6},
        {"EmptyModelSkipsTheTable", "NIKON CORPORATION", "", 0, 0, 0, -1},
        {"FocalPlaneInches", "Nobody", "X1", 2, 0, 0, std::sqrt(13.0) * 25.4},
        {"FocalPlaneCentimetres", "Nobody", "X1", 3, 0, 0, std::sqrt(13.0) * 10},
        {"FocalPlaneMillimetresIgnored", "Nobody", "X1", 4, 0, 0, -1},
        {"EquivalentFocalLengthOnly", "Nobody", "X1", 0, 10, 15, kFullFrameDiagonal / 1.5},
    };
    for (const auto& c : cases)
    {
        TvkEXIFReader tree;
        AddText(Main(tree), 271, c.make);
        // An empty model stands for a missing tag, so the tag is left out altogether.
        if (*c.model)
            AddText(Main(tree), 272, c.model);
        if (c.unit)
        {
            // 3000 x 2000 pixels at 1000 per unit make a sensor of 3 x 2 units with a diagonal of
            // √13. That is about 91.58 mm for inches and 36.06 mm for centimetres; unit 4 is
            // expected to give -1.
            AddRational(Exif(tree), 41486, {1000});
            AddRational(Exif(tree), 41487, {1000});
            AddShort(Exif(tree), 41488, c.unit);
            AddShort(Exif(tree), 40962, 3000);
            AddShort(Exif(tree), 40963, 2000);
        }
        if (c.focal > 0)
        {
            // Without table and focal plane data, the ratio of the two focal lengths decides: 15 /
            // 10 is a factor of 1.5, so the diagonal is 43.27 / 1.5, about 28.84 mm.
            AddRational(Exif(tree), 37386, {c.focal});
            AddRational(Exif(tree), 41989, {c.focal35});
        }
        EXPECT_NEAR(GetSensorDiagonal(tree), c.expected, 1e-6) << c.name;
    }
}

TEST(CameraSensorTable, AgreesWithTheLensDatabaseReadByPython)
{
    const std::string missing = oracle::PythonModulesMissingReason("xml.etree.ElementTree, hashlib");
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const auto cases = oracle::Run(oracle::PythonPath(),
                                   {oracle::SourcePath("components/membitmap/files/tests/oracles/sensor_table_cases.py"),
                                    ORVEX_LENSFUN_FOLDER},
                                   "");
    ASSERT_TRUE(cases.has_value()) << "the oracle script failed";
    std::istringstream lines(*cases);
    int count = 0, unknown = 0;
    for (std::string line; std::getline(lines, line); ++count)
    {
        // Each line of the script holds make, model and diagonal, separated by tabs; a negative
        // diagonal marks a camera that the lookup must not know.
        std::istringstream fields(line);
        std::string make, model, expected;
        std::getline(fields, make, '\t');
        std::getline(fields, model, '\t');
        std::getline(fields, expected);
        const double diagonal = std::stod(expected);
        unknown += diagonal < 0;
        EXPECT_NEAR(LookupCameraSensorSize(wxString::FromUTF8(make), wxString::FromUTF8(model)), diagonal, 1e-9)
            << make << " / " << model;
    }
    // The exact counts keep the test from passing on empty or shortened output, for which the loop
    // would compare little or nothing. The known cameras must come to two lines for each table
    // row.
    EXPECT_EQ(unknown, 1000);
    EXPECT_EQ(static_cast<std::size_t>(count - unknown), 2 * GetCameraSensorRows().size());
}

TEST(CameraGps, DegreesMinutesSecondsWithTheirReferences)
{
    TvkEXIFReader tree;
    TvkEXIFIFD& gps = *tree.GetIFD(kIfdGps, true);
    // 48 + 30/60 + 36/3600 is 48.51, and the reference "S" makes it negative.
    AddRational(gps, 2, {48, 30, 36});
    AddText(gps, 1, "S");
    // A longitude entry without values must count as missing, even though its reference is there.
    gps.AddEntry(TvkEXIFEntry(&gps, 4, kExifRational, 0u));
    AddText(gps, 3, "W");
    AddRational(gps, 6, {120.5});
    // Reference 1 means below sea level, hence the negative altitude.
    gps.AddEntry(TvkEXIFEntry(&gps, 5, 1, kExifByte));
    double longitude, latitude, altitude;
    bool hasLongitude, hasLatitude, hasAltitude;
    tree.GetGPSPosition(longitude, hasLongitude, latitude, hasLatitude, altitude, hasAltitude);
    EXPECT_TRUE(hasLatitude);
    EXPECT_NEAR(latitude, -48.51, 1e-12);
    EXPECT_FALSE(hasLongitude);
    EXPECT_TRUE(hasAltitude);
    EXPECT_NEAR(altitude, -120.5, 1e-6);

    TvkEXIFReader none;
    none.GetGPSPosition(longitude, hasLongitude, latitude, hasLatitude, altitude, hasAltitude);
    EXPECT_FALSE(hasLongitude || hasLatitude || hasAltitude);
}

TEST(CameraFocalLengthAndDates, MissingValuesAndTheirTexts)
{
    TvkEXIFReader tree;
    EXPECT_EQ(tree.GetFocalLength(), -1);
    EXPECT_EQ(MessageOf([&] { tree.GetDateTime(); }), "未找到日期");
    // A focal length of 0 counts as unknown, just like a missing tag.
    AddRational(Exif(tree), 37386, {0});
    EXPECT_EQ(tree.GetFocalLength(), -1);
    // Adds the same tag again; the next check shows that the later entry is the one read.
    AddRational(Exif(tree), 37386, {24});
    EXPECT_EQ(tree.GetFocalLength(), 24);
    AddText(Exif(tree), 36868, "2010:01:02 03:04:05");
    // Tag 36868 holds the digitizing date, which is returned only on request and does not stand in
    // for the missing capture date.
    EXPECT_EQ(MessageOf([&] { tree.GetDateTime(false); }), "未找到日期");
    EXPECT_EQ(FormatExifDateTime(tree.GetDateTime(true)), "2010:01:02 03:04:05");
    // Now the capture date exists but has the wrong form, so the message changes from "not found"
    // to "invalid".
    AddText(Exif(tree), 36867, "2010-01-02");
    EXPECT_EQ(MessageOf([&] { tree.GetDateTime(false); }), "无效的日期");
}

TEST(CameraFocalLengthAndDates, DatesOfSavedFilesReadBackInEveryTimeZone)
{
    TemporaryFolder folder;
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"})
        for (const char* text : {"2021:03:28 02:30:00", "2021:11:07 01:30:00", "1969:12:31 23:59:59"})
        {
            ScopedEnvironment environment;
            environment.Set("TZ", zone);
            // Makes the C library take over the changed TZ.
            tzset();
            TvkExifWriteInfo info;
            info.captureTime = ParseExifDateTime(text);
            // One second apart, so that mixing up the two dates would show.
            info.digitizedTime = info.captureTime + 1000;
            TvkEXIFReader tree;
            WriteExifTags(tree, info);
            Tvk64BitMemoryStream segment;
            tree.FindApp1Marker(false)->Write(segment);
            const std::string path = folder.Native("dated.jpg");
            // The start and end markers around the APP1 segment are all of the JPEG file that
            // reading the dates needs.
            WriteBytes(path, "\xFF\xD8" + Contents(segment) + "\xFF\xD9");
            EXPECT_EQ(ReadExifDateTime(wxString::FromUTF8(path)), info.captureTime) << zone << " " << text;
            EXPECT_EQ(ReadExifDateTime(wxString::FromUTF8(path), true), info.captureTime + 1000);
            EXPECT_EQ(FormatExifDateTime(info.captureTime), text);
        }
    // Runs after the last ScopedEnvironment has ended, so the C library does not stay on the last
    // zone tested.
    tzset();
}

// An EXIF segment whose maker note holds tag 130 (auxiliary lens), built byte by byte: a Nikon
// note with its own TIFF header in either byte order, or a plain directory.
std::string MakerNoteTiff(const char* make, const std::string& note)
{
    Bytes t;
    const std::uint32_t makeSize = static_cast<std::uint32_t>(std::strlen(make) + 1);
    // The main directory takes 2 + 2 x 12 + 4 bytes after the 8-byte header, so the make lies at
    // 38 and the Exif directory right behind it. The make needs at least 4 characters, because
    // TIFF keeps values of up to 4 bytes in the entry itself.
    t.Header(8).U16(2).Entry(271, 2, makeSize, 38).Entry(34665, 4, 1, 38 + makeSize).U32(0);
    t.Text(make).U8(0);
    // Skips the Exif directory about to be written: its count, one entry and the link to the next.
    // For "NIKON" it starts at 44 and the note at 62.
    const std::uint32_t noteAt = static_cast<std::uint32_t>(t.Size()) + 2 + 12 + 4;
    t.U16(1).Entry(37500, 7, static_cast<std::uint32_t>(note.size()), noteAt).U32(0).Text(note);
    return t.Data();
}

std::string NikonNote(bool bigEndian, const std::string& lens)
{
    Bytes n(bigEndian);
    // The length of 10 is given because the text contains zero bytes. Offsets in the note count
    // from the "II" or "MM" behind these 10 bytes, so the lens text lies at 8 + 2 + 12 + 4 = 26.
    n.Text(std::string("Nikon\0\2\x10\0\0", 10)).Text(bigEndian ? "MM" : "II").U16(42).U32(8);
    n.U16(1).Entry(130, 2, static_cast<std::uint32_t>(lens.size() + 1), 26).U32(0).Text(lens).U8(0);
    return n.Data();
}

// A plain directory whose value lies inside the note (offsets count from the TIFF header).
std::string PlainNote(std::uint32_t noteOffset, const std::string& lens)
{
    Bytes n;
    n.U16(1).Entry(130, 2, static_cast<std::uint32_t>(lens.size() + 1), noteOffset + 18).U32(0).Text(lens).U8(0);
    return n.Data();
}

TEST(CameraNikonLensFactor, FisheyeConvertersInNikonAndPlainMakerNotes)
{
    // Must equal the noteAt that MakerNoteTiff computes for this make, here 74, or the lens offset
    // of the plain note would point elsewhere.
    const std::uint32_t plainAt = 8 + 2 + 24 + 4 + 18 + 2 + 12 + 4; // after "NIKON CORPORATION\0"
    const struct
    {
        const char* name;
        std::string tiff;
        double factor;
    } cases[] = {
        {"NikonLittleEndian", MakerNoteTiff("NIKON", NikonNote(false, "FISHEYE 1 ")), 0.2},
        {"NikonBigEndian", MakerNoteTiff("NIKON", NikonNote(true, "FISHEYE 2")), 0.2},
        {"OtherConverter", MakerNoteTiff("NIKON", NikonNote(false, "WIDE ADAPTER")), 1.0},
        {"MakeNotUpperCase", MakerNoteTiff("Nikon", NikonNote(false, "FISHEYE 1")), 1.0},
        {"PlainDirectory", MakerNoteTiff("NIKON CORPORATION", PlainNote(plainAt, "FISHEYE 1")), 0.2},
    };
    for (const auto& c : cases)
        for (const bool load : {false, true})
        {
            Parsed parsed(c.tiff, load);
            parsed.reader.Parse();
            EXPECT_EQ(GetNikonLensFactor(parsed.reader), c.factor) << c.name;
        }
    // Picks the big-endian note by its index, as cases[4] below picks the plain one; keep the
    // order of the table.
    Parsed nikon(cases[1].tiff);
    nikon.reader.Parse();
    EXPECT_NE(DumpAll(nikon.reader).find("IFD: type=Nikon Makernote\n        NikonAuxilaryLens: \"FISHEYE 2\"\n"),
              std::string::npos)
        << DumpAll(nikon.reader);
    Tvk64BitMemoryStream written;
    // Writing a tree that holds a Nikon note is expected to fail with this text.
    EXPECT_EQ(MessageOf([&] { nikon.reader.FindApp1Marker(false)->WriteTiff(written, false); }),
              "To Do! Nikon MakerNote");
    Parsed plain(cases[4].tiff);
    plain.reader.Parse();
    EXPECT_NE(DumpAll(plain.reader).find("IFD: type=Genral Makernote\n"), std::string::npos) << DumpAll(plain.reader);
}
}
