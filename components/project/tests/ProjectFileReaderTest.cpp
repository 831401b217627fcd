// The reader: per-image directives, the metadata fields, older file versions, paths, the
// optimiser results and the reader's edge cases.
#include "ProjectFileTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Feeds project text, put together line by line, to ReadProjectFile and checks the fields of the
// TorxProject it fills; some tests go the other way through WriteProjectFile, or write and then
// read back. ReadText and OneImageFile supply the fixed arguments and the frame of a one-image
// file, so a test states little more than the lines it is about. Tables drive the metadata,
// version, path and edge-case tests. Where an image's size has to come from the image itself, a
// FakeImageProbe is set up before the text is read.
const wxString kOptimizerLine = wxString::FromUTF8("# 优化器:");

// The lambda captures nothing, so it converts to the plain function pointer that EdgeCase stores.
// The condition sees the project as p. A comma in the condition has to stand inside parentheses,
// as in the wbExposure row, or the preprocessor would split the argument.
#define HOLDS(condition) [](const TorxProject& p) { return static_cast<bool>(condition); }

// Defaults to a project file without a base path; the path tests pass a base so that relative
// image names can be resolved against its folder.
void ReadText(TorxProject& project, const wxString& text, int kind = kProjectFile, const wxString& base = "")
{
    ReadProjectFile(text, kind, project, true, false, base);
}

// A project file of one image: the directives, then the image's own lines before its o line.
wxString OneImageFile(std::initializer_list<wxString> directives, std::initializer_list<wxString> imageLines,
                      const wxString& imageLine = "o f0 y10 r0 p0 v=0 a=0 b=0 c=0 d=0 e=0 g=0 t=0")
{
    // Tests for older versions replace the text "#-fileversion 31" in the finished string, so a
    // new number here has to be changed there as well, or their replacement finds nothing.
    wxString text = Lines({"# orVex project file", "#-fileversion 31"});
    for (const wxString& line : directives)
        text += line + "\r\n";
    // The dummy image brings an o line of its own, yet the reader makes no image of it: the tests
    // find the real image at index 0. The imgfile line comes before the caller's lines, so those
    // belong to the image that the last o line completes.
    text += Lines({"#-dummyimage", "o w1 h1 y0 r0 p0 v50 a0 b0 c0 f0 d0 e0 g0 t0", "#-imgfile 400 300 \"/img/a.jpg\""});
    for (const wxString& line : imageLines)
        text += line + "\r\n";
    // The closing line doubles as an anchor: a test adds a second image by replacing it with that
    // image's lines followed by the same closing line.
    return text + Lines({imageLine, kOptimizerLine});
}

