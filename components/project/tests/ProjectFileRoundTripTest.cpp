// Generated projects written as project files and read back: the same text and the same fields.
#include "ProjectFileTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const wxString kDestination = "/projects/pano.orp";

// The parameter is the start value handed to GenerateProject, so a failing case can be repeated
// from its number alone.
class GeneratedProjects : public testing::TestWithParam<unsigned>
{
};

TEST_P(GeneratedProjects, ReadBackFieldByFieldAndWrittenAgainByteForByte)
{
    TorxProject original(false);
    GenerateProject(original, GetParam());
    const wxString written = WriteProjectFile(original, kProjectFile, kDestination);

    TorxProject read(false);
    ReadProjectFile(written, kProjectFile, read, true, false, kDestination);
    // Join gives an empty text when nothing differs; otherwise the failure message lists the names
    // of the differing fields.
    EXPECT_EQ(Join(DifferingFields(original, read)), "");
    // A value that DifferingFields does not look at still shows up here if it changes the second
    // text.
    EXPECT_EQ(Utf8(WriteProjectFile(read, kProjectFile, kDestination)), Utf8(written));
}

// Range leaves out its end, so the start values are 1 to 200, one generated project each.
INSTANTIATE_TEST_SUITE_P(StartValues, GeneratedProjects, testing::Range(1u, 201u));

TEST(RoundTripTargets, AnEmptyLiveProjectEndsWithTheFilesValues)
{
    // A live project takes every control point and linked value the reader adds as an edit
    // that invalidates the alignment.
    for (bool optimized : {true, false})
    {
        TorxProject original(false);
        GenerateProjectWithContent(original, 1);
        // Set after generating, because GenerateProject draws this flag itself and would overwrite
        // it.
        original.hasBeenOptimized = optimized;
        // Links left out: a live project spreads linked values through reactions of its own.
        for (auto& image : original.images)
            image->linkToPrevious = false;
        // Written once for each value of the flag, so the plain and the live project read the very
        // same text.
        const wxString written = WriteProjectFile(original, kProjectFile, kDestination);
        for (bool live : {false, true})
        {
            TorxProject read(live);
            ReadProjectFile(written, kProjectFile, read, true, false, kDestination);
            EXPECT_EQ(Join(DifferingFields(original, read)), "") << "live " << live << " optimized " << optimized;
        }
    }
}
}

namespace
{
TEST(RoundTripExceptions, APackedFloatPsdComesBackUnpackedWithTheNewProjectsLayout)
{
    TorxProject original(false);
    // Depth 2 together with packing gets no line in the file, so the reader has nothing to restore
    // the other two values from.
    original.hdrSettings.psdParams = {1, 2, 1};
    const wxString written = WriteProjectFile(original, kProjectFile, kDestination);
    EXPECT_TRUE(LinesStartingWith(written, "#-hdrpsdparameters").empty());
    TorxProject read(false);
    // Fixed before reading, so the 0 expected below does not rest on what the constructor chooses.
    read.hdrSettings.psdParams.layout = 0;
    ReadProjectFile(written, kProjectFile, read, true, false, kDestination);
    EXPECT_EQ(read.hdrSettings.psdParams, (TorxPsdParams{0, 2, 0}));
}

TEST(RoundTripExceptions, AColourReferenceWithoutImagesComesBackAsZero)
{
    TorxProject original(false);
    original.colorCorrection = true;
    ASSERT_EQ(original.colorReferenceImage, -1);
    const wxString written = WriteProjectFile(original, kProjectFile, kDestination);
    // The p line still carries the -1 as it is; the change to 0 happens on reading.
    EXPECT_TRUE(LinesStartingWith(written, "p ")[0].EndsWith(" k-1"));
    TorxProject read(false);
    ReadProjectFile(written, kProjectFile, read, true, false, kDestination);
    EXPECT_TRUE(read.colorCorrection);
    EXPECT_EQ(read.colorReferenceImage, 0);
    // Without colour correction no reference is written, and it comes back as 0 too.
    original.colorCorrection = false;
    TorxProject plain(false);
    ReadProjectFile(WriteProjectFile(original, kProjectFile, kDestination), kProjectFile, plain, true, false,
                    kDestination);
    EXPECT_FALSE(plain.colorCorrection);
    EXPECT_EQ(plain.colorReferenceImage, 0);
}

TEST(RoundTripExceptions, AReferenceBeyondTheImagesIsTheLastImage)
{
    TorxProject project(false);
    // The p line stands before both o lines, so the number of images is known only after it. With
    // two images the highest index is 1, which is what the reference becomes.
    ReadProjectFile(Lines({"# orVex project file", "#-fileversion 31", "p w10 h10 f2 v360 b9", "#-imgfile 1 1 \"/a\"",
                           "#-metadata -1 -1 -1 x 3*8", "o y0", "#-imgfile 1 1 \"/b\"", "#-metadata -1 -1 -1 x 3*8",
                           "o y0", wxString::FromUTF8("# 优化器:")}),
                    kProjectFile, project, true, false, "");
    EXPECT_EQ(project.colorReferenceImage, 1);
    EXPECT_EQ(project.colorCorrectionMode, 1);
}
}
