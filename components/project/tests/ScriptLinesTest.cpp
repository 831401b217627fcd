// The letter lines of every kind of text: p, m, i/o, c and v, written and read.
#include "ProjectFileTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// A project of n images of 1200 x 900 without values of their own.
void AddImages(TorxProject& project, int count)
{
    // The simple optimiser would decide the optimise flags itself.
    project.simpleOptimizer = false;
    for (int i = 0; i < count; ++i)
    {
        TorxImage& image = *project.AppendImage();
        image.fileName.Set(wxString::Format("/photos/IMG_%d.jpg", i));
        image.width = 1200;
        image.height = 900;
        // The yaw is 10 times the index, so each image can be told apart in a written line: IMG_0
        // gives y0, IMG_1 y10, IMG_2 y20.
        image.yaw = 10.0 * i;
        image.optimizeY = image.optimizeP = image.optimizeR = true;
        // The lens flags of an image show up among the optimiser variables only once that image
        // has a lens of its own. With these images on the project lens, the project's own flags
        // decide, which is why the expected v lines name v and b just once.
        image.optimizeV = image.optimizeA = image.optimizeB = image.optimizeC = true;
    }
    // The field of view is set before the synchronising call, because the tests expect images
    // without their own lens to carry the project's 40 degrees too, written as v40 where a script
    // spells the lens out.
    project.lens.hfov = 40;
    project.SyncLinkedImageValues();
}

// Adds a point with fixed positions, so the expected c lines can be written by hand: 1100,450 in
// the first image and 100,455 in the second. Only the image numbers and the type vary. The
// distance of 0.5 is there to be found again in the distance lines and to be seen changing when
// results are read.
void AddPoint(TorxProject& project, int first, int second, int type = 0)
{
    TorxControlPoint point;
    point.image1 = first;
    point.image2 = second;
    point.x1 = 1100;
    point.y1 = 450;
    point.x2 = 100;
    point.y2 = 455;
    point.type = type;
    point.distance = 0.5;
    project.AddControlPoint(&point);
}

// In a project file the shared lens sits on a dummy image of 1 x 1 that is written first and
// therefore counts as image 0. A real image on the project lens refers to it with v=0, a=0 and so
// on, and real images count from 1. A point from image 0 to image 0 is thus written n1 N1.
TEST(ScriptLines, AProjectFileNamesSharedValuesThroughTheDummyImage)
{
    TorxProject project(false);
    AddImages(project, 1);
    AddPoint(project, 0, 0);
    const wxString text = WriteProjectFile(project, kProjectFile, "");
    EXPECT_TRUE(HasLine(text, "o w1 h1 y0 r0 p0 v40 a0 b0 c0 f0 d0 e0 g0 t0"));
    EXPECT_TRUE(HasLine(text, "o f0 y0 r0 p0 v=0 a=0 b=0 c=0 d=0 e=0 g=0 t=0"));
    EXPECT_TRUE(HasLine(text, "c n1 N1 x1100 y450 X100 Y455 t0"));
    // The distance is not part of the c line. It is written as a comment line holding the point's
    // number and the 0.5 given by AddPoint.
    EXPECT_TRUE(HasLine(text, U("# 控制点编号            0: 0.5")));
    EXPECT_EQ(LinesStartingWith(text, "#-dummyimage").size(), 1u);
    EXPECT_TRUE(HasLine(text, "m g1 i0 f0"));
}

