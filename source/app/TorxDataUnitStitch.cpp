// The stitch command: the checks before a stitch, the stitch job on either route and the
// temporary-space estimate.
#include "TorxDataUnit.h"

#include "TbqPanoramaToolsBridge.h"
#include "TorxBlendPluginOptions.h"

void TorxDataUnit::ConfigurePanoToolsStitcher(TbqPanoramaToolsBridge& bridge)
{
    bridge.stitcherApp = m_Config->GetValue("WeftmakerApp").ToString();
    CopyBlendPluginOptions(*m_Config, bridge);
}
