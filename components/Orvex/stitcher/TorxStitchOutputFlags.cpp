// Which outputs a stitch makes, after the adjustments for HDR off and exposure fusion.
#include "TorxStitchOutputFlags.h"

#include "TorxProject.h"

TorxStitchOutputFlags GetStitchOutputFlags(const TorxProject& project)
{
    TorxStitchOutputFlags flags;
    const TorxHdrSettings& hdr = project.hdrSettings;
    flags.hdrMethod = hdr.method;
    if (!hdr.enabled)
    {
        // Mode 0 gives only the blend plane, mode 1 only the layers, and any other value both. The
        // HDR flags and toneMapped keep their false defaults.
        flags.ldrBlendPlanes = project.outputLayerMode != 1;
        flags.ldrLayers = project.outputLayerMode != 0;
        return flags;
    }
    // Fusion masks only the three HDR outputs; the LDR choices and toneMapped are passed on as
    // set.
    const bool fusion = hdr.method == 1;
    flags.ldrLayers = hdr.outputLayers;
    flags.ldrBlendPlanes = hdr.outputBlendPlanes;
    flags.hdrLayers = hdr.outputHdrLayers && !fusion;
    flags.hdrBlendPlanes = hdr.outputHdrBlendPlanes && !fusion;
    flags.hdrBlended = hdr.outputHdrBlended && !fusion;
    flags.toneMapped = hdr.outputToneMapped;
    return flags;
}
