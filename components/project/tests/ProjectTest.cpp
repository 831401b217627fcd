// Project records: defaults, curve tables, clearing and the output queries.
#include "RecordTestSupport.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

namespace
{
// These values are what a reader starts from: whatever a file leaves out keeps the number listed
// here unless the reader sets it. A changed default can therefore change how older texts are read.
TEST(ProjectDefaults, NewProjectFieldByField)
{
    const TorxProject p(false);
    EXPECT_TRUE(p.images.empty());
    EXPECT_TRUE(p.controlPoints.empty());
    EXPECT_TRUE(p.structureListeners.GetEntries().empty());
    EXPECT_TRUE(p.morphData.empty());
    EXPECT_TRUE(p.vignettingParams.empty());
    EXPECT_TRUE(p.imageIndexCache.empty());
    // Flags are listed as 0 and 1 beside the numbers, so one list can hold fields of different
    // types.
    ExpectFields({FIELD(p, structureSuspendCount, 0), FIELD(p, lens.hfov, 50), FIELD(p, shift.first, 0),
                  FIELD(p, shear.second, 0), FIELD(p, crop.enabled, 0), FIELD(p, crop.radius, 0.5),
                  FIELD(p, optimizeV, 1), FIELD(p, optimizeA, 0), FIELD(p, optimizeB, 1), FIELD(p, optimizeC, 0),
                  FIELD(p, optimizeD, 0), FIELD(p, optimizeE, 0), FIELD(p, optimizeG, 0), FIELD(p, optimizeT, 0),
                  FIELD(p, previewWidth, 800), FIELD(p, previewHeight, 800), FIELD(p, outputWidth, 2000),
                  FIELD(p, outputHeight, 2000), FIELD(p, fixAspect, 1), FIELD(p, simpleOptimizer, 1),
                  FIELD(p, colorReferenceImage, -1), FIELD(p, colorCorrection, 0), FIELD(p, colorCorrectionMode, 0),
                  FIELD(p, hasBeenOptimized, 1), FIELD(p, morphMode, 2), FIELD(p, linkPitch, 0),
                  FIELD(p, linkRoll, 0), FIELD(p, stitcher, 0), FIELD(p, blender, 0), FIELD(p, outputLayerMode, 0),
                  FIELD(p, simpleProject, 1), FIELD(p, autoControlPointsDone, 0), FIELD(p, templateApplied, 0),
                  FIELD(p, loadedFileVersion, -1), FIELD(p, colorCorrectLayers, 1), FIELD(p, optimizer, 0),
                  FIELD(p, useExif, 1), FIELD(p, resolution, 300), FIELD(p, wbExposure[0], 0),
                  FIELD(p, wbExposure[2], 0), FIELD(p, pmOptExposureMode, 0), FIELD(p, pmOptVignettingMode, 1),
                  FIELD(p, pmOptWbMode, 0), FIELD(p, pmOptFlareMode, 0), FIELD(p, pmOptCameraCurveMode, 0),
                  FIELD(p, exposureCorrection, 0), FIELD(p, ownListeners, 0), FIELD(p, honorExifOrientation, 1),
                  FIELD(p, sizeUpdateDepth, 0), FIELD(p, outputSettings.hfov, 100),
                  FIELD(p, hdrSettings.fileFormat, 4), FIELD(p, defaults.limitSize, 20)});
    // Compared exactly, without a tolerance, so even a change in the last digit of a coefficient
    // fails.
    EXPECT_EQ(p.cameraCurveParams, (std::vector<double>{3.441228, -0.551975, 0.294423, -0.095632, 0.072139}));
}

TEST(ProjectCurves, ResponseTablesAreBuiltAndTheVignettingTableIsEmpty)
{
    const TorxProject p(false);
    EXPECT_EQ(p.responseCurve->GetCount(), 1024);
    EXPECT_EQ(p.inverseResponseCurve->GetCount(), 1024);
    // The source holds the same parameters as the project, so the tables and the parameters belong
    // together from the start.
    EXPECT_EQ(p.responseCurveSource, p.cameraCurveParams);
    // Stops the test if there is no table, as the next line reads through the pointer. Without
    // vignetting parameters the table exists but has no entries.
    ASSERT_TRUE(p.vignettingTable);
    EXPECT_EQ(p.vignettingTable->GetCount(), 0);
    // Sharing would let a change made through one table appear in the other.
    EXPECT_FALSE(p.inverseResponseCurve.SharesWith(p.responseCurve));
    EXPECT_FALSE(p.responseCurve.SharesWith(p.vignettingTable));
    // A consumer keeps its table after the project is gone.
    TorxCurvePtr kept;
    {
        TorxProject temporary(false);
        // The copy has to hold a share of the table itself: the project ends with this block, and
        // the count is read after it.
        kept = temporary.responseCurve;
    }
    EXPECT_EQ(kept->GetCount(), 1024);
}

TEST(ProjectListeners, OnlyTheLiveProjectRegistersItsOwn)
{
    const TorxProject copy(false);
    EXPECT_TRUE(copy.structureListeners.GetEntries().empty());
    const TorxProject live(true);
    // The entry is accessed by index below, so a wrong count must end the test here.
    ASSERT_EQ(live.structureListeners.GetEntries().size(), 1u);
    EXPECT_EQ(live.structureListeners.GetEntries()[0].object, &live);
    EXPECT_TRUE(live.ownListeners);
}

// Counts structure events; ClearImagesAndControlPoints must send none.
struct EventCounter
{
    int events = 0;
    static void OnEvent(void* self, int, int, int) { ++static_cast<EventCounter*>(self)->events; }
};

// The project is live, so its own listener is registered beside the counter while the lists are
// emptied.
TEST(ProjectLists, ClearDeletesEverythingWithoutAnEvent)
{
    TorxProject p(true);
    EventCounter counter;
    p.AddStructureListener(&counter, &EventCounter::OnEvent);
    // Pushed straight into the lists, past the project's own methods for adding, so an event
    // counted later can come only from the clearing.
    for (int i = 0; i < 3; ++i)
        p.images.push_back(std::make_unique<TorxImage>(&p));
    p.controlPoints.push_back(std::make_unique<TorxControlPoint>());
    p.ClearImagesAndControlPoints();
    EXPECT_TRUE(p.images.empty());
    EXPECT_TRUE(p.controlPoints.empty());
    EXPECT_EQ(counter.events, 0);
    EXPECT_TRUE(p.hasBeenOptimized);
    // Depth 0 shows that the write taken for clearing has been given back.
    EXPECT_EQ(p.GetLockCounts().writeDepth, 0);
    // The counter is declared after the project and therefore destroyed before it; removing it
    // keeps the project from holding a pointer to a dead object.
    p.RemoveStructureListener(&counter, &EventCounter::OnEvent);
}

struct BitDepthCase
{
    int stitcher;
    int outputFileType;
    int expected;
};

TEST(ProjectOutput, BitDepthOfTheOwnRoute)
{
    // Rows are stitcher, file type and expected depth. Below, TIFF gets depth 1 and PSD depth 2,
    // so the result tells its source: type 1 takes the TIFF depth, types 2 and 3 the PSD depth.
    // Other types, 9 and -1 included, give 0, as does stitcher 2 whatever the type: {2, 2} gives 0
    // where {0, 2} gives 2.
    const BitDepthCase cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 3, 2}, {0, 4, 0}, {1, 1, 1},
                                  {1, 3, 2}, {2, 1, 0}, {2, 2, 0}, {0, 9, 0}, {0, -1, 0}};
    for (const BitDepthCase& c : cases)
    {
        TorxProject p(false);
        p.stitcher = c.stitcher;
        p.outputSettings.outputFileType = c.outputFileType;
        p.outputSettings.tiffParams.depth = 1;
        p.outputSettings.psdParams.depth = 2;
        EXPECT_EQ(p.GetOutputBitDepth(), c.expected) << c.stitcher << " " << c.outputFileType;
        // The query must give back its read access on each path, including those that return 0.
        EXPECT_EQ(p.GetLockCounts().activeReaders, 0);
    }
}

