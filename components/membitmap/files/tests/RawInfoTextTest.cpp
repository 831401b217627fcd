// dcraw's information lines: every key, the value forms it accepts and refuses, timestamps
// that no time zone may shift, and which file names count as raw files.
#include "FileTestSupport.h"
#include "TvkDCRaw.h"
#include "TvkExifDateTime.h"
#include "TvkRawFileInfo.h"
#include "TvkRawInfoText.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The fields as text, so that a case states only what it expects.
std::string Describe(const TvkRawFileInfo& info)
{
    std::string text = "time=" + (info.captureTime < 0 ? std::string("-1") : FormatExifDateTime(info.captureTime).utf8_string());
    text += " camera=" + info.camera.utf8_string() + " filter=" + info.filterPattern.utf8_string();
    // std::to_string prints six decimals, so 1/250.0 and 0.004 compare equal as text even if their
    // last bits differ.
    text += " iso=" + std::to_string(info.isoSpeed) + " shutter=" + std::to_string(info.shutterTime);
    text += " aperture=" + std::to_string(info.aperture) + " focal=" + std::to_string(info.focalLength);
    text += " size=" + std::to_string(info.outputWidth) + "x" + std::to_string(info.outputHeight);
    text += " colors=" + std::to_string(info.rawColors) + " daylight=";
    for (const double value : info.daylightMultipliers)
        text += std::to_string(value) + ",";
    text += " camera_mul=";
    for (const double value : info.cameraMultipliers)
        text += std::to_string(value) + ",";
    return text;
}

// Parses into a fresh record, so whatever the lines do not set shows up as its default in the
// text.
std::string Parsed(const std::string& lines)
{
    TvkRawFileInfo info;
    ParseRawFileInfoText(wxString::FromUTF8(lines), info);
    return Describe(info);
}

// Expected times come from the EXIF parser, so a dcraw timestamp must give the same number as the
// same wall-clock fields in EXIF form.
std::int64_t Date(const char* exifText)
{
    return ParseExifDateTime(exifText);
}

// Each case applies its change to a new record and compares the descriptions of both. A refused
// value must therefore leave every described field at its default, not just the one its key names.
TEST(RawInfoText, EveryKeyAndItsValueForms)
{
    using Change = std::function<void(TvkRawFileInfo&)>;
    struct Case
    {
        const char* lines;
        Change expected; // what the lines change in a cleared record
    };
    const Change none = [](TvkRawFileInfo&) {};
    // Units and separators are part of the value: the aperture needs "f/", and the output size
    // needs blanks around the x. A size with one bad half stores neither number, while multipliers
    // keep those before the first bad one. A shutter of 1/0 gives 0 instead of a division.
    // Timestamps need the weekday, a known month in any letter case, seconds and a date that
    // exists, so 30 February and hour 24 are refused.
    const std::vector<Case> cases = {
        {"Camera: Canon EOS 5D Mark II", [](TvkRawFileInfo& i) { i.camera = "Canon EOS 5D Mark II"; }},
        {"Filter pattern: RG/GB", [](TvkRawFileInfo& i) { i.filterPattern = "RG/GB"; }},
        {"ISO speed: 100", [](TvkRawFileInfo& i) { i.isoSpeed = 100; }},
        {"Shutter: 1/250.0 sec", [](TvkRawFileInfo& i) { i.shutterTime = 0.004; }},
        {"Shutter: 2.5 sec", [](TvkRawFileInfo& i) { i.shutterTime = 2.5; }},
        {"Shutter: 1/0 sec", [](TvkRawFileInfo& i) { i.shutterTime = 0; }},
        {"Shutter: bulb", none},
        {"Shutter: sec", none},
        {"Aperture: f/5.6", [](TvkRawFileInfo& i) { i.aperture = 5.6; }},
        {"Aperture: 5.6", none},
        {"Focal length: 50.0 mm", [](TvkRawFileInfo& i) { i.focalLength = 50; }},
        {"Focal length: 50.0 mm mm", none},
        {"Output size: 3474 x 2314", [](TvkRawFileInfo& i) { i.outputWidth = 3474; i.outputHeight = 2314; }},
        {"Output size: 3474x2314", none},
        {"Output size: 3474 x big", none},
        {"Raw colors: 3", [](TvkRawFileInfo& i) { i.rawColors = 3; }},
        {"Raw colors: 3x", none},
        {"Daylight multipliers: 2.39 0.93 1.09",
         [](TvkRawFileInfo& i) { i.daylightMultipliers[0] = 2.39; i.daylightMultipliers[1] = 0.93; i.daylightMultipliers[2] = 1.09; }},
        {"Daylight multipliers: 2.39 x 1.09", [](TvkRawFileInfo& i) { i.daylightMultipliers[0] = 2.39; }},
        {"Camera multipliers: 1 2   3 4 5",
         [](TvkRawFileInfo& i) {
             // This expects 1, 2, 3 and 4: several blanks separate like one, and the fifth number
             // in the line is ignored.
             for (int k = 0; k < 4; ++k)
                 i.cameraMultipliers[k] = k + 1;
         }},
        {"Timestamp: Sat Mar 15 12:34:56 2008", [](TvkRawFileInfo& i) { i.captureTime = Date("2008:03:15 12:34:56"); }},
        {"Timestamp: Sat MAR  15 12:34:56   2008", [](TvkRawFileInfo& i) { i.captureTime = Date("2008:03:15 12:34:56"); }},
        {"Timestamp: Sat Mar 15 12:34:56 1899", none},
        {"Timestamp: Sat Foo 15 12:34:56 2008", none},
        {"Timestamp: Sat Feb 30 12:34:56 2008", none},
        {"Timestamp: Sat Mar 15 24:00:00 2008", none},
        {"Timestamp: Sat Mar 15 12:34 2008", none},
        {"Timestamp: Mar 15 12:34:56 2008", none},
        // Keys are trimmed and compared in lower case; unknown keys and lines without ':' are skipped.
        {"  CAMERA  :  Nikon D70  \nThumb size: 160 x 120\nno colon here", [](TvkRawFileInfo& i) { i.camera = "Nikon D70"; }},
        // A later line overwrites; a bad later value leaves the earlier one.
        {"ISO speed: 100\nISO speed: 200\nISO speed: high", [](TvkRawFileInfo& i) { i.isoSpeed = 200; }},
        {"Camera: A\r\nISO speed: 400\r\n", [](TvkRawFileInfo& i) { i.camera = "A"; i.isoSpeed = 400; }},
        {"Camera: a: b", [](TvkRawFileInfo& i) { i.camera = "a: b"; }},
    };
    for (const Case& c : cases)
    {
        TvkRawFileInfo expected;
        c.expected(expected);
        EXPECT_EQ(Parsed(c.lines), Describe(expected)) << c.lines;
    }
}

