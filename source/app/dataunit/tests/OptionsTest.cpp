// Reading the options: converting stores of older versions, the registered defaults, and
// a current store left as it is.
#include "DataUnitTestSupport.h"
#include "TorxUserFolders.h"

#include <sys/stat.h>

namespace
{
// One row of the conversion table. Both maps describe a whole store, so a key that conversion
// leaves alone has to be listed in after as well, and a key missing from after is expected to be
// absent from the file.
struct ConversionCase
{
    const char* name;
    TbqConfigValues before;
    TbqConfigValues after;
};

// The rows come in pairs around the versions where a step stops applying: 60085 still gets
// PTViewerAppQuickTime = false and 60086 does not, 80102 loses its answer to the batch stitcher
// warning and 80103 keeps it. Some stored versions have a digit too many. 600086 has to count as
// 60086; dividing by ten would give 60008, which falls below the limit and would wrongly add
// PTViewerAppQuickTime. Steps about a viewer or the last update check add no key when the store
// has none.
std::vector<ConversionCase> ConversionCases()
{
    const wxString viewer = "/usr/bin/viewer";
    return {
        {"new store: nothing to import, the warning re-enabled, the version written", {},
         {{"ConfigVersion", 80303}, {"WarnSendBatchStitcherCloseProject", true}}},
        {"current store stays as it is",
         {{"ConfigVersion", 80303}, {"WarnSendBatchStitcherCloseProject", false}, {"PTViewerApp", viewer},
          {"PreviousAutoCheckForUpdates", 1}},
         {{"ConfigVersion", 80303}, {"WarnSendBatchStitcherCloseProject", false}, {"PTViewerApp", viewer},
          {"PreviousAutoCheckForUpdates", 1}}},
        {"new store with a viewer: no QuickTime viewer", {{"PTViewerApp", viewer}},
         {{"ConfigVersion", 80303}, {"PTViewerApp", viewer}, {"PTViewerAppQuickTime", false},
          {"WarnSendBatchStitcherCloseProject", true}}},
        {"703500 counts as 70350", {{"ConfigVersion", 703500}, {"PTViewerApp", viewer}},
         {{"ConfigVersion", 80303}, {"PTViewerApp", viewer}, {"WarnSendBatchStitcherCloseProject", true}}},
        {"600086 is 60086: the viewer stays a QuickTime viewer", {{"ConfigVersion", 600086}, {"PTViewerApp", viewer}},
         {{"ConfigVersion", 80303}, {"PTViewerApp", viewer}, {"WarnSendBatchStitcherCloseProject", true}}},
        {"600085 is 60085: the viewer is no QuickTime viewer", {{"ConfigVersion", 600085}, {"PTViewerApp", viewer}},
         {{"ConfigVersion", 80303}, {"PTViewerApp", viewer}, {"PTViewerAppQuickTime", false},
          {"WarnSendBatchStitcherCloseProject", true}}},
        {"60085 without a viewer stores nothing for it", {{"ConfigVersion", 60085}},
         {{"ConfigVersion", 80303}, {"WarnSendBatchStitcherCloseProject", true}}},
        {"80102 re-enables the batch stitcher warning",
         {{"ConfigVersion", 80102}, {"WarnSendBatchStitcherCloseProject", false}},
         {{"ConfigVersion", 80303}, {"WarnSendBatchStitcherCloseProject", true}}},
        {"80103 keeps the answer", {{"ConfigVersion", 80103}, {"WarnSendBatchStitcherCloseProject", false}},
         {{"ConfigVersion", 80303}, {"WarnSendBatchStitcherCloseProject", false}}},
        {"80302 resets the last update check", {{"ConfigVersion", 80302}, {"PreviousAutoCheckForUpdates", 1}},
         {{"ConfigVersion", 80303}, {"PreviousAutoCheckForUpdates", 0}}},
        {"an empty TemplateDir of an unconverted store goes", {{"TemplateDir", ""}, {"BatchListDir", ""}},
         {{"BatchListDir", ""}, {"ConfigVersion", 80303}, {"WarnSendBatchStitcherCloseProject", true}}},
        {"an empty TemplateDir of a converted store stays", {{"ConfigVersion", 80051}, {"TemplateDir", ""}},
         {{"ConfigVersion", 80303}, {"TemplateDir", ""}, {"WarnSendBatchStitcherCloseProject", true}}},
    };
}

class ReadOptionsTest : public DataUnitFixture
{
};

TEST_F(ReadOptionsTest, ConvertsStoresOfOlderVersions)
{
    for (const ConversionCase& c : ConversionCases())
    {
        SCOPED_TRACE(c.name);
        // The unit is destroyed at once, so the comparison below reads what ended up in the store
        // and not values held by a live unit.
        MakeDataUnitOver(c.before).reset();
        // Describing the whole map makes an unexpected extra key fail the row just as a wrong
        // value does.
        EXPECT_EQ(Describe(ReadStore()), Describe(c.after));
    }
}

// An empty TemplateDir in a store without ConfigVersion is dropped by the conversion, and reading
// the key then falls back to the registered default. Were the empty text kept, it would hide that
// default.
TEST_F(ReadOptionsTest, RemovedTemplateFolderReadsAsTheDefault)
{
    WriteStore({{"TemplateDir", ""}});
    const auto unit = MakeDataUnit();
    EXPECT_EQ(unit->GetConfig().GetValue("TemplateDir").ToString(), GetDefaultTemplateFolder());
    EXPECT_EQ(unit->GetTemplateFolder(), wxString::FromUTF8(DataFolder() + "Templates/"));
}

// One registered default. The value is held as the text that ToString gives, so a Bool is written
// "1" or "0" and 1.85 stands as "1.85"; kind is checked separately because the text alone could
// not tell Bool 1 from Int 1.
struct RegisteredDefault
{
    const char* key;
    int kind;
    std::string value;
    bool inDataFolder = false; // the value is relative to the data folder
};

// Every default with its kind and value.
std::vector<RegisteredDefault> RegisteredDefaults()
{
    // Short names keep the table to one line per option.
    const int I = TbqVariant::Int, D = TbqVariant::Double, B = TbqVariant::Bool, S = TbqVariant::String;
    return {
        {"ShowHelpBar", B, "1"},
        {"ShowToolBar", B, "1"},
        {"ShowSplash", B, "1"},
        {"ShowBalloons", B, "1"},
        {"ToolTipMode", I, "2"},
        {"RoundOffValuesWhenNotFocused", B, "1"},
        {"AutoCheckForUpdates", B, "1"},
        {"CheckForBetaUpdates", B, "0"},
        {"OpenTemplateInitiallyGoesToLastUsedFolder", B, "0"},
        {"CloseBatchStitcherWhenDone", B, "0"},
        {"CPZoomerWidth", I, "31"},
        {"CPZoomerHeight", I, "31"},
        {"CPZoomerZoom", I, "3"},
        {"CPZoom", I, "0"},
        {"CPZoomAutoContrastAmount", I, "50"},
        {"CPZoomAutoContrastEnabled", B, "1"},
        {"ShowCPLabelsInZoomer", B, "1"},
        {"CPAutoJump", B, "1"},
        {"CPAutoAdd", B, "1"},
        {"CPScrollLink", B, "1"},
        {"CPMaxTabRows", I, "3"},
        {"CPAutoBlockSize1", I, "14"},
        {"CPAutoDeviation1", I, "30"},
        {"CPAutoThreshold1", I, "90"},
        {"PanoramaEditorVisible", B, "1"},
        {"PanoEditorWindowColor", I, "16710908"},
        {"PanoEditorPanoBackgroundColor", I, "0"},
        {"PanoEditorPanoBackgroundCheckered", B, "1"},
        {"PanoEditorMaxTabRows", I, "1"},
        {"CPGeneratorNumCPsPerImagePair", I, "15"},
        {"CPGeneratorNumCPsPerProject", I, "2500"},
        {"AssumeFisheyeMaxFocalLength", I, "15"},
        {"AssumeFisheyeMaxEquivFocalLength", I, "15"},
        {"AssumeFisheyeMaxMultiplier", D, "1.85"},
        {"AutoAddRelatedImages", B, "1"},
        {"AutoAddRelatedImagesUseExif", B, "1"},
        {"AutoAddRelatedImagesThreshold", I, "120"},
        {"NumThreads", I, "-1"},
        {"MaxRamPercentage", I, "50"},
        {"AutoMaxRamPercentage", B, "1"},
        {"MaxDiskConcurrency", I, "-1"},
        {"Load16BitAs8Bit", B, "1"},
        {"AutoReloadModifiedSourceImages", B, "1"},
        {"PTViewerAppQuickTime", B, "1"},
        {"CheckPano12Dll", B, "1"},
        {"CheckCompatiblePano12", B, "1"},
        {"Pano12WarpPreDownSample", B, "1"},
        {"PhiloSphereWidth", I, "2500"},
        {"PhiloSphereJPEGQuality", I, "95"},
        {"TemplateDir", S, "Templates/", true},
        {"BatchListDir", S, "Batch Lists/", true},
        {"WarnHVCPWrongSettings", B, "1"},
        {"WarnAlignImagesMissingCPS", B, "1"},
        {"CrashReportHost", S, ""},
        {"CrashReportPort", I, "80"},
        {"LicenseAcceptedVersion", I, "0"},
    };
}

TEST_F(ReadOptionsTest, NewStoreReadsEveryRegisteredDefault)
{
    const auto unit = MakeDataUnit();
    TbqConfig& config = unit->GetConfig();
    for (const RegisteredDefault& option : RegisteredDefaults())
    {
        SCOPED_TRACE(option.key);
        std::string expected = option.value;
        // The data folder belongs to the running test, so the table can hold just the relative
        // part, such as "Templates/", and the full path is put together here.
        if (option.inDataFolder)
            expected = DataFolder() + expected;
        const TbqVariant value = config.GetValue(option.key);
        EXPECT_EQ(value.GetKind(), option.kind);
        EXPECT_EQ(value.ToString().utf8_string(), expected);
        // With nothing stored, the value read and the registered default have to agree in full,
        // which shows that the value came from the default and not from the store.
        EXPECT_EQ(Describe(config.GetDefault(option.key)), Describe(value));
    }
}

// A default written to the file would look like a choice of the user and would outlive a later
// change of that default. The new store does receive ConfigVersion and
// WarnSendBatchStitcherCloseProject from the conversion, so neither of them may be added to the
// table of defaults without breaking this test.
TEST_F(ReadOptionsTest, DefaultsAreNeverWrittenToTheFile)
{
    MakeDataUnit().reset();
    const TbqConfigValues stored = ReadStore();
    for (const RegisteredDefault& option : RegisteredDefaults())
        EXPECT_EQ(stored.count(option.key), 0u) << option.key;
}

// A key that is neither stored nor registered reads as an empty String, which converts to false
// and 0. Code that reads such an option as a flag or number therefore gets "off" without a default
// being registered.
TEST_F(ReadOptionsTest, KeysWithoutDefaultReadAsNothing)
{
    const auto unit = MakeDataUnit();
    for (const char* key : {"UseOnlyOneProcessor", "AllowOver4GB", "ShowBlendPluginConsoleWindow", "TempDir",
                            "PreviousAutoCheckForUpdates", "SeamweaveApp"})
    {
        SCOPED_TRACE(key);
        const TbqVariant value = unit->GetConfig().GetValue(key);
        EXPECT_EQ(Describe(value), "String ");
        EXPECT_FALSE(value.AsBool());
        EXPECT_EQ(value.AsInt(), 0);
    }
}

// Equal bytes would not prove that the file was left alone, since the same text could have been
// written again. The inode shows a replacement by a new file, and the modification time down to
// nanoseconds shows a write in place.
TEST_F(ReadOptionsTest, CurrentStoreIsNotRewritten)
{
    // The store needs the current ConfigVersion; without it the conversion would have something to
    // write and the file would rightly change.
    WriteStore({{"ConfigVersion", 80303}, {"NumThreads", 3}, {"TempDir", wxString::FromUTF8(m_Folder.Native())}});
    const std::string before = ReadBytes(OptionsFile());
    struct stat statBefore = {};
    ASSERT_EQ(stat(OptionsFile().c_str(), &statBefore), 0);

    auto unit = MakeDataUnit();
    EXPECT_EQ(unit->GetConfig().GetValue("NumThreads").AsInt(), 3);
    // Both the explicit flush and the destruction of the unit get the chance to write, and with no
    // changed value neither may touch the file.
    unit->GetConfig().Flush();
    unit.reset();

    struct stat statAfter = {};
    ASSERT_EQ(stat(OptionsFile().c_str(), &statAfter), 0);
    EXPECT_EQ(ReadBytes(OptionsFile()), before);
    EXPECT_EQ(statAfter.st_ino, statBefore.st_ino);
    EXPECT_EQ(statAfter.st_mtim.tv_sec, statBefore.st_mtim.tv_sec);
    EXPECT_EQ(statAfter.st_mtim.tv_nsec, statBefore.st_mtim.tv_nsec);
}

// Opening an empty store makes the conversion write values for the user. The "system" folder must
// not appear as a side effect of that.
TEST_F(ReadOptionsTest, AllUsersStoreIsOnlyRead)
{
    MakeDataUnit().reset();
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Native("system")));
}

TEST_F(ReadOptionsTest, ImportOfThePreviousVersionFindsNothing)
{
    WriteStore({{"NumThreads", 2}});
    const auto unit = MakeDataUnit();
    TbqConfigValues stored;
    // The values are taken after the unit was made, so what the conversion added is already among
    // them and any difference further down comes from MigrateOldOptions alone.
    unit->GetConfig().GetAllValues(stored);
    unit->MigrateOldOptions();
    TbqConfigValues after;
    unit->GetConfig().GetAllValues(after);
    EXPECT_EQ(Describe(after), Describe(stored));
    // The flush brings the store up to date before it is read, so the second comparison covers the
    // file as well as the values in memory.
    unit->GetConfig().Flush();
    EXPECT_EQ(Describe(ReadStore()), Describe(stored));
}
}