// A stitcher script has no dummy image to refer to, so each image is written with its full values,
// v40 instead of v=0, once in an i line and once in an o line. A control point is added on
// purpose: it makes the absence of c lines mean something.
TEST(ScriptLines, AStitcherScriptSpellsOutEveryImageTwice)
{
    TorxProject project(false);
    AddImages(project, 2);
    AddPoint(project, 0, 1);
    const wxString text = WriteProjectFile(project, kStitcherScript, "/photos/x.txt");
    const wxString items = " n\"IMG_1.jpg\" w1200 h900 f0 y10 r0 p0 v40 a0 b0 c0 d0 e0 g0 t0";
    EXPECT_TRUE(HasLine(text, "i" + items));
    EXPECT_TRUE(HasLine(text, "o" + items));
    EXPECT_TRUE(LinesStartingWith(text, "c ").empty());
    EXPECT_TRUE(LinesStartingWith(text, "v").empty());
    EXPECT_TRUE(LinesStartingWith(text, "#-").empty());
    EXPECT_EQ(SplitLines(text)[0], U("# Weftmaker 脚本文件由 orVex 创建"));
}

// The stitcher opens an image name relative to the script's own folder: a script written
// anywhere names its images from there, or by their whole paths where the project keeps whole
// paths or the text has no file of its own.
TEST(ScriptLines, AStitcherScriptNamesItsImagesFromItsOwnFolder)
{
    struct Case
    {
        const char* destination;
        bool relative;
        const char* name;
    };
    // Each row gives where the script goes, whether the project wants relative paths, and the name
    // expected for /photos/IMG_1.jpg. From /work/scripts the way leads up two folders and down
    // again, hence ../../photos/IMG_1.jpg. With an empty destination there is no folder to start
    // from, so the whole path is expected although relative paths are asked for.
    const Case cases[] = {
        {"/photos/stitch.txt", true, "IMG_1.jpg"},
        {"/stitch.txt", true, "photos/IMG_1.jpg"},
        {"/work/scripts/stitch.txt", true, "../../photos/IMG_1.jpg"},
        {"/photos/raw/stitch.txt", true, "../IMG_1.jpg"},
        {"/work/stitch.txt", false, "/photos/IMG_1.jpg"},
        {"", true, "/photos/IMG_1.jpg"},
    };
    for (const Case& c : cases)
        for (const int kind : {kStitcherScript, kPreviewStitcherScript})
        {
            TorxProject project(false);
            AddImages(project, 2);
            project.defaults.useRelativeSourceImagePaths = c.relative;
            const wxString text = WriteProjectFile(project, kind, c.destination);
            // The opening quote and the width after the name enclose it completely. Without them a
            // wrong longer path that merely begins or ends like the expected one could still
            // match.
            const wxString name = wxString::Format(" n\"%s\" w1200 ", c.name);
            EXPECT_EQ(LinesStartingWith(text, "i" + name).size(), 1u) << c.destination << "\n" << Utf8(text);
            EXPECT_EQ(LinesStartingWith(text, "o" + name).size(), 1u) << c.destination << "\n" << Utf8(text);
        }
}

struct FeatherCase
{
    int outputWidth;
    int previewWidth;
    int feather;
    const char* item;
};

TEST(ScriptLines, APreviewScriptScalesTheFeatherToThePreview)
{
    // The expected feather is feather * previewWidth / outputWidth in whole numbers: 20 * 800 /
    // 2000 = 8. An output width of zero or below cannot be divided by, so the feather stays 20.
    // The last two rows have a product of 4e18, which needs 64 bits. Divided by 3 it must give
    // 1333333333333333333 to the last digit, which a calculation in double could not hold.
    const FeatherCase cases[] = {
        {2000, 800, 20, " u8"},
        {0, 800, 20, " u20"},
        {-5, 800, 20, " u20"},
        {2000000000, 2000000000, 2000000000, " u2000000000"},
        {3, 2000000000, 2000000000, " u1333333333333333333"},
    };
    for (const FeatherCase& c : cases)
    {
        TorxProject project(false);
        project.outputWidth = c.outputWidth;
        project.previewWidth = c.previewWidth;
        project.outputSettings.featherWidth = c.feather;
        const wxString pLine = LinesStartingWith(WriteProjectFile(project, kPreviewStitcherScript, ""), "p ")[0];
        EXPECT_TRUE(pLine.StartsWith("p n\"JPEG q90\" w" + wxString::Format("%d", c.previewWidth))) << pLine;
        // The feather has to be the last item of the p line. The space in front of the expected u
        // item keeps a longer item that happens to end in the same characters from matching.
        EXPECT_TRUE(pLine.EndsWith(c.item)) << pLine;
    }
}

