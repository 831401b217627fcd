// Exposure values of a project's images and their write-back with its structure events.
#include "ProjectTestSupport.h"
#include "TorxExposureInfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Turns exposure time, ISO and aperture into relative exposure values and checks them, the flags
// beside them and the events sent when they are stored. SetExposures fills the metadata of a fresh
// project, CalculateExposureInfo reads it into a TorxExposureInfo, and UpdateExposureValues or
// WriteExposureValues bring such values into the images' statistics fields. The write-back test
// attaches its recorder only after the metadata is set, so that the setup adds no events.
struct Exposure
{
    // The cases use -1 for a value the image lacks; an ISO of 0 counts as lacking too.
    double time, iso, aperture;
    TvkPixelDataType type = vkpf8BitInt;
};

// Expects a project without images: it writes from index 0 on, so images already there would be
// overwritten instead of the added ones.
void SetExposures(TorxProject& project, const std::vector<Exposure>& exposures)
{
    AddImages(project, static_cast<int>(exposures.size()));
    for (size_t i = 0; i < exposures.size(); ++i)
    {
        TorxImageMetadata& m = project.images[i]->metadata;
        m.exposureTime = exposures[i].time;
        m.iso = exposures[i].iso;
        m.aperture = exposures[i].aperture;
        m.pixelFormat = TvkPixelFormat(3, exposures[i].type);
    }
}

TEST(ExposureInfo, ValuesAreRelativeToTheMiddleOfTheExtremes)
{
    TorxProject project(false);
    SetExposures(project, {{0.01, 100, 8}, {0.0025, 100, 8}});
    TorxExposureInfo info;
    CalculateExposureInfo(project, info);
    EXPECT_EQ(info.imageValues.size(), 2u);
    // A quarter of the exposure time is two stops less light, so the values lie 2 apart; with the
    // middle of the extremes at 0 they become -1 and 1. Less light gives the higher value.
    EXPECT_DOUBLE_EQ(info.imageValues[0], -1.0);
    EXPECT_DOUBLE_EQ(info.imageValues[1], 1.0);
    EXPECT_DOUBLE_EQ(info.minimum, -1.0);
    EXPECT_DOUBLE_EQ(info.maximum, 1.0);
    EXPECT_EQ(info.distinctCount, 2);
    EXPECT_EQ(info.distinctValues.size(), 2u);
    EXPECT_TRUE(info.allHaveExposureTime && info.allHaveIso && info.allHaveAperture);
    EXPECT_TRUE(info.hasIntegerImages);
    EXPECT_FALSE(info.hasFloatImages);
}

TEST(ExposureInfo, AFactorSomeImageLacksIsLeftOutForAll)
{
    struct Case
    {
        const char* name;
        std::vector<Exposure> exposures;
        bool time, iso, aperture;
        // Counts only the factors both images have: aperture 4 to 8 gives +2, a doubled time -1,
        // and ISO 100 to 400 gives -2.
        double difference;  // value of image 1 minus value of image 0
    };
    const Case cases[] = {
        {"no ISO on one", {{0.01, 100, 4}, {0.01, -1, 8}}, true, false, true, 2.0},
        {"ISO 0 on one", {{0.01, 100, 4}, {0.02, 0, 4}}, true, false, true, -1.0},
        {"no time on one", {{0.01, 100, 4}, {-1, 400, 4}}, false, true, true, -2.0},
        {"no aperture on one", {{0.01, 100, 4}, {0.01, 100, -1}}, true, true, false, 0.0},
        {"nothing known", {{-1, -1, -1}, {-1, -1, -1}}, false, false, false, 0.0},
    };
    for (const Case& c : cases)
    {
        TorxProject project(false);
        SetExposures(project, c.exposures);
        TorxExposureInfo info;
        CalculateExposureInfo(project, info);
        EXPECT_EQ(info.allHaveExposureTime, c.time) << c.name;
        EXPECT_EQ(info.allHaveIso, c.iso) << c.name;
        EXPECT_EQ(info.allHaveAperture, c.aperture) << c.name;
        ASSERT_EQ(info.imageValues.size(), 2u) << c.name;
        EXPECT_DOUBLE_EQ(info.imageValues[1] - info.imageValues[0], c.difference) << c.name;
        EXPECT_EQ(info.distinctCount, c.difference == 0 ? 1 : 2) << c.name;
    }
}

TEST(ExposureInfo, PixelTypesAndEmptyProjects)
{
    TorxProject empty(false);
    TorxExposureInfo info;
    // A marker value: a project without images must leave the caller's info untouched.
    info.distinctCount = 5;
    CalculateExposureInfo(empty, info);
    EXPECT_EQ(info.distinctCount, 5);

    TorxProject project(false);
    SetExposures(project, {{1, 100, 4, vkpf32BitFloat}, {1, 100, 4, vkpf16BitInt}});
    CalculateExposureInfo(project, info);
    EXPECT_TRUE(info.hasFloatImages);
    EXPECT_TRUE(info.hasIntegerImages);
    EXPECT_EQ(info.distinctCount, 1);
    EXPECT_EQ(info.imageValues, (std::vector<double>{0.0, 0.0}));
}

TEST(ExposureInfo, WriteBackSendsOneEventPerChangedField)
{
    TorxProject project(false);
    SetExposures(project, {{0.01, 100, 8}, {0.0025, 100, 8}, {0.005, 100, 8}});
    const TorxImage& first = *project.images[0];
    const int valueField = first.GetFieldId(&first.statisticsValue);
    const int knownField = first.GetFieldId(&first.statisticsValueSet);
    EventRecorder recorder(project, true);

    UpdateExposureValues(project);
    // All three images change, yet each field is reported once, the value before its flag.
    EXPECT_EQ(recorder.events, (StructureEvents{{4, -1, valueField}, {4, -1, knownField}}));
    EXPECT_DOUBLE_EQ(project.images[2]->statisticsValue, 0.0);
    EXPECT_DOUBLE_EQ(project.images[1]->statisticsValue, 1.0);
    EXPECT_TRUE(project.images[2]->statisticsValueSet);

    recorder.events.clear();
    UpdateExposureValues(project);
    EXPECT_TRUE(recorder.events.empty());

    // Fewer values than images: only the first images are written.
    project.images[0]->statisticsValueSet = false;
    TorxExposureInfo one;
    one.imageValues = {-1.0};
    WriteExposureValues(project, one);
    // Image 0 already holds -1, so only its cleared flag changes and is reported.
    EXPECT_EQ(recorder.events, (StructureEvents{{4, -1, knownField}}));
    EXPECT_DOUBLE_EQ(project.images[1]->statisticsValue, 1.0);
}
}