TEST(RawInfoText, TimestampsKeepTheirFieldsInEveryTimeZone)
{
    // 02:30 on 28 March 2021 does not exist in Berlin; as wall-clock fields it stays what dcraw printed.
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"})
    {
        ScopedEnvironment environment;
        environment.Set("TZ", zone);
        // The C library keeps the zone it last read, so a changed TZ takes effect for all its time
        // functions only after tzset.
        tzset();
        EXPECT_EQ(FormatExifDateTime(ParseDCRawTimestamp("Sun Mar 28 02:30:00 2021")), "2021:03:28 02:30:00") << zone;
        // This time occurs twice in New York, as clocks go back that night. The two blanks before
        // the 7 are how dcraw pads a one-digit day.
        EXPECT_EQ(FormatExifDateTime(ParseDCRawTimestamp("Sun Nov  7 01:30:00 2021")), "2021:11:07 01:30:00") << zone;
    }
    // By now the scoped environment of the last round is gone, so the library must read TZ once
    // more or it would keep New York's rules.
    tzset();
    // The epoch must be exactly 0, with no zone offset, and differ from -1, which stands for no
    // time.
    EXPECT_EQ(ParseDCRawTimestamp("Thu Jan  1 00:00:00 1970"), 0);
    EXPECT_EQ(ParseDCRawTimestamp(""), -1);
}

TEST(RawInfoText, RawFilesAreKnownByTheirExtensionInAnyCase)
{
    EXPECT_EQ(GetRawFileExtensions(), "crw,cr2,nef,raf,x3f,mrw,srf,dng,orf,rw2,nrw,arw,pef,dcr");
    struct Case
    {
        const char* path;
        bool raw;
    };
    // Only what follows the last dot of the file name counts. A dot in a folder name, a bare "dng"
    // without a dot, an inner ".nef" and an empty extension do not make a raw file.
    for (const Case& c : {Case{"IMG_0001.CR2", true}, Case{"a.Nef", true}, Case{"/photos/x.dng", true},
                          Case{"a.tif", false}, Case{"dng", false}, Case{"/photos.nef/readme", false},
                          Case{"a.nef.jpg", false}, Case{"a.", false}})
        EXPECT_EQ(IsRawFile(c.path), c.raw) << c.path;
}

// The text sets every field that Describe prints, so a field Clear forgets would show. A new field
// has to be added to both Describe and this text to be covered.
TEST(RawInfoText, ClearSetsEveryFieldToUnset)
{
    TvkRawFileInfo info;
    ParseRawFileInfoText("Camera: X\nFilter pattern: Y\nISO speed: 1\nShutter: 1 sec\nAperture: f/1\n"
                         "Focal length: 1 mm\nOutput size: 1 x 1\nRaw colors: 1\nTimestamp: Sat Mar 15 12:34:56 2008\n"
                         "Daylight multipliers: 1 1 1\nCamera multipliers: 1 1 1 1",
                         info);
    info.Clear();
    EXPECT_EQ(Describe(info), Describe(TvkRawFileInfo()));
    // The comparison above would also pass if Clear and the constructor shared a wrong default, so
    // two unset values are pinned as numbers.
    EXPECT_EQ(info.captureTime, -1);
    EXPECT_EQ(info.outputWidth, -1);
}
}