TEST(ScriptLines, AnOptimizerScriptPutsTenNamesOnALine)
{
    TorxProject project(false);
    AddImages(project, 9);
    // Yaw, pitch and roll of nine images and v, b of the project lens.
    const std::vector<wxString> lines = LinesStartingWith(WriteProjectFile(project, kOptimizerScript, ""), "v ");
    // Nine images with three angles each and two lens variables make 29 names, so the lines hold
    // 10, 10 and 9. The split takes no notice of image borders: r2 ends the first line and p2
    // starts the second.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "v v0 b0 y0 r0 p0 y1 r1 p1 y2 r2");
    EXPECT_EQ(lines[1], "v p2 y3 r3 p3 y4 r4 p4 y5 r5 p5");
    // One space stands in front of each name, so nine spaces mean nine names.
    EXPECT_EQ(lines[2].Freq(' '), 9);
}

TEST(ScriptLines, LinkedRollIsOneVariableOfTheDummyImage)
{
    TorxProject project(false);
    AddImages(project, 3);
    project.linkRoll = true;
    // Image 0 does not optimise its roll and so stays out of the link. It keeps its own literal
    // r0, while the other two refer to the dummy image.
    project.images[0]->optimizeR = false;
    project.images[1]->roll = 2.5;
    project.images[2]->roll = 7;
    const wxString text = WriteProjectFile(project, kOptimizerScript, "");
    // The dummy image takes its roll from the first image that does optimise it, here image 1 with
    // 2.5. The 7 of image 2 is not written at all, because both images now share one value.
    EXPECT_TRUE(HasLine(text, "i w1 h1 y0 r2.5 p0 v40 a0 b0 c0 f0 d0 e0 g0 t0")) << Utf8(text);
    const std::vector<wxString> images = LinesStartingWith(text, "i w1200");
    ASSERT_EQ(images.size(), 3u);
    EXPECT_TRUE(images[0].Contains(" r0 "));
    EXPECT_TRUE(images[1].Contains(" r=0 "));
    EXPECT_TRUE(images[2].Contains(" r=0 "));
    const std::vector<wxString> variables = LinesStartingWith(text, "v ");
    ASSERT_FALSE(variables.empty());
    EXPECT_TRUE(variables.back().EndsWith(" r0"));
    // With the dummy image counted as 0 the real images are 1 to 3, so r1, r2 and r3 would be
    // separate rolls. Any of them next to r0 would break the link in the optimiser.
    for (const wxString& line : variables)
        EXPECT_FALSE(line.Contains(" r1") || line.Contains(" r2") || line.Contains(" r3"));
    // The project file keeps the per-image names.
    EXPECT_TRUE(LinesStartingWith(WriteProjectFile(project, kProjectFile, ""), "v ")[0].EndsWith(" y1 p1 y2 r2 p2 y3 r3 p3 r0"));
}