TEST(ProjectOutput, HdrBitDepth)
{
    // Pairs of format and expected depth. Format 0 gives the TIFF depth 1 set below; 1 and 2 give
    // 0, which is also the PSD depth; 3, 4 and the out-of-range 7 give 2.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 0}, {2, 0}, {3, 2}, {4, 2}, {7, 2}};
    for (const auto& [format, expected] : cases)
    {
        TorxProject p(false);
        p.hdrSettings.fileFormat = format;
        p.hdrSettings.tiffParams.depth = 1;
        p.hdrSettings.psdParams.depth = 0;
        EXPECT_EQ(p.GetHdrOutputBitDepth(), expected) << format;
    }
    // A new project has format 4, so it reports 2 without any setting.
    EXPECT_EQ(TorxProject(false).GetHdrOutputBitDepth(), 2);
}

struct TypeFromPanoramaToolsCase
{
    int panoramaToolsType;
    int type;
    int layerMode;
};

TEST(ProjectOutput, OwnTypeFromThePanoramaToolsType)
{
    // Rows are the panorama tools type, the expected own type and the expected layer mode. Types 1
    // to 3 become 2, types 8 to 10 become 1 and the rest 0; only type 3 gives layer mode 0. The
    // last row has the low bits of type 2 and still gives 0, so the whole number counts.
    const TypeFromPanoramaToolsCase cases[] = {{1, 2, 2}, {2, 2, 2},  {3, 2, 0},  {8, 1, 2}, {9, 1, 2},
                                               {10, 1, 2}, {7, 0, 2}, {0, 0, 2}, {11, 0, 2}, {0x10000002, 0, 2}};
    for (const TypeFromPanoramaToolsCase& c : cases)
    {
        TorxProject p(false);
        p.outputSettings.panoramaToolsFileType = c.panoramaToolsType;
        // The starting values 4 and 1 occur in none of the expected results, so both fields must
        // really be written in each case.
        p.outputSettings.outputFileType = 4;
        p.outputLayerMode = 1;
        KeySpy spy(p);
        p.SetOutputTypeFromPanoramaToolsType();
        EXPECT_EQ(p.outputSettings.outputFileType, c.type) << c.panoramaToolsType;
        EXPECT_EQ(p.outputLayerMode, c.layerMode) << c.panoramaToolsType;
        // One notice for each field, the file type before the layer mode; a listener may rely on
        // that order.
        EXPECT_EQ(spy.keys, (std::vector<const void*>{&p.outputSettings.outputFileType, &p.outputLayerMode}));
        // Depth 2 means that each notice is sent from a write nested in an outer one, so the two
        // changes belong together.
        EXPECT_EQ(spy.writeDepths, (std::vector<int>{2, 2}));
    }
}
}
