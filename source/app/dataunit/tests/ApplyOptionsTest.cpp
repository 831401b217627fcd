// Options handed to the components: the bitmap collection, the memory budget, the
// processors, and the stitcher's settings.
#include "DataUnitTestSupport.h"
#include "TbqStitcherSettings.h"
#include "TbqViewerApps.h"
#include "TorxSystemInformation.h"

namespace
{
// The expected values are whole percentages rounded to nearest: 8.75 gives 9 and 68.75 gives 69.
// The row without physical memory checks that 0 comes back instead of a division by zero.
TEST(DefaultMaxRamPercentageTest, LeavesTheSystemItsShareWithinTheAddressSpace)
{
    struct Case
    {
        std::uint64_t physical;
        std::uint64_t addressSpace;
        int percentage;
    };
    // 128 TiB: 70 % of it exceeds every physical size below, so the address space limits nothing
    // in the rows that use it.
    const std::uint64_t large = std::uint64_t(1) << 47;
    const Case cases[] = {
        {4 * kGiB, 2 * kGiB, 35},  // max(1.4, 1.5) GiB, capped at 1.4 GiB
        {16 * kGiB, 2 * kGiB, 9},  // 1.4 GiB of 16 GiB is 8.75 %
        {2 * kGiB, large, 35},     // 35 % is more than what 2.5 GiB less would leave
        {8 * kGiB, large, 69},     // 5.5 GiB of 8 GiB is 68.75 %
        {64 * kGiB, large, 96},    // 61.5 GiB of 64 GiB is 96.1 %
        {0, large, 0},             // nothing known
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDefaultMaxRamPercentage(c.physical, c.addressSpace), c.percentage)
            << c.physical << " bytes, address space " << c.addressSpace;
}

class ApplyOptionsTest : public DataUnitFixture
{
};

TEST_F(ApplyOptionsTest, MemoryBudgetFollowsTheOptions)
{
    struct Case
    {
        const char* name;
        // What the store holds before the unit is made. A key left out takes its registered
        // default, as in the last row, where MaxRamPercentage is absent and 50 % results.
        TbqConfigValues options;
        std::uint64_t physical;
        std::uint64_t addressSpace;
        double fraction;
    };
    // The automatic rows expect the rounded percentage divided by 100, so 16 GiB with 2 GiB of
    // address space gives 0.09 and not 0.0875. An automatic 0 % is raised to 1 % just like a fixed
    // one.
    const Case cases[] = {
        {"automatic, 4 GiB and 2 GiB", {}, 4 * kGiB, 2 * kGiB, 0.35},
        {"automatic, 16 GiB and 2 GiB", {}, 16 * kGiB, 2 * kGiB, 0.09},
        {"automatic, nothing known", {}, 0, 2 * kGiB, 0.01},
        {"fixed 80 %", {{"AutoMaxRamPercentage", false}, {"MaxRamPercentage", 80}}, 4 * kGiB, 2 * kGiB, 0.8},
        {"fixed 0 % gives 1 %", {{"AutoMaxRamPercentage", false}, {"MaxRamPercentage", 0}}, 4 * kGiB, 2 * kGiB, 0.01},
        {"fixed 500 % gives 100 %", {{"AutoMaxRamPercentage", false}, {"MaxRamPercentage", 500}}, 4 * kGiB, 2 * kGiB,
         1.0},
        {"fixed default 50 %", {{"AutoMaxRamPercentage", false}}, 4 * kGiB, 2 * kGiB, 0.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row starts from the same fraction, not from the one the row before left behind.
        m_Manager->SetMemoryFraction(0.5);
        // Making the unit must itself set the fraction, as no call to apply the options follows.
        // The variable keeps the unit alive until the fraction is read.
        const auto unit = MakeDataUnitOver(c.options, c.physical, c.addressSpace);
        EXPECT_NEAR(MemoryFraction(), c.fraction, 1e-9);
    }
}

// The single recorded mask shows that construction sets the affinity once, with all 64 bits on.
TEST_F(ApplyOptionsTest, NewStoreConfiguresTheCollectionAndEveryProcessor)
{
    const auto unit = MakeDataUnit();
    const TorxProjectBitmapCollection& bitmaps = unit->GetBitmaps();
    EXPECT_TRUE(bitmaps.GetLoad16BitAs8Bit());
    EXPECT_TRUE(bitmaps.GetCheckFileTimestamps());
    EXPECT_EQ(bitmaps.GetNumThreads(), -1);
    EXPECT_EQ(m_AffinityMasks, std::vector<std::uint64_t>{~std::uint64_t(0)});
}

// Uses one unit throughout, so it checks that applying again replaces what construction set, in
// both directions for the affinity.
TEST_F(ApplyOptionsTest, ChangedOptionsReachTheComponentsWhenAppliedAgain)
{
    const auto unit = MakeDataUnit();
    TbqConfig& config = unit->GetConfig();
    config.SetValue("Load16BitAs8Bit", false);
    config.SetValue("AutoReloadModifiedSourceImages", false);
    // 0 differs from the -1 of a new store, so the later check can tell the new value from the old
    // one.
    config.SetValue("NumThreads", 0);
    config.SetValue("UseOnlyOneProcessor", true);
    unit->ApplyPerformanceOptions();
    const TorxProjectBitmapCollection& bitmaps = unit->GetBitmaps();
    EXPECT_FALSE(bitmaps.GetLoad16BitAs8Bit());
    EXPECT_FALSE(bitmaps.GetCheckFileTimestamps());
    EXPECT_EQ(bitmaps.GetNumThreads(), 0);

    // The restriction must be undone as well as made: switching the option off has to hand over
    // the full mask again.
    config.SetValue("UseOnlyOneProcessor", false);
    unit->ApplyPerformanceOptions();
    // One mask for each application: construction, the restricted one, the full one. 1 has only
    // bit 0 set, the first processor. The SetValue calls add no entry of their own.
    EXPECT_EQ(m_AffinityMasks, (std::vector<std::uint64_t>{~std::uint64_t(0), 1, ~std::uint64_t(0)}));
}

TEST_F(ApplyOptionsTest, StitcherSettingsTakeTheOptionsAndKeepTheirOwnFields)
{
    struct Case
    {
        const char* name;
        TbqConfigValues options;
        TbqStitcherSettings expected;
    };
    // The plug-in options, their programs and the console flag are not named here, so a new store
    // must give what a default TbqStitcherSettings holds.
    TbqStitcherSettings fromNewStore;
    fromNewStore.panoramaToolsWarp.preDownsample = true;
    fromNewStore.quickTimeViewer = true;
    fromNewStore.threadCount = -1;
    TbqStitcherSettings fromOptions;
    fromOptions.panoramaToolsWarp.preDownsample = false;
    fromOptions.seamweaveOptions = "-m 2";
    fromOptions.enblendOptions = "-l 3";
    fromOptions.seamweaveApp = "/opt/seamweave";
    // A path outside ASCII, to check that it goes through the store and into the settings
    // unchanged.
    fromOptions.enblendApp = wxString::FromUTF8("/opt/混合/enblend");
    fromOptions.quickTimeViewer = false;
    fromOptions.threadCount = 4;
    fromOptions.showConsole = true;
    const Case cases[] = {
        {"new store", {}, fromNewStore},
        {"every option set",
         {{"Pano12WarpPreDownSample", false},
          {"SeamweaveOptions", "-m 2"},
          {"EnblendOptions", "-l 3"},
          {"SeamweaveApp", "/opt/seamweave"},
          {"EnblendApp", wxString::FromUTF8("/opt/混合/enblend")},
          {"PTViewerAppQuickTime", false},
          {"NumThreads", 4},
          {"ShowBlendPluginConsoleWindow", true}},
         fromOptions},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto unit = MakeDataUnitOver(c.options);
        // What the caller set beforehand, the opposite of what the options give.
        TbqStitcherSettings settings;
        // With the opposite value set first, a field that ConfigureStitcher fails to write cannot
        // pass by chance.
        settings.panoramaToolsWarp.preDownsample = !c.expected.panoramaToolsWarp.preDownsample;
        // Compared exactly further down, which is sound for a double here because the value is
        // only kept and never calculated with.
        settings.panoramaToolsWarp.gamma = 2.2;
        settings.panoramaToolsWarp.interpolator = 3;
        // No option in the rows governs this field, yet ConfigureStitcher must clear it in both of
        // them.
        settings.fullSizeLayers = true;
        // Must be replaced even when the option is empty, as it is for a new store.
        settings.seamweaveApp = "left over";
        settings.quickTimeViewer = !c.expected.quickTimeViewer;
        settings.threadCount = 99;
        settings.showConsole = !c.expected.showConsole;
        // The two flags get different values, so setting both alike or swapping them would show.
        settings.secondNewBitmapFlag = true;
        settings.firstNewBitmapFlag = false;
        unit->ConfigureStitcher(settings);

        EXPECT_EQ(settings.panoramaToolsWarp.preDownsample, c.expected.panoramaToolsWarp.preDownsample);
        EXPECT_FALSE(settings.fullSizeLayers);
        EXPECT_EQ(settings.seamweaveOptions, c.expected.seamweaveOptions);
        EXPECT_EQ(settings.enblendOptions, c.expected.enblendOptions);
        EXPECT_EQ(settings.seamweaveApp, c.expected.seamweaveApp);
        EXPECT_EQ(settings.enblendApp, c.expected.enblendApp);
        EXPECT_EQ(settings.quickTimeViewer, c.expected.quickTimeViewer);
        EXPECT_EQ(settings.threadCount, c.expected.threadCount);
        EXPECT_EQ(settings.showConsole, c.expected.showConsole);
        // Fields the options do not own.
        EXPECT_EQ(settings.panoramaToolsWarp.gamma, 2.2);
        EXPECT_EQ(settings.panoramaToolsWarp.interpolator, 3);
        EXPECT_TRUE(settings.secondNewBitmapFlag);
        EXPECT_FALSE(settings.firstNewBitmapFlag);
    }
}

TEST_F(ApplyOptionsTest, ViewerProgramsByKind)
{
    struct Case
    {
        const char* name;
        TbqConfigValues options;
        // What GetApp returns for kinds 0, 1 and 2, which come from RectViewerApp, CylViewerApp
        // and PTViewerApp in that order. The second row uses three different paths, so a mix-up of
        // kinds would show.
        const char* kind0;
        const char* kind1;
        const char* kind2;
        bool quickTime;
    };
    const Case cases[] = {
        {"new store", {}, "", "", "", true},
        {"every program set, no QuickTime",
         {{"RectViewerApp", "/opt/rect"},
          {"CylViewerApp", "/opt/cyl"},
          {"PTViewerApp", "/opt/pano"},
          {"PTViewerAppQuickTime", false}},
         "/opt/rect", "/opt/cyl", "/opt/pano", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto unit = MakeDataUnitOver(c.options);
        TbqViewerApps viewers;
        // For a new store this must become empty: GetViewerApps has to overwrite the caller's
        // values, not just fill in programs that are set.
        viewers.rectilinearViewer = "left over";
        viewers.quickTime = !c.quickTime;
        unit->GetViewerApps(viewers);
        EXPECT_EQ(viewers.GetApp(0), c.kind0);
        EXPECT_EQ(viewers.GetApp(1), c.kind1);
        EXPECT_EQ(viewers.GetApp(2), c.kind2);
        EXPECT_EQ(viewers.quickTime, c.quickTime);
    }
}
}
