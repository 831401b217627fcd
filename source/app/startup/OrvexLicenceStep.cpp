// The licence step of start-up.
#include "OrvexLicenceStep.h"

#include "TbqConfig.h"

bool LicenceMustBeAsked(OrvexMode mode, bool windowed, TbqConfig& config)
{
    const bool modeAsks =
        mode == OrvexMode::Normal || mode == OrvexMode::HelpViewer || mode == OrvexMode::BatchStitcher;
    return modeAsks && windowed && config.GetValue(kLicenceAcceptedOption).AsInt() < kLicenceVersion;
}

bool PassLicenceStep(OrvexMode mode, bool windowed, TbqConfig& config, bool (*ask)())
{
    if (!LicenceMustBeAsked(mode, windowed, config))
        return true;
    if (!ask())
        return false;
    config.SetValue(kLicenceAcceptedOption, kLicenceVersion);
    // The answer must survive a crash of the start that follows.
    config.Flush();
    return true;
}
