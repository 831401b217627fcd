// Which outputs a stitch of a project writes, how many files they make and how large they are.
#include "TorxProject.h"
#include "TorxProjectCodes.h"

// Replaces the list with one entry for each output kind that the settings ask for and that makes
// at least one file, in ascending order of kind, under the project's read lock.
void TorxProject::BuildOutputList(std::vector<TorxOutputEntry>& outputs, int exposureLevels, int imageCount,
                                  bool skipHdrPanorama, bool skipBlendPlanes)
{
    TbqReadLocker read(this);
    outputs.clear();
    const TorxHdrSettings& h = hdrSettings;
    const bool trueHdr = h.enabled && h.method != kFusion;
    // Indexed by output kind, as counts is, so both must keep the enumeration's order. Without
    // HDR, layer mode 0 gives the blended panorama, 1 the layers, 2 both.
    const bool produced[] = {
        h.enabled && h.outputToneMapped,
        !h.enabled && outputLayerMode != 1,
        h.enabled && h.outputBlendPlanes && !skipBlendPlanes,
        h.enabled ? h.outputLayers : outputLayerMode != 0,
        trueHdr && h.outputHdrBlended && !skipHdrPanorama,
        trueHdr && h.outputHdrBlendPlanes,
        trueHdr && h.outputHdrLayers,
    };
    const int counts[] = {1, 1, exposureLevels, imageCount, 1, exposureLevels, imageCount};
    for (int kind = orxokToneMapped; kind <= orxokHdrLayers; ++kind)
        if (produced[kind] && counts[kind] > 0)
            outputs.push_back({kind, counts[kind]});
}