TEST(ScriptLines, AnOptimizerScriptDescribesTheCroppedImages)
{
    TorxProject project(false);
    AddImages(project, 2);
    AddPoint(project, 0, 1);
    TorxImage& image = *project.images[1];
    image.ownCrop = true;
    // All four crop fractions are taken of 1200, not of the height for the vertical ones: 0.1 and
    // 0.9 give 120 and 1080, 0.05 and 0.7 give 60 and 840. The cropped image is therefore 960 x
    // 780.
    image.crop = {true, 0.1, 0.9, 0.05, 0.7, 0, 0, 0.5};
    const wxString script = WriteProjectFile(project, kOptimizerScript, "");
    EXPECT_TRUE(LinesStartingWith(script, "i w960 h780 ").size() == 1) << Utf8(script);
    // For the optimiser a point is measured from the corner of the crop. Image 1 is cropped, so
    // its 100,455 becomes 100 - 120 = -20 and 455 - 60 = 395. Image 0 has no crop and keeps
    // 1100,450. Positions outside the crop may go negative.
    EXPECT_TRUE(HasLine(script, "c n0 N1 x1100 y450 X-20 Y395 t0"));
    // The stitcher gets the crop itself as a C item at the end of the o line, with left, right,
    // top and bottom in pixels.
    EXPECT_TRUE(LinesStartingWith(WriteProjectFile(project, kStitcherScript, ""), "o n\"/photos/IMG_1.jpg\"")[0].EndsWith(
        " C120,1080,60,840"));
}

TEST(ScriptLines, TheColourReferenceCountsOnlyTheImagesOfTheText)
{
    TorxProject project(false);
    AddImages(project, 4);
    project.colorCorrection = true;
    project.colorCorrectionMode = 2;
    project.colorReferenceImage = 2;
    project.images[0]->includeInStitch = false;
    // The reference is stored as an index into the project's images, but a script numbers only the
    // images it contains. With image 0 left out, index 2 becomes d1. The project file lists all
    // four images and keeps d2.
    EXPECT_TRUE(LinesStartingWith(WriteProjectFile(project, kStitcherScript, ""), "p ")[0].EndsWith(" d1"));
    EXPECT_TRUE(LinesStartingWith(WriteProjectFile(project, kProjectFile, ""), "p ")[0].EndsWith(" d2"));
    project.images[2]->includeInStitch = false;
    // Once the reference image itself is left out there is no number that could name it, so the
    // whole item is dropped. Any other number would correct the colours towards the wrong image.
    EXPECT_FALSE(LinesStartingWith(WriteProjectFile(project, kStitcherScript, ""), "p ")[0].Contains(" d"));
    EXPECT_TRUE(LinesStartingWith(WriteProjectFile(project, kProjectFile, ""), "p ")[0].EndsWith(" d2"));
    project.images[2]->includeInPreview = false;
    project.colorCorrectionMode = 1;
    EXPECT_FALSE(LinesStartingWith(WriteProjectFile(project, kPreviewStitcherScript, ""), "p ")[0].Contains(" b"));
}

TEST(ScriptLines, TheTypeWordFollowsTheStitcher)
{
    TorxProject project(false);
    // Two file types are stored side by side, and the stitcher decides which one is written. Type
    // 1 with layer mode 1 gives TIFF_m. With stitcher 2 the separate Panorama Tools type counts
    // instead, and its value 7 gives JPEG with g1 q85 from the JPEG parameters.
    project.outputSettings.outputFileType = 1;
    project.outputLayerMode = 1;
    project.outputSettings.panoramaToolsFileType = 7;
    project.outputSettings.jpegParams = {true, 85};
    EXPECT_TRUE(LinesStartingWith(WriteProjectFile(project, kStitcherScript, ""), "p ")[0].EndsWith(" n\"TIFF_m\""));
    project.stitcher = 2;
    EXPECT_TRUE(LinesStartingWith(WriteProjectFile(project, kStitcherScript, ""), "p ")[0].EndsWith(" n\"JPEG g1 q85\""));
}

