// The outside blend plug-in's options, which both stitch routes carry: the own route's
// stitcher settings and the Panorama Tools route's bridge.
#pragma once

#include "TbqConfig.h"
#include "TbqProgramInfo.h"

// The program an option names, or while it names none the one of that name that ships with
// Orvex (empty when none does): an installer may leave the option empty.
inline wxString ConfiguredOrShippedProgram(TbqConfig& config, const char* key, const char* shippedName)
{
    const wxString configured = config.GetValue(key).ToString();
    return configured.empty() ? GetShippedProgramPath(shippedName) : configured;
}

template <class Settings>
void CopyBlendPluginOptions(TbqConfig& config, Settings& settings)
{
    settings.seamweaveOptions = config.GetValue("SeamweaveOptions").ToString();
    settings.enblendOptions = config.GetValue("EnblendOptions").ToString();
    settings.seamweaveApp = ConfiguredOrShippedProgram(config, "SeamweaveApp", "seamweave");
    settings.enblendApp = config.GetValue("EnblendApp").ToString();
    settings.showConsole = config.GetValue("ShowBlendPluginConsoleWindow").AsBool();
}
