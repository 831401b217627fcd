// The data unit hands options to the components that do not read the store themselves.
#include "TorxDataUnit.h"

#include "TbqConfig.h"
#include "TorxBlendPluginOptions.h"
#include "TbqStitcherSettings.h"
#include "TbqViewerApps.h"
#include "TorxSystemInformation.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <algorithm>

namespace
{
constexpr std::uint64_t kFirstProcessorOnly = 1;
constexpr std::uint64_t kEveryProcessor = ~std::uint64_t(0);
}

void TorxDataUnit::ApplyPerformanceOptions()
{
    TbqConfig& config = *m_Config;
    m_Bitmaps.SetLoad16BitAs8Bit(config.GetValue("Load16BitAs8Bit").AsBool());

    int percentage = config.GetValue("AutoMaxRamPercentage").AsBool()
                         ? GetDefaultMaxRamPercentage(m_Services.totalPhysicalMemory(), m_Services.totalVirtualMemory())
                         : config.GetValue("MaxRamPercentage").AsInt();
    // A stored 0 would leave no memory at all for bitmaps, and more than 100 would promise
    // memory the machine does not have.
    percentage = std::clamp(percentage, 1, 100);
    m_Services.memoryManager->SetMemoryFraction(percentage / 100.0);

    // A batch unit's project loads no images, so no file of it changes.
    m_Bitmaps.SetCheckFileTimestamps(!m_BatchMode && config.GetValue("AutoReloadModifiedSourceImages").AsBool());
    m_Bitmaps.SetNumThreads(config.GetValue("NumThreads").AsInt());
    m_Services.restrictProcessAffinity(config.GetValue("UseOnlyOneProcessor").AsBool() ? kFirstProcessorOnly
                                                                                        : kEveryProcessor);
}

void TorxDataUnit::ConfigureStitcher(TbqStitcherSettings& settings)
{
    TbqConfig& config = *m_Config;
    settings.panoramaToolsWarp.preDownsample = config.GetValue("Pano12WarpPreDownSample").AsBool();
    settings.fullSizeLayers = false;
    CopyBlendPluginOptions(config, settings);
    settings.quickTimeViewer = config.GetValue("PTViewerAppQuickTime").AsBool();
    settings.threadCount = config.GetValue("NumThreads").AsInt();
}

void TorxDataUnit::GetViewerApps(TbqViewerApps& viewers)
{
    TbqConfig& config = *m_Config;
    viewers.rectilinearViewer = config.GetValue("RectViewerApp").ToString();
    viewers.cylindricalViewer = config.GetValue("CylViewerApp").ToString();
    viewers.panoramaViewer = config.GetValue("PTViewerApp").ToString();
    viewers.quickTime = config.GetValue("PTViewerAppQuickTime").AsBool();
}