TEST(ScriptLines, MorphImagesAndTheMorphOptimizer)
{
    TorxProject project(false);
    AddImages(project, 3);
    AddPoint(project, 0, 1);
    // This point has type 1 and is the only one on image 2. It does not count for morphing, so
    // image 2 gets no o item in the stitcher script and the morph optimiser receives just the one
    // point between images 0 and 1.
    AddPoint(project, 1, 2, 1);
    project.morphMode = 1;
    const wxString stitcher = WriteProjectFile(project, kStitcherScript, "");
    EXPECT_TRUE(LinesStartingWith(stitcher, "o n\"/photos/IMG_0.jpg\"")[0].EndsWith(" o"));
    EXPECT_FALSE(LinesStartingWith(stitcher, "o n\"/photos/IMG_2.jpg\"")[0].EndsWith(" o"));
    const wxString morph = WriteProjectFile(project, kMorphOptimizerScript, "");
    // The morph optimiser script ends its image list with an extra image of 10 x 10. After images
    // 0 to 2 it has the number 3, and its yaw, y3, is the only variable, so no value of a real
    // image is optimised.
    EXPECT_TRUE(HasLine(morph, "i w10 h10 y0 r0 p0 v90 f0"));
    EXPECT_EQ(LinesStartingWith(morph, "c ").size(), 1u);
    EXPECT_EQ(LinesStartingWith(morph, "v "), std::vector<wxString>{"v y3"});
}

TEST(ScriptLines, TheMorphOptimizerNamesNoOwnValuesOfTheFirstImage)
{
    // Without a dummy image a reference names the first image's values.
    const struct
    {
        const char* name;
        // Gives the first image one kind of own value. Lambdas fit this plain function pointer
        // only because they capture nothing.
        void (*own)(TorxImage& first);
        const char* secondImage;
    } cases[] = {
        {"none", [](TorxImage&) {}, "i w1200 h900 f0 y10 r0 p0 v=0 a=0 b=0 c=0 d=0 e=0 g=0 t=0"},
        {"lens",
         [](TorxImage& i) {
             i.ownLens = true;
             i.lens.hfov = 90;
         },
         "i w1200 h900 f0 y10 r0 p0 v40 a0 b0 c0 d0 e0 g0 t0"},
        {"shift",
         [](TorxImage& i) {
             i.ownShift = true;
             i.shift = {5, 6};
         },
         "i w1200 h900 f0 y10 r0 p0 v40 a0 b0 c0 d0 e0 g0 t0"},
        {"shear",
         [](TorxImage& i) {
             i.ownShear = true;
             i.shear = {0.5, 0.25};
         },
         "i w1200 h900 f0 y10 r0 p0 v40 a0 b0 c0 d0 e0 g0 t0"},
    };
    for (const auto& c : cases)
    {
        TorxProject project(false);
        AddImages(project, 2);
        AddPoint(project, 0, 1);
        project.morphMode = 1;
        c.own(*project.images[0]);
        const std::vector<wxString> images = LinesStartingWith(WriteProjectFile(project, kMorphOptimizerScript, ""), "i ");
        // Two project images and the extra small one at the end. The check stops the test before
        // the second line is accessed by index.
        ASSERT_EQ(images.size(), 3u) << c.name;
        EXPECT_EQ(Utf8(images[1]), c.secondImage) << c.name;
    }
}

TEST(ScriptLines, PointsOfAnOptimizerScript)
{
    TorxProject project(false);
    AddImages(project, 3);
    AddPoint(project, 0, 1);
    AddPoint(project, 1, 2);
    AddPoint(project, 0, 2);
    // Two separate reasons keep a point out. This one is switched off itself, while the other two
    // both touch image 2 and drop out while that image does not use its points. Switching the
    // image back on returns those two, and the first stays out.
    project.controlPoints[0]->active = false;
    project.images[2]->useControlPoints = false;
    EXPECT_EQ(LinesStartingWith(WriteProjectFile(project, kOptimizerScript, ""), "c ").size(), 0u);
    project.images[2]->useControlPoints = true;
    EXPECT_EQ(LinesStartingWith(WriteProjectFile(project, kOptimizerScript, ""), "c ").size(), 2u);
}

