// The data unit's options: bringing a store of an older version up to date, and the one
// catalogue of registered defaults.
#include "TorxDataUnit.h"

#include "TbqConfig.h"
#include "TorxOptionDefaults.h"
#include "TorxUserFolders.h"

namespace
{
// Versions as the store counts them: the current one, and those whose conversions a store
// written before them still needs.
constexpr int kCurrentConfigVersion = kProgramVersionNumber;
constexpr int kFirstConfigFileVersion = 80051;
constexpr int kBatchStitcherWarningVersion = 80103;
constexpr int kQuickTimeViewerVersion = 60086;
// One old release stored this number for its version, meaning the one after it.
constexpr int kMistypedVersion = 703500;
constexpr int kMistypedVersionMeant = 70350;
// Old releases counted in six digits: 600086 is 60086 in today's numbering.
constexpr int kSixDigitVersions = 600000;

constexpr int ColourValue(int red, int green, int blue)
{
    return red | green << 8 | blue << 16;
}

void RegisterOptionDefaults(TbqConfig& config)
{
    for (const TorxOptionDefault& option : GetRegisteredOptionDefaults())
        config.SetDefault(option.key, option.value);
}
}

std::vector<TorxOptionDefault> GetRegisteredOptionDefaults()
{
    return {
        // Window and general behaviour.
        {"ShowHelpBar", true},
        {"ShowToolBar", true},
        {"ShowSplash", true},
        {"ShowBalloons", true},
        {"ToolTipMode", 2},
        {"RoundOffValuesWhenNotFocused", true},
        {"AutoCheckForUpdates", true},
        {"CheckForBetaUpdates", false},
        {"OpenTemplateInitiallyGoesToLastUsedFolder", false},
        {"CloseBatchStitcherWhenDone", false},
        // Control-point window and zoomer.
        {"CPZoomerWidth", 31},
        {"CPZoomerHeight", 31},
        {"CPZoomerZoom", 3},
        {"CPZoom", 0},
        {"CPZoomAutoContrastAmount", 50},
        {"CPZoomAutoContrastEnabled", true},
        {"ShowCPLabelsInZoomer", true},
        {"CPAutoJump", true},
        {"CPAutoAdd", true},
        {"CPScrollLink", true},
        {"CPMaxTabRows", 3},
        {"CPAutoBlockSize1", 14},
        {"CPAutoDeviation1", 30},
        {"CPAutoThreshold1", 90},
        // Panorama editor.
        {"PanoramaEditorVisible", true},
        {"PanoEditorWindowColor", ColourValue(252, 252, 254)},
        {"PanoEditorPanoBackgroundColor", ColourValue(0, 0, 0)},
        {"PanoEditorPanoBackgroundCheckered", true},
        {"PanoEditorMaxTabRows", 1},
        // Alignment, lenses and images.
        {"CPGeneratorNumCPsPerImagePair", 15},
        {"CPGeneratorNumCPsPerProject", 2500},
        {"AssumeFisheyeMaxFocalLength", 15},
        {"AssumeFisheyeMaxEquivFocalLength", 15},
        {"AssumeFisheyeMaxMultiplier", 1.85},
        {"AutoAddRelatedImages", true},
        {"AutoAddRelatedImagesUseExif", true},
        {"AutoAddRelatedImagesThreshold", 120},
        // Performance, outside programs and export.
        {"NumThreads", -1},
        {"MaxRamPercentage", 50},
        {"AutoMaxRamPercentage", true},
        {"MaxDiskConcurrency", -1},
        {"Load16BitAs8Bit", true},
        {"AutoReloadModifiedSourceImages", true},
        {"PTViewerAppQuickTime", true},
        {"CheckPano12Dll", true},
        {"CheckCompatiblePano12", true},
        {"Pano12WarpPreDownSample", true},
        {"PhiloSphereWidth", 2500},
        {"PhiloSphereJPEGQuality", 95},
        // Folders and warnings.
        {"TemplateDir", GetDefaultTemplateFolder()},
        {"BatchListDir", GetDefaultBatchListFolder()},
        {"WarnHVCPWrongSettings", true},
        {"WarnAlignImagesMissingCPS", true},
        // The crash-report server: nothing is sent while no host is set.
        {"CrashReportHost", wxString()},
        {"CrashReportPort", 80},
        // The licence version the user accepted; 0 until the first answer.
        {"LicenseAcceptedVersion", 0},
        // The update server: no check is made while no host is set.
        {"UpdateCheckHost", wxString()},
        {"UpdateCheckPort", 80},
    };
}

void TorxDataUnit::ReadOptions()
{
    TbqConfig& config = *m_Config;
    int version = config.GetValue("ConfigVersion").AsInt();
    if (version < kFirstConfigFileVersion)
    {
        MigrateOldOptions();
        // An empty folder left by the import would hide the default templates folder.
        if (config.HasValue("TemplateDir") && config.GetValue("TemplateDir").ToString().empty())
            config.RemoveValue("TemplateDir");
    }
    // Before the conversions below, which store values against the defaults: the store
    // keeps no value that equals what the key reads, and without its default true a
    // PTViewerAppQuickTime of false would read as unchanged and be lost.
    RegisterOptionDefaults(config);

    if (version == kMistypedVersion)
        version = kMistypedVersionMeant;
    else
    {
        if (version >= kSixDigitVersions)
            version = version % 100 + version / 1000 * 100;
        // A viewer set up before the QuickTime switch existed is no QuickTime viewer.
        if (version < kQuickTimeViewerVersion && !config.GetValue("PTViewerApp").ToString().empty())
            config.SetValue("PTViewerAppQuickTime", false);
    }
    if (version < kBatchStitcherWarningVersion)
        config.SetValue("WarnSendBatchStitcherCloseProject", true);
    if (version < kCurrentConfigVersion)
    {
        config.SetValue("ConfigVersion", kCurrentConfigVersion);
        config.SetValue("PreviousAutoCheckForUpdates", 0);
    }
}

void TorxDataUnit::MigrateOldOptions()
{
    // The previous version kept its options in the Windows registry. No such store exists
    // here, so there is never anything to import.
}
