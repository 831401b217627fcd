// The grouping settings in the configuration store and their copy with notification.
#include "FileTestSupport.h"
#include "TbqConfig.h"
#include "TbqLockableObservable.h"
#include "TorxBatchFinderSettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// These tests drive the grouping settings through a real configuration store and through a copy
// that tells listeners what changed. The constructor points XDG_CONFIG_HOME at a temporary folder
// before a test body opens its TbqConfig, so a store starts empty and the first load can show the
// defaults. Values then go into the store, raw or through a save, and come back through a load.
// The second test needs no store: it records the keys that Assign hands to the owner's listener.
class BatchFinderSettingsTest : public testing::Test
{
protected:
    BatchFinderSettingsTest() { m_Environment.Set("XDG_CONFIG_HOME", m_Folder.Native().c_str()); }

    TemporaryFolder m_Folder;
    ScopedEnvironment m_Environment;
};

TEST_F(BatchFinderSettingsTest, LoadsDefaultsRepairsOutOfRangeValuesAndRoundTrips)
{
    TbqConfig config("Orvex", false, true);
    TorxBatchFinderSettings loaded;
    // Put in before the load so that the size check below catches a load that clears the set as
    // well as one that adds to it.
    loaded.imageExtensions.insert("jpg");
    LoadBatchFinderSettings(loaded, config);
    const TorxBatchFinderSettings defaults;
    EXPECT_EQ(loaded.mode, 2);
    EXPECT_EQ(loaded.numImagesPerProject, 4);
    EXPECT_EQ(loaded.secondsBetweenShots, 20);
    EXPECT_EQ(loaded.minFocalLength, -1.0);
    EXPECT_EQ(loaded.imageExtensions.size(), 1u) << "the extensions are not stored";
    EXPECT_FALSE(config.HasValue("BatchFinder/Mode")) << "defaults are registered, not stored";

    struct Case
    {
        int mode;
        int perProject;
        int expectedMode;
        int expectedPerProject;
    };
    // A bad mode becomes 2 rather than the nearest valid one: -1 gives 2, not 0. A count below one
    // is raised to 1, while 0 and 9 are both in range and stay.
    for (const Case c : {Case{7, 0, 2, 1}, Case{-1, -3, 2, 1}, Case{0, 9, 0, 9}})
    {
        config.SetValue("BatchFinder/Mode", c.mode);
        config.SetValue("BatchFinder/NumImagesPerProject", c.perProject);
        LoadBatchFinderSettings(loaded, config);
        EXPECT_EQ(loaded.mode, c.expectedMode);
        EXPECT_EQ(loaded.numImagesPerProject, c.expectedPerProject);
    }

    // The numbers differ from the defaults checked above (1 against 2, 7 against 20, 10.5 against
    // -1), so a field left out of the save or the load would show.
    TorxBatchFinderSettings saved;
    saved.mode = 1;
    saved.sourceFolder = U("/照片/2026");
    saved.secondsBetweenShots = 7;
    saved.minFocalLength = 10.5;
    saved.maxFocalLength = 200;
    saved.sameFocalLength = false;
    saved.sameExposureTime = false;
    saved.sameAperture = false;
    saved.sameIso = false;
    SaveBatchFinderSettings(saved, config);
    TorxBatchFinderSettings back;
    LoadBatchFinderSettings(back, config);
    EXPECT_EQ(back.mode, 1);
    EXPECT_EQ(back.sourceFolder, saved.sourceFolder);
    EXPECT_EQ(back.secondsBetweenShots, 7);
    EXPECT_EQ(back.minFocalLength, 10.5);
    EXPECT_EQ(back.maxFocalLength, 200);
    EXPECT_FALSE(back.sameFocalLength || back.sameExposureTime || back.sameAperture || back.sameIso);
}

// The owner's listeners hear each changed field once, the extension set included.
TEST_F(BatchFinderSettingsTest, AssignNotifiesTheChangedFieldsThroughTheOwner)
{
    TbqLockableObservable owner;
    TorxBatchFinderSettings settings;
    std::vector<const void*> heard;
    owner.AddListener(nullptr, [](void* data, const void* key) { static_cast<std::vector<const void*>*>(data)->push_back(key); },
                      &heard);
    TorxBatchFinderSettings source;
    source.secondsBetweenShots = 3;
    source.imageExtensions = {"jpg", "png"};
    settings.Assign(source, &owner);
    // The keys are addresses of fields in the target, not in the source. Fields that already
    // match, such as the mode, send nothing, and the vector comparison fixes the order too.
    EXPECT_EQ(heard, (std::vector<const void*>{&settings.secondsBetweenShots, &settings.imageExtensions}));
    EXPECT_EQ(settings.imageExtensions, source.imageExtensions);
    heard.clear();
    // The target now equals the source, so a second copy must stay silent.
    settings.Assign(source, &owner);
    EXPECT_TRUE(heard.empty());
}
}
