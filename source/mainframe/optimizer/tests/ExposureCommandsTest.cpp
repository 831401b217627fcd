// What the Exposure/HDR page's dialogs start from: the missing-data facts of the images, and
// the tone-mapping mirror values stored without telling anyone.
#include "TorxExposureCommands.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
void CountChange(void* count, const void*)
{
    ++*static_cast<int*>(count);
}

TEST(ExposureCommandsTest, FactsNameAnyImageWithoutTimeOrWithAutomaticWhiteBalance)
{
    struct Image
    {
        double exposureTime;
        int whiteBalance;
    };
    struct Case
    {
        const char* name;
        std::vector<Image> images;
        bool timeMissing;
        bool automatic;
    };
    // Only a white balance of 0 is automatic; -1 is unknown and does not count. For the time,
    // zero, negative and NaN are all missing. In "an unknown time" the first image sets the fact
    // and the valid 0.02 of the second must not clear it.
    const Case cases[] = {
        {"no images", {}, false, false},
        {"all known and manual", {{0.01, 1}, {0.02, 1}}, false, false},
        {"a zero time", {{0.01, 1}, {0.0, 1}}, true, false},
        {"an unknown time", {{-1.0, 1}, {0.02, -1}}, true, false},
        {"a time that is no number", {{std::nan(""), 1}}, true, false},
        {"one automatic among unknown", {{0.01, -1}, {0.01, 0}}, false, true},
        {"both at once", {{0.0, 0}}, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TorxProject project(false);
        for (const Image& values : c.images)
        {
            TorxImage& image = *project.AppendImage();
            image.metadata.exposureTime = values.exposureTime;
            image.metadata.whiteBalance = values.whiteBalance;
        }
        const TorxExposureDataFacts facts = ReadExposureDataFacts(project);
        EXPECT_EQ(facts.exposureTimeMissing, c.timeMissing);
        EXPECT_EQ(facts.automaticWhiteBalance, c.automatic);
    }
}

TEST(ExposureCommandsTest, ToneMappingMirrorsAFullCircleAndTheProjectionSilently)
{
    struct Case
    {
        double hfov;
        int projection;
        bool fullCircle;
    };
    // The first two rows sit on either side of the limit: 359.9 itself is not a full circle,
    // 359.9000001 is.
    const Case cases[] = {{359.9, 1, false}, {359.9000001, 4, true}, {360.0, 2, true}, {90.0, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hfov);
        TorxProject project(false);
        // A reference into the project, so the checks below see what PrepareToneMapping wrote.
        TorxToneMapSettings& settings = project.hdrSettings.toneMapSettings;
        // Starts as the opposite of the expected value, so a flag that was never written fails the
        // test.
        settings.fullCircle = !c.fullCircle;
        project.outputSettings.hfov = c.hfov;
        project.outputSettings.projection = c.projection;
        int changes = 0;
        project.AddListener(nullptr, &CountChange, &changes);
        PrepareToneMapping(project);
        EXPECT_EQ(settings.fullCircle, c.fullCircle);
        EXPECT_EQ(settings.projection, c.projection);
        EXPECT_EQ(changes, 0);
        // Zero nesting shows that the write scope was closed again on return.
        EXPECT_EQ(project.GetWriteNesting(), 0);
    }
}
} // namespace