TEST(ImageDirectives, EachLineFillsTheNextImage)
{
    TorxProject project(false);
    ReadText(project, OneImageFile({"#-globalcrop 1 0.1 0.2 0.9 0.8 0 0 0.5"},
                                   {"#-viewpoint 1 2 3 4 5", "#-exposureparams 0.5 -1 2 0.25",
                                    "#-imgcrop 1 0.25 0 0.75 0.5 0 0 0.5"}));
    ASSERT_EQ(project.images.size(), 1u);
    const TorxImage& image = *project.images[0];
    EXPECT_EQ(image.fileName.Get(), "/img/a.jpg");
    EXPECT_EQ(image.width, 400);
    EXPECT_EQ(image.height, 300);
    EXPECT_EQ(image.yaw, 10);
    EXPECT_EQ(image.viewpoint, (std::array<double, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(image.exposureParams, (std::array<double, 4>{0.5, -1, 2, 0.25}));
    EXPECT_TRUE(image.ownCrop);
    // The file lists the crop as 0.25 0 0.75 0.5, while the structure holds the pairs 0.25, 0.75
    // and 0, 0.5, so the two middle numbers change places. Both forms appear in these tests and
    // must not be mixed up.
    EXPECT_EQ(image.crop, (TorxCropRect{true, 0.25, 0.75, 0, 0.5, 0, 0, 0.5}));
}

TEST(ImageDirectives, AbsentLinesGiveTheDefaults)
{
    TorxProject project(false);
    // An own crop before the global crop is not one.
    ReadText(project, OneImageFile({"#-imgcrop 1 0.25 0 0.75 0.5 0 0 0.5", "#-globalcrop 1 0.1 0.2 0.9 0.8 0 0 0.5"}, {}));
    const TorxImage& image = *project.images[0];
    // Empty braces value-initialise the array, so this expects five zeros.
    EXPECT_EQ(image.viewpoint, (std::array<double, 5>{}));
    EXPECT_EQ(image.exposureParams, (std::array<double, 4>{}));
    EXPECT_FALSE(image.ownCrop);
    // Without a crop of its own the image carries the values of the global one: 0.1 0.2 0.9 0.8 in
    // the file become the pairs 0.1, 0.9 and 0.2, 0.8 in both places.
    EXPECT_EQ(image.crop, project.crop);
    EXPECT_EQ(project.crop, (TorxCropRect{true, 0.1, 0.9, 0.2, 0.8, 0, 0, 0.5}));
}

TEST(ImageDirectives, PendingValuesBelongToOneImageOnly)
{
    TorxProject project(false);
    wxString text = OneImageFile({"#-globalcrop 0 0 0 0 0 0 0 0.5"},
                                 {"#-viewpoint 1 2 3 4 5", "#-exposureparams 1 1 1 1", "#-imgcrop 1 0 0 1 1 0 0 0.5"});
    // Puts a second image in front of the closing line. It has none of the three directives, so
    // whatever it shows for them would have leaked from the first image.
    text.Replace(kOptimizerLine + "\r\n",
                 Lines({"#-imgfile 10 10 \"/img/b.jpg\"", "o f0 y0 r0 p0 v=0 a=0 b=0 c=0 d=0 e=0 g=0 t=0", kOptimizerLine}));
    ReadText(project, text);
    ASSERT_EQ(project.images.size(), 2u);
    const TorxImage& second = *project.images[1];
    // The reader has to drop its collected values once an o line has used them; otherwise this
    // would still be 1 2 3 4 5.
    EXPECT_EQ(second.viewpoint, (std::array<double, 5>{}));
    EXPECT_EQ(second.exposureParams, (std::array<double, 4>{}));
    EXPECT_FALSE(second.ownCrop);
}

TEST(ImageDirectives, AnOptimizerScriptTakesThemForItsImagesButNotTheFiles)
{
    TorxProject project(false);
    // A script updates images that are already in the project, so both have to exist before the
    // read. Its o lines are matched to them in order.
    for (const char* name : {"/img/a.jpg", "/img/b.jpg"})
    {
        TorxImage& image = *project.AppendImage();
        image.fileName.Set(name);
        image.width = 400;
        image.height = 300;
    }
    // The first o line is taken by image 0 before any per-image directive has been seen. The
    // directives that follow are therefore pending for the second o line and end up in image 1.
    // The imgfile and metadata lines carry values that differ from the prepared images, so that
    // taking them by mistake would show.
    ReadText(project,
             Lines({"# orVex project file", "#-fileversion 31", "#-globalcrop 0 0 0 0 0 0 0 0.5", "o y1",
                    "#-imgfile 9 9 \"/other.jpg\"", "#-metadata 8 0.01 100 x 3*8", "#-viewpoint 1 2 3 4 5",
                    "#-exposureparams 0.5 -1 2 0.25", "#-imgcrop 1 0.25 0 0.75 0.5 0 0 0.5", "o y2"}),
             kOptimizerScript);
    const TorxImage& second = *project.images[1];
    EXPECT_EQ(second.yaw, 2);
    EXPECT_EQ(second.fileName.Get(), "/img/b.jpg");
    EXPECT_EQ(second.width, 400);
    // The metadata line says 8; -1 is the value of an aperture that was never set, so the line was
    // passed over.
    EXPECT_EQ(second.metadata.aperture, -1);
    EXPECT_EQ(second.viewpoint, (std::array<double, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(second.exposureParams, (std::array<double, 4>{0.5, -1, 2, 0.25}));
    EXPECT_TRUE(second.ownCrop);
    // The crop line comes after this image's o line and must not reach back to it.
    EXPECT_FALSE(project.images[0]->ownCrop);
    // Only a project file stores the version it was read from.
    EXPECT_EQ(project.loadedFileVersion, -1);
}

TEST(ImageDirectives, WrittenForEveryImageInTheirOrder)
{
    TorxProject project(false);
    TorxImage& image = *project.AppendImage();
    image.fileName.Set(U("/照片/a b.jpg"));
    image.width = 4000;
    image.height = 3000;
    image.viewpoint = {1, 2, 3, 4, 5};
    image.exposureParams = {0.5, -1, 2, 0.25};
    const wxString plain = WriteProjectFile(project, kProjectFile, "");
    // The own crop is the one per-image line that is left out when it does not apply; the flag set
    // below makes it appear.
    EXPECT_TRUE(LinesStartingWith(plain, "#-imgcrop").empty());
    image.ownCrop = true;
    image.crop = {true, 0.25, 0.75, 0, 0.5, 0, 0, 0.5};
    const std::vector<wxString> lines = SplitLines(WriteProjectFile(project, kProjectFile, ""));
    // The name holds a blank and characters outside ASCII, which the quoted form has to carry
    // unchanged. The lines after it are checked by their distance from this one, so a line added
    // between them shifts the later checks.
    const auto first = std::find(lines.begin(), lines.end(), U("#-imgfile 4000 3000 \"/照片/a b.jpg\""));
    ASSERT_NE(first, lines.end());
    // Metadata that was never touched is still written in full: -1 for most numbers without a
    // value, zeros for the capture time and an asterisk for each missing GPS value.
    EXPECT_EQ(*(first + 1), "#-metadata -1 -1 -1 0000-00-00T00:00:00 3*8 0 -1 -1 -1 * * * curve -1");
    EXPECT_EQ(*(first + 2), "#-viewpoint 1 2 3 4 5");
    EXPECT_EQ(*(first + 3), "#-exposureparams 0.5 -1 2 0.25");
    // Written back in file order: the pairs 0.25, 0.75 and 0, 0.5 become 0.25 0 0.75 0.5.
    EXPECT_EQ(*(first + 4), "#-imgcrop 1 0.25 0 0.75 0.5 0 0 0.5");
    EXPECT_TRUE((first + 5)->StartsWith("o f0 y0 "));
}

// The fourteen metadata fields: each written in its place and read back.
struct MetadataRow
{
    const char* name;
    // Applied to the metadata of a fresh image, so the other fields keep their defaults.
    void (*set)(TorxImageMetadata&);
    // The expected text after the keyword. It is compared with the writer's output and also fed to
    // the reader.
    const char* line;
    bool (*holds)(const TorxImageMetadata&);
};

// The body may hold several statements, as the GPS rows need: they set the number and the flag
// that makes it valid.
#define META(body) [](TorxImageMetadata& m) { body; }
#define HOLDS_META(condition) [](const TorxImageMetadata& m) { return static_cast<bool>(condition); }

// Each line differs from the default line in one place, so a field written to the wrong position
// fails its row. The capture time counts milliseconds since 1970: 1262304000000 is
// 2010-01-01T00:00:00 in UTC. The latitude and longitude rows also check that the other one's flag
// stays unset.
const MetadataRow kMetadataFields[] = {
    {"aperture", META(m.aperture = 5.6), "5.6 -1 -1 0000-00-00T00:00:00 3*8 0 -1 -1 -1 * * * curve -1", HOLDS_META(m.aperture == 5.6)},
    {"exposureTime", META(m.exposureTime = 0.004), "-1 0.004 -1 0000-00-00T00:00:00 3*8 0 -1 -1 -1 * * * curve -1", HOLDS_META(m.exposureTime == 0.004)},
    {"iso", META(m.iso = 800), "-1 -1 800 0000-00-00T00:00:00 3*8 0 -1 -1 -1 * * * curve -1", HOLDS_META(m.iso == 800)},
    {"captureTime", META(m.captureTime = 1262304000000), "-1 -1 -1 2010-01-01T00:00:00 3*8 0 -1 -1 -1 * * * curve -1", HOLDS_META(m.captureTime == 1262304000000)},
    {"pixelFormat", META(m.pixelFormat = TvkPixelFormat(4, vkpf16BitInt)), "-1 -1 -1 0000-00-00T00:00:00 4*16 0 -1 -1 -1 * * * curve -1", HOLDS_META(m.pixelFormat == TvkPixelFormat(4, vkpf16BitInt))},
    {"exposureBias", META(m.exposureBias = -0.5), "-1 -1 -1 0000-00-00T00:00:00 3*8 -0.5 -1 -1 -1 * * * curve -1", HOLDS_META(m.exposureBias == -0.5)},
    {"whiteBalance", META(m.whiteBalance = 1), "-1 -1 -1 0000-00-00T00:00:00 3*8 0 1 -1 -1 * * * curve -1", HOLDS_META(m.whiteBalance == 1)},
    {"colorSpace", META(m.colorSpace = 65535), "-1 -1 -1 0000-00-00T00:00:00 3*8 0 -1 65535 -1 * * * curve -1", HOLDS_META(m.colorSpace == 65535)},
    {"interoperability", META(m.interoperability = 98), "-1 -1 -1 0000-00-00T00:00:00 3*8 0 -1 -1 98 * * * curve -1", HOLDS_META(m.interoperability == 98)},
    {"gpsLatitude", META(m.gpsLatitude = 48.8566; m.gpsLatitudeValid = true), "-1 -1 -1 0000-00-00T00:00:00 3*8 0 -1 -1 -1 48.8566 * * curve -1", HOLDS_META(m.gpsLatitude == 48.8566 && m.gpsLatitudeValid && !m.gpsLongitudeValid)},
    {"gpsLongitude", META(m.gpsLongitude = -2.25; m.gpsLongitudeValid = true), "-1 -1 -1 0000-00-00T00:00:00 3*8 0 -1 -1 -1 * -2.25 * curve -1", HOLDS_META(m.gpsLongitude == -2.25 && m.gpsLongitudeValid && !m.gpsLatitudeValid)},
    {"gpsAltitude", META(m.gpsAltitude = 35; m.gpsAltitudeValid = true), "-1 -1 -1 0000-00-00T00:00:00 3*8 0 -1 -1 -1 * * 35 curve -1", HOLDS_META(m.gpsAltitude == 35 && m.gpsAltitudeValid)},
    {"linear", META(m.linear = true), "-1 -1 -1 0000-00-00T00:00:00 3*8 0 -1 -1 -1 * * * linear -1", HOLDS_META(m.linear)},
    {"focalLength", META(m.focalLength = 24), "-1 -1 -1 0000-00-00T00:00:00 3*8 0 -1 -1 -1 * * * curve 24", HOLDS_META(m.focalLength == 24)},
};

class MetadataFields : public testing::TestWithParam<MetadataRow>
{
};

TEST_P(MetadataFields, WrittenInItsPlaceAndReadBack)
{
    const MetadataRow& row = GetParam();
    TorxProject source(false);
    TorxImage& image = *source.AppendImage();
    image.fileName.Set("/img/a.jpg");
    row.set(image.metadata);
    const wxString line = "#-metadata " + wxString(row.line);
    EXPECT_TRUE(HasLine(WriteProjectFile(source, kProjectFile, ""), line));

    // Reads the line from the table and not the text written above, so a mistake shared by writer
    // and reader cannot cancel itself out.
    TorxProject read(false);
    ReadText(read, OneImageFile({}, {line}));
    EXPECT_TRUE(row.holds(read.images[0]->metadata));
}

// The row's name becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, MetadataFields, testing::ValuesIn(kMetadataFields),
                         [](const auto& info) { return std::string(info.param.name); });

// The table-driven tests are registered under Table/MetadataFields, so a plain TEST may share the
// name without mixing fixtures.
TEST(MetadataFields, LaterFieldsAreOptionalAndTheFirstThreeRequired)
{
    TorxProject read(false);
    ReadText(read, OneImageFile({}, {"#-metadata 8 0.01 100 0000-00-00T00:00:00 3*8"}));
    const TorxImageMetadata& m = read.images[0]->metadata;
    EXPECT_EQ(m.aperture, 8);
    EXPECT_EQ(m.exposureTime, 0.01);
    EXPECT_EQ(m.iso, 100);
    // A capture time of all zeros stands for no time and is read as -1.
    EXPECT_EQ(m.captureTime, -1);
    EXPECT_EQ(m.exposureBias, 0);
    EXPECT_EQ(m.whiteBalance, -1);
    EXPECT_EQ(m.colorSpace, -1);
    EXPECT_EQ(m.interoperability, -1);
    EXPECT_FALSE(m.gpsLatitudeValid || m.gpsLongitudeValid || m.gpsAltitudeValid || m.linear);
    EXPECT_EQ(m.focalLength, -1);

    TorxProject failed(false);
    // A missing word is said to be missing, on the line that lacks it.
    EXPECT_TRUE(ThrownMessage([&] { ReadText(failed, OneImageFile({}, {"#-metadata 8 0.01"})); })
                    .EndsWith(U(" 行: 缺少数值")));
}

TEST(MetadataFields, AnImageWithoutTheLineIsProbedAfterReading)
{
    TemporaryFolder folder;
    // The file holds a single byte and is no image, so the size expected below can come only from
    // the probe.
    WriteBytes(folder.Native("a.jpg"), "x");
    FakeImageProbe probe;
    probe.sizes.push_back({folder.Path("a.jpg"), {640, 480}});
    wxString text = OneImageFile({"#-honorexiforientation 0"}, {});
    // The quotes belong to the searched text, so the new path stays quoted in the imgfile line.
    text.Replace("\"/img/a.jpg\"", '"' + folder.Path("a.jpg") + '"');
    TorxProject read(false);
    ReadText(read, text);
    // The text says 400 by 300; with no metadata line the probed size takes its place.
    EXPECT_EQ(read.images[0]->width, 640);
    EXPECT_EQ(read.images[0]->metadata.iso, 400);
    // One entry stands for one probe of the image, and false is the 0 of the orientation directive
    // passed on to it.
    EXPECT_EQ(probe.exifRotation, std::vector<bool>{false});
}

// One text read as every file version that changes what it means.
struct VersionRow
{
    // The word "absent" is not a version: it leaves the version line out of the text altogether.
    const char* version;
    // The text says 0, but the rows without a version and for 4 expect the setting to be on
    // regardless.
    bool fixAspect;
    // Follows fixAspect in this table: 180 in the first two rows, and the text's 33 from version 9
    // on.
    double vfov;
    // The same word seamweave gives 0 up to version 9, 1 at 11 and 2 from 18 on.
    int blender;
    bool colorCorrectLayers;
    int stitcher;
    int outputFileType;
    bool autoControlPointsDone;
    // The third viewpoint number is 1 in the text. Up to version 18 its logarithm is stored, which
    // is 0; from 22 on the number itself.
    double viewpoint;
    int hdrMethod;
    // The text says curve, yet the rows up to 27 expect linear data; from 28 on the word counts.
    bool linear;
    bool honorExifOrientation;
    // The text says 0, which holds from 29 on; versions 11 to 28 give true in spite of it, and the
    // rows before them give false.
    bool batchAlign;
    // Up to version 29 the probed 640 replaces the text's 100; from 30 on the text's size stands.
    int width;
    bool ownLens;
    // Stays at -1 when the text has no version line.
    int loadedFileVersion;
};

// Read down a column to see where a meaning changes. The change may lie anywhere after the earlier
// row, up to and including the row that shows it: viewpoint is 0 at 18 and 1 at 22, so this table
// does not tell 19 from 21.
const VersionRow kVersions[] = {
    // version fixAspect vfov blender ccl stitcher type autocp viewpoint method linear exif batch width own loaded
    {"absent", true, 180, 0, true, 0, 1, true, 0, 0, true, false, false, 640, false, -1},
    {"4", true, 180, 0, true, 0, 1, true, 0, 0, true, false, false, 640, true, 4},
    {"9", false, 33, 0, true, 0, 1, true, 0, 0, true, false, false, 640, true, 9},
    {"11", false, 33, 1, false, 2, 0, false, 0, 0, true, false, true, 640, true, 11},
    {"18", false, 33, 2, false, 2, 0, false, 0, 0, true, false, true, 640, true, 18},
    {"22", false, 33, 2, false, 2, 0, false, 1, 0, true, false, true, 640, true, 22},
    {"27", false, 33, 2, false, 2, 0, false, 1, 1, true, false, true, 640, true, 27},
    {"28", false, 33, 2, false, 2, 0, false, 1, 1, false, false, true, 640, true, 28},
    {"29", false, 33, 2, false, 2, 0, false, 1, 1, false, true, false, 640, true, 29},
    {"30", false, 33, 2, false, 2, 0, false, 1, 1, false, true, false, 100, true, 30},
    {"31", false, 33, 2, false, 2, 0, false, 1, 1, false, true, false, 100, true, 31},
};

class FileVersions : public testing::TestWithParam<VersionRow>
{
};

TEST_P(FileVersions, OneTextMeansWhatItsVersionMeant)
{
    const VersionRow& row = GetParam();
    TemporaryFolder folder;
    WriteBytes(folder.Native("a.jpg"), "x");
    FakeImageProbe probe;
    probe.sizes.push_back({folder.Path("a.jpg"), {640, 480}});
    wxString text = "# orVex project file\r\n";
    if (wxString(row.version) != "absent")
        text += "#-fileversion " + wxString(row.version) + "\r\n";
    // Most values here are chosen to differ from what an old version yields, so that ignoring a
    // directive shows: fixaspect 0 against true, vfov 33 against 180, and an image of 100 by 50
    // against a probed 640 by 480.
    text += Lines({"#-fixaspect 0", "#-autoheight 1", "#-vfov 33", "#-stitcher weftmaker", "#-blender seamweave",
                   "#-hdrenabled", "#-hdrmethod fuse", "#-honorexiforientation 1", "#-batchsettings_align 0",
                   "p w2000 h1000 f2 v360 u20 n\"TIFF\"", "#-dummyimage",
                   "o w1 h1 y0 r0 p0 v50 a0 b0 c0 f0 d0 e0 g0 t0",
                   "#-imgfile 100 50 \"" + folder.Path("a.jpg") + "\"",
                   "#-metadata 8 0.01 100 0000-00-00T00:00:00 3*32 0 -1 -1 -1 * * * curve -1",
                   "#-viewpoint 0 0 1 0 0", "o f0 y10 r0 p0 v40 a0 b0 c0 d0 e0 g0 t0", kOptimizerLine});
    TorxProject project(false);
    ReadText(project, text);
    const TorxImage& image = *project.images[0];
    EXPECT_EQ(project.fixAspect, row.fixAspect);
    EXPECT_EQ(project.outputSettings.vfov, row.vfov);
    EXPECT_EQ(project.blender, row.blender);
    EXPECT_EQ(project.colorCorrectLayers, row.colorCorrectLayers);
    EXPECT_EQ(project.stitcher, row.stitcher);
    EXPECT_EQ(project.outputSettings.outputFileType, row.outputFileType);
    EXPECT_EQ(project.autoControlPointsDone, row.autoControlPointsDone);
    EXPECT_EQ(image.viewpoint[2], row.viewpoint);
    EXPECT_EQ(project.hdrSettings.method, row.hdrMethod);
    EXPECT_EQ(image.metadata.linear, row.linear);
    EXPECT_EQ(project.honorExifOrientation, row.honorExifOrientation);
    EXPECT_EQ(project.defaults.batchAlign, row.batchAlign);
    EXPECT_EQ(image.width, row.width);
    EXPECT_EQ(image.ownLens, row.ownLens);
    EXPECT_EQ(project.loadedFileVersion, row.loadedFileVersion);
}

INSTANTIATE_TEST_SUITE_P(Table, FileVersions, testing::ValuesIn(kVersions),
                         [](const auto& info) { return std::string("v") + info.param.version; });

TEST(FileVersions, EnblendStaysOffWhenAnOldFileDisabledIt)
{
    TorxProject project(false);
    // With the same stitcher, the table's row for version 11 ends with blender 1; the extra
    // directive must hold it at 0.
    ReadText(project, Lines({"# orVex project file", "#-fileversion 11", "#-stitcher weftmaker", "#-disableenblend",
                             "p w2000 h1000 f2 v360 u20 n\"TIFF\""}));
    EXPECT_EQ(project.blender, 0);
}

TEST(FileVersions, OldLegacyJpegQuality)
{
    TorxProject project(false);
    ReadText(project, MinimalProjectFile({"#-jpegquality 55", "#-encoding utf8"}));
    EXPECT_EQ(project.outputSettings.jpegParams.quality, 55);
}

struct PathCase
{
    const char* name;
    // Directives placed before the image lines. When empty, no separator is stated and the reader
    // has to work it out from the paths.
    std::vector<const char*> lines;
    // Path of the project file itself; relative image names are resolved against the folder that
    // contains it.
    const char* base;
    std::vector<const char*> paths;
    const char* outputFile;
};

TEST(ImagePaths, SeparatorFromTheFileOrGuessedFromThePaths)
{
    // A drive path gains a leading slash, so C:\a\b.jpg becomes /C:/a/b.jpg, and \\server\share
    // becomes //server/share. In the last case one path looks like Windows and the other like
    // Unix, so the guess is not made and the backslashes stay part of the name.
    const PathCase cases[] = {
        {"unix guessed", {}, "", {"/C:/a/b.jpg", "/x/y.jpg"}, "/out/p.jpg"},
        {"windows guessed", {}, "", {"C:\\a\\b.jpg", "\\\\server\\share\\c.jpg"}, "/out/p.jpg"},
        {"windows resolved", {"#-pathseparator \\"}, "/proj/p.orp", {"C:\\a\\b.jpg", "images\\c.jpg"}, "D:\\out\\p.jpg"},
        {"relative resolved", {"#-pathseparator /"}, "/proj/sub/p.orp", {"../a/b.jpg", "/abs/c.jpg"}, "rel/p.jpg"},
        {"mixed keeps the platform's", {}, "", {"C:\\a\\b.jpg", "/x/y.jpg"}, "a\\b"},
    };
    // Matched to the cases by index, as are the outputs below, so a new case needs an entry in all
    // three. For example, ../a/b.jpg seen from /proj/sub/p.orp gives /proj/a/b.jpg.
    const std::vector<std::vector<const char*>> expected = {
        {"/C:/a/b.jpg", "/x/y.jpg"},
        {"/C:/a/b.jpg", "//server/share/c.jpg"},
        {"/C:/a/b.jpg", "/proj/images/c.jpg"},
        {"/proj/a/b.jpg", "/abs/c.jpg"},
        {"C:\\a\\b.jpg", "/x/y.jpg"},
    };
    // The output file has its separators converted but is not joined to the base folder: rel/p.jpg
    // stays relative although that case has a base.
    const char* outputs[] = {"/out/p.jpg", "/out/p.jpg", "/D:/out/p.jpg", "rel/p.jpg", "a\\b"};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const PathCase& c = cases[i];
        wxString text = Lines({"# orVex project file", "#-fileversion 31"});
        for (const char* line : c.lines)
            text += wxString(line) + "\r\n";
        text += "#-outputfile " + wxString(c.outputFile) + "\r\n";
        // The metadata line keeps the reader from probing these images, whose files do not exist.
        // Its capture time is the unreadable word x, which does not stop the read.
        for (const char* path : c.paths)
            text += Lines({"#-imgfile 10 10 \"" + wxString(path) + "\"", "#-metadata -1 -1 -1 x 3*8", "o y0"});
        text += Lines({kOptimizerLine});
        TorxProject project(false);
        ReadText(project, text, kProjectFile, c.base);
        // Must stop the test on a mismatch, because the loop below indexes the images by the
        // number of paths.
        ASSERT_EQ(project.images.size(), c.paths.size()) << c.name;
        for (size_t k = 0; k < c.paths.size(); ++k)
            EXPECT_EQ(project.images[k]->fileName.Get(), expected[i][k]) << c.name;
        EXPECT_EQ(project.outputSettings.outputFile, outputs[i]) << c.name;
    }
}

TEST(ImagePaths, RelativeOnlyWithADestination)
{
    TorxProject project(false);
    TorxImage& image = *project.AppendImage();
    image.fileName.Set("/photos/day/a.jpg");
    const wxString withDestination = WriteProjectFile(project, kProjectFile, "/photos/pano.orp");
    EXPECT_TRUE(HasLine(withDestination, "#-imgfile 0 0 \"day/a.jpg\""));
    EXPECT_TRUE(HasLine(withDestination, "#-userelativesourceimagepaths 1"));
    const wxString withoutDestination = WriteProjectFile(project, kProjectFile, "");
    EXPECT_TRUE(HasLine(withoutDestination, "#-imgfile 0 0 \"/photos/day/a.jpg\""));
    EXPECT_TRUE(HasLine(withoutDestination, "#-userelativesourceimagepaths 0"));
    // The 0 written above describes that one text, which had no destination to be relative to. The
    // project's own setting must come out of both writes unchanged.
    EXPECT_TRUE(project.defaults.useRelativeSourceImagePaths);
}

TEST(ImagePaths, APathWithoutARelativeNameStaysAbsolute)
{
    // The destination's own folder: its relative name would be empty.
    for (const char* path : {"/photos/", "/photos/."})
    {
        TorxProject project(false);
        TorxImage& image = *project.AppendImage();
        image.fileName.Set(path);
        image.width = 400;
        image.height = 300;
        const wxString written = WriteProjectFile(project, kProjectFile, "/photos/pano.orp");
        EXPECT_TRUE(HasLine(written, "#-imgfile 400 300 \"" + wxString(path) + "\"")) << path;
        // Read back with the same base, the absolute name has to return exactly as it was,
        // including its final slash or dot.
        TorxProject read(false);
        ReadProjectFile(written, kProjectFile, read, true, false, "/photos/pano.orp");
        ASSERT_EQ(read.images.size(), 1u) << path;
        EXPECT_EQ(read.images[0]->fileName.Get(), path);
    }
}

struct EdgeCase
{
    const char* name;
    // Read in order. Rows with two lines rely on this: the first sets a value and the second tests
    // what happens to it.
    std::vector<const char*> lines;
    bool (*holds)(const TorxProject&);
};

TEST(DirectiveEdgeCases, ReadAsTheyWereMeant)
{
    // The useexif rows set 0 first, so the true they expect comes from the second line, with or
    // without a blank before the digit. A shorter list overwrites just the numbers it has: 1 2 3
    // followed by 4 leaves 4 2 3. An unknown stitcher keeps the 2 set before it. The prealign row
    // checks that a keyword which begins like a shorter one clears its own setting and leaves
    // optimize on.
    const EdgeCase cases[] = {
        {"useexif without blank", {"#-useexif0", "#-useexif1"}, HOLDS(p.useExif)},
        {"useexif with blank", {"#-useexif0", "#-useexif 1"}, HOLDS(p.useExif)},
        {"interpolator lower-cased", {"#-interpolator Bilinear"}, HOLDS(p.outputSettings.interpolator == 4)},
        {"interpolator unknown", {"#-interpolator bicubic_normal", "#-interpolator spline"}, HOLDS(p.outputSettings.interpolator == 3)},
        {"hdr format exact", {"#-hdrfileformat psb", "#-hdrfileformat PSD"}, HOLDS(p.hdrSettings.fileFormat == 2)},
        {"hdr format trimmed", {"#-hdrfileformat  openexr "}, HOLDS(p.hdrSettings.fileFormat == 3)},
        {"pm mode untrimmed", {"#-pmoptwbmode keep "}, HOLDS(p.pmOptWbMode == 0)},
        {"pm mode exact", {"#-pmoptwbmode keep"}, HOLDS(p.pmOptWbMode == 3)},
        {"stitcher unknown keeps", {"#-stitcher Weftmaker", "#-stitcher other"}, HOLDS(p.stitcher == 2)},
        {"optimizer before its longer keyword", {"#-optimizeraskreinitialize 0"}, HOLDS(p.optimizer == 0 && !p.defaults.optimizerAskReinitialize)},
        {"optimize before its longer keyword", {"#-alignsettings_optimizeprealign 0"}, HOLDS(p.defaults.optimize && !p.defaults.optimizePrealign)},
        {"resolution truncated", {"#-resolution 150.9"}, HOLDS(p.resolution == 150)},
        {"link mode unknown", {"#-hdrsettings_defaultlinkmode link", "#-hdrsettings_defaultlinkmode linked"}, HOLDS(p.defaults.hdrDefaultLinkMode == 1)},
        {"link mode cased", {"#-hdrsettings_defaultlinkmode NoHDR"}, HOLDS(p.defaults.hdrDefaultLinkMode == 2)},
        {"quoted ends at a quote", {"#-defaultpanoramafolder_custom \"a\"b\""}, HOLDS(p.defaults.panoramaFolderCustom == "a")},
        {"unquoted ends at a blank", {"#-defaultpanoramafolder_custom a b"}, HOLDS(p.defaults.panoramaFolderCustom == "a")},
        {"last list wins", {"#-wbexposure 1 2 3", "#-wbexposure 4"}, HOLDS(p.wbExposure == (std::array<double, 3>{4, 2, 3}))},
        {"empty curve takes the defaults", {"#-cameracurve"}, HOLDS(p.cameraCurveParams.size() == 5)},
        {"float psd is never packed", {"#-hdrpsdparameters float packbits flat"}, HOLDS(p.hdrSettings.psdParams == (TorxPsdParams{0, 2, 1}))},
        {"unknown directive ignored", {"#-somethingnew 5", "#-previewwidth 7"}, HOLDS(p.previewWidth == 7)},
    };
    for (const EdgeCase& c : cases)
    {
        wxString text = Lines({"# orVex project file", "#-fileversion 31"});
        for (const char* line : c.lines)
            text += U(line) + "\r\n";
        // A new project for each row, so a value set by one row cannot satisfy the next.
        TorxProject project(false);
        ReadText(project, text + Lines({kOptimizerLine}));
        EXPECT_TRUE(c.holds(project)) << c.name;
    }
}

TEST(DirectiveEdgeCases, ListsAndPerImageTexts)
{
    // These lists come before the images they describe, so the reader has to hold them until the
    // images exist. The link list holds image indexes: 2 is used, while 0 has no previous image
    // and 9 and -1 lie outside the three images. The other two lines hold one character per image.
    wxString text = Lines({"# orVex project file", "#-fileversion 31", "#-linktoprevious 0 2 9 -1",
                           "#-imgrotate0194", "#-optviewpoint  1x0"});
    for (int i = 0; i < 3; ++i)
        text += Lines({wxString::Format("#-imgfile 10 10 \"/i/%d.jpg\"", i), "#-metadata -1 -1 -1 x 3*8", "o y0"});
    TorxProject project(false);
    ReadText(project, text + Lines({kOptimizerLine}));
    ASSERT_EQ(project.images.size(), 3u);
    EXPECT_FALSE(project.images[0]->linkToPrevious);
    EXPECT_FALSE(project.images[1]->linkToPrevious);
    EXPECT_TRUE(project.images[2]->linkToPrevious);
    EXPECT_EQ(project.images[0]->rotation, 0);
    EXPECT_EQ(project.images[1]->rotation, 1);
    // The third digit is 9, which is no valid rotation and is read as 4. The fourth digit has no
    // image to go to.
    EXPECT_EQ(project.images[2]->rotation, 4);
    EXPECT_TRUE(project.images[0]->optimizeViewpoint);
    // The blanks before the list are skipped, so the characters are 1, x and 0. Anything but 0
    // counts as on, at least for the x tried here.
    EXPECT_TRUE(project.images[1]->optimizeViewpoint);
    EXPECT_FALSE(project.images[2]->optimizeViewpoint);

    TorxProject empty(false);
    ReadText(empty, Lines({"# orVex project file", "#-fileversion 31", "#-imgrotate", "#-imgfile 1 1 \"/a\"",
                           "#-metadata -1 -1 -1 x 3*8", "o y0", kOptimizerLine}));
    // With no digits at all the image gets the same 4 as for an invalid digit.
    EXPECT_EQ(empty.images[0]->rotation, 4);
}

TEST(DirectiveEdgeCases, ViewpointOfOlderFilesIsALogarithm)
{
    // The same 1 is read under both versions: its logarithm is 0 for version 18, and version 31
    // keeps it as it is.
    for (const auto& [version, third] : {std::pair{"18", 0.0}, {"31", 1.0}})
    {
        TorxProject project(false);
        wxString text = OneImageFile({}, {"#-viewpoint 0 0 1 0 0"});
        text.Replace("#-fileversion 31", "#-fileversion " + wxString(version));
        ReadText(project, text);
        EXPECT_EQ(project.images[0]->viewpoint[2], third) << version;
    }
    TorxProject project(false);
    wxString text = OneImageFile({}, {"#-viewpoint 0 0 2.5 0 0"});
    text.Replace("#-fileversion 31", "#-fileversion 18");
    ReadText(project, text);
    // The 1 used above cannot tell a logarithm from a value that was simply dropped, as both give
    // 0. With 2.5 the result has to be the natural logarithm, about 0.916.
    EXPECT_EQ(project.images[0]->viewpoint[2], std::log(2.5));
}
}
