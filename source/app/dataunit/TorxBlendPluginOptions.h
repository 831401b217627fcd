// The outside blend plug-in's options, which both stitch routes carry: the own route's
// stitcher settings and the Panorama Tools route's bridge.
#pragma once

#include "TbqConfig.h"

template <class Settings>
void CopyBlendPluginOptions(TbqConfig& config, Settings& settings)
{
    settings.seamweaveOptions = config.GetValue("SeamweaveOptions").ToString();
    settings.enblendOptions = config.GetValue("EnblendOptions").ToString();
    settings.seamweaveApp = config.GetValue("SeamweaveApp").ToString();
    settings.enblendApp = config.GetValue("EnblendApp").ToString();
    settings.showConsole = config.GetValue("ShowBlendPluginConsoleWindow").AsBool();
}