TEST(ScriptLines, FractionalPointsWriteTheWholePixelsTheGeneratorWrote)
{
    // A half goes up; whole positions stay, negative ones too.
    struct Case
    {
        double position;
        std::int32_t whole;
    };
    // The rule is the floor of the position plus a half, so halves move towards larger numbers on
    // both sides of zero: 0.5 gives 1, -0.5 gives 0 and -1.5 gives -1. Rounding halves away from
    // zero would give -1 and -2 for the negative ones.
    const Case cases[] = {
        {0.49, 0},
        {0.5, 1},
        {-0.5, 0},
        {-0.51, -1},
        {-1.5, -1},
        {-1.51, -2},
        {-1, -1},
        {-72, -72},
        {1100.4999, 1100},
        {1100.5, 1101},
        {2147483646.4, 2147483646},
        {2147483646.5, 2147483647},
        // Beyond the 32-bit range the whole pixel saturates; not a number gives 0.
        {1e12, std::numeric_limits<std::int32_t>::max()},
        {-1e12, std::numeric_limits<std::int32_t>::min()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(WholePixelOf(c.position), c.whole);
        TorxProject project(false);
        AddImages(project, 2);
        AddPoint(project, 0, 1);
        TorxControlPoint& point = *project.controlPoints[0];
        // One coordinate of each image gets the position under test, so both ends of the point go
        // through the rounding in each script.
        point.x1 = point.y2 = c.position;
        const wxString expected = wxString::Format("%d", c.whole);
        // The project file counts the dummy image first; it reads back as the whole pixel.
        const wxString text = WriteProjectFile(project, kProjectFile, "");
        EXPECT_TRUE(HasLine(text, "c n1 N2 x" + expected + " y450 X100 Y" + expected + " t0"));
        TorxProject read(false);
        ReadProjectFile(text, kProjectFile, read, true, false, "");
        ASSERT_EQ(read.controlPoints.size(), 1u);
        EXPECT_EQ(read.controlPoints[0]->x1, c.whole);
        EXPECT_EQ(read.controlPoints[0]->y2, c.whole);
        // Optimiser scripts take the crop off the whole pixel.
        project.images[1]->ownCrop = true;
        project.images[1]->crop = {true, 0.1, 0.9, 0.05, 0.7, 0, 0, 0.5};
        // The crop starts 60 pixels down. The subtraction is done in 64 bits because the saturated
        // minimum less 60, -2147483708, no longer fits into 32 bits.
        const wxString cropped = wxString::Format("%lld", static_cast<long long>(c.whole) - 60);
        EXPECT_TRUE(HasLine(WriteProjectFile(project, kOptimizerScript, ""),
                            "c n0 N1 x" + expected + " y450 X-20 Y" + cropped + " t0"));
    }
}

TEST(ScriptLinesReading, AnImageOnTheProjectLensStaysThere)
{
    TorxProject project(false);
    AddImages(project, 2);
    project.images[1]->ownLens = true;
    project.images[1]->lens.hfov = 55;
    const wxString text = WriteProjectFile(project, kProjectFile, "");
    TorxProject read(false);
    ReadProjectFile(text, kProjectFile, read, true, false, "");
    EXPECT_FALSE(read.images[0]->ownLens);
    EXPECT_TRUE(read.images[1]->ownLens);
    EXPECT_EQ(read.images[1]->lens.hfov, 55);
    EXPECT_EQ(read.images[0]->lens.hfov, 40);

    // A file of version 1 knew no own lenses.
    wxString old = text;
    // Only the version number changes and the image lines stay the same. The reader must therefore
    // go by the version: the 55 degrees of image 1 are dropped and the project's 40 take their
    // place.
    old.Replace("#-fileversion 31", "#-fileversion 1");
    TorxProject oldRead(false);
    ReadProjectFile(old, kProjectFile, oldRead, true, false, "");
    EXPECT_FALSE(oldRead.images[1]->ownLens);
    EXPECT_EQ(oldRead.images[1]->lens.hfov, 40);
}

TEST(ScriptLinesReading, TheDummyImageShiftsLaterPointNumbers)
{
    // The first c line comes before the dummy image, so n0 N1 means images 0 and 1. The second
    // comes after it and has to be read as one less, which makes n1 N2 the same two images. The
    // fractions are rounded while reading: 1.5 to 2, 2.49 to 2, -0.5 to 0 and -2.51 to -3. The
    // dummy's v55 becomes the field of view of the project lens.
    const wxString text = Lines({"# orVex project file", "#-fileversion 31", "#-imgfile 10 10 \"/a\"",
                                 "#-metadata -1 -1 -1 x 3*8", "o y0", "#-imgfile 10 10 \"/b\"",
                                 "#-metadata -1 -1 -1 x 3*8", "o y0", "c n0 N1 x1.5 y2.49 X-0.5 Y-2.51 t2",
                                 "#-dummyimage", "o w1 h1 v55", "c n1 N2 x0 y0 X0 Y0 t0", U("# 优化器:")});
    TorxProject project(false);
    ReadProjectFile(text, kProjectFile, project, true, false, "");
    ASSERT_EQ(project.controlPoints.size(), 2u);
    const TorxControlPoint& first = *project.controlPoints[0];
    EXPECT_EQ(std::tie(first.image1, first.image2, first.x1, first.y1, first.x2, first.y2, first.type),
              std::make_tuple(0, 1, 2, 2, 0, -3, 2));
    EXPECT_EQ(project.controlPoints[1]->image1, 0);
    EXPECT_EQ(project.controlPoints[1]->image2, 1);
    EXPECT_EQ(project.lens.hfov, 55);
}

TEST(ScriptLinesReading, OptimizerResultsComeAfterTheStar)
{
    TorxProject project(false);
    AddImages(project, 2);
    AddPoint(project, 0, 1);
    AddPoint(project, 1, 0);
    AddPoint(project, 0, 1);
    project.controlPoints[1]->active = false;
    // The o line with y99 stands before the star and must not count as a result, whereas the m
    // line is taken from there. After the star the o lines belong to the images in turn, and the
    // third one, having no image left, is ignored. The distance lines are understood in both
    // wordings.
    const wxString result =
        WriteProjectFile(project, kOptimizerScript, "") +
        Lines({"o f0 y99 r0 p0 v10", "m g2 i1", "*", "o f0 y-1 r2 p3 v41 a0.1 b0.2 c0.3 d0 e0 g0 t0",
               "o f0 y5 r0 p0 v41 a0.1 b0.2 c0.3 d0 e0 g0 t0", "o f0 y77 r0 p0 v1", "# Control Point No 0:  0.25",
               U("# 控制点编号            1: 0.75")});
    ReadProjectFile(result, kStitcherScript, project, true, false, "");
    EXPECT_EQ(project.images[0]->yaw, -1);
    EXPECT_EQ(project.images[0]->roll, 2);
    EXPECT_EQ(project.images[1]->yaw, 5);
    EXPECT_EQ(project.lens.hfov, 41);
    EXPECT_EQ(project.lens.c, 0.3);
    EXPECT_EQ(project.outputSettings.gamma, 2);
    EXPECT_EQ(project.outputSettings.panoramaToolsInterpolator, 1);
    // The inactive point was not in the script, so the second distance is the third point's.
    EXPECT_EQ(project.controlPoints[0]->distance, 0.25);
    // The point had a distance of 0.5 before. As it took no part in the optimisation the old
    // figure is reset to -1 and not kept.
    EXPECT_EQ(project.controlPoints[1]->distance, -1);
    EXPECT_EQ(project.controlPoints[2]->distance, 0.75);
}

TEST(ScriptLinesReading, MorphResultsBecomeTheStitcherScriptsMorphData)
{
    TorxProject project(false);
    AddImages(project, 1);
    project.morphData = "stale";
    // Only the C lines after the star are results, so the one before it is skipped. The double
    // space inside a line survives, the trailing note is cut off, and the lines are joined with
    // CRLF. The earlier content is replaced, not extended.
    const wxString result = Lines({"# ptOptimizer", "C i0 x1 y2 X3 Y4", "*", "C i0  x1 y2 X3 Y4", "C i1 x5 y6 X7 Y8 # note"});
    ReadProjectFile(result, kMorphOptimizerScript, project, true, false, "");
    EXPECT_EQ(project.morphData, "C i0  x1 y2 X3 Y4\r\nC i1 x5 y6 X7 Y8\r\n");
    const wxString stitcher = WriteProjectFile(project, kStitcherScript, "");
    EXPECT_TRUE(stitcher.EndsWith(U("# 变体适合数据:\r\nC i0  x1 y2 X3 Y4\r\nC i1 x5 y6 X7 Y8\r\n")));
    // A project file does not keep it.
    EXPECT_FALSE(WriteProjectFile(project, kProjectFile, "").Contains("C i1"));
}

TEST(ScriptLinesReading, MorphResultsChangeNothingButTheMorphData)
{
    TorxProject project(false);
    TorxProject snapshot(false);
    for (TorxProject* p : {&project, &snapshot})
    {
        // Both projects are filled from the same number and must come out equal, or the comparison
        // at the end would report differences that the reader did not cause.
        GenerateProjectWithContent(*p, 5);
        // Values that differ from what a project file lacking their lines would give.
        p->hdrSettings.enabled = true;
        p->outputSettings.cropLeft = 0.25;
        p->defaults.projectFileNameCustom = "mine";
    }
    const wxString line = "C i0 c0  x1 y2 X3 Y4  D0 Dx0 Dy0";
    ReadProjectFile(Lines({U("# ptOptimizer (变体适用)脚本文件由 orVex 创建"), "*", line}), kMorphOptimizerScript, project,
                    true, false, "");
    EXPECT_EQ(project.morphData, line + "\r\n");
    // The snapshot receives the one change that is allowed, so every field still named by the
    // comparison was touched by mistake.
    snapshot.morphData = project.morphData;
    EXPECT_EQ(Join(DifferingFields(project, snapshot)), "");
}

TEST(ScriptLinesReading, OptimizerVariablesOfImagesAndProject)
{
    TorxProject project(false);
    AddImages(project, 2);
    project.images[1]->ownLens = true;
    project.images[1]->optimizeV = true;
    project.optimizeA = true;
    const wxString text = WriteProjectFile(project, kProjectFile, "");
    // Names without a number belong to the project lens. Image 1 has its own lens and is number 2
    // in the file, so it adds v2 a2 b2 c2, while the first image contributes angles only. All 13
    // names share one line: the limit of ten applies to the optimiser script.
    EXPECT_EQ(LinesStartingWith(text, "v ")[0], "v v a b y1 r1 p1 v2 a2 b2 c2 y2 r2 p2");
    wxString changed = text;
    // The new list has one valid project name, t, and one valid image name, y2. The v7 points past
    // the last image and a bare p names no image, so neither may switch anything on. Flags missing
    // from the list must end up off, although they were on in the project that was written.
    changed.Replace("v v a b y1 r1 p1 v2 a2 b2 c2 y2 r2 p2", "v t y2 v7 p");
    TorxProject read(false);
    ReadProjectFile(changed, kProjectFile, read, true, false, "");
    EXPECT_TRUE(read.optimizeT);
    EXPECT_FALSE(read.optimizeV || read.optimizeA || read.optimizeB);
    EXPECT_FALSE(read.images[0]->optimizeY || read.images[0]->optimizeP || read.images[0]->optimizeR);
    EXPECT_TRUE(read.images[1]->optimizeY);
    EXPECT_FALSE(read.images[1]->optimizeV || read.images[1]->optimizeP);
}
}
