// Which outputs a stitch makes, after the adjustments for HDR off and exposure fusion.
#pragma once

class TorxProject;

struct TorxStitchOutputFlags
{
    // With HDR off, the blended panorama counts as the one LDR blend plane.
    bool ldrLayers = false;
    bool ldrBlendPlanes = false;
    bool hdrLayers = false;
    bool hdrBlendPlanes = false;
    bool hdrBlended = false;
    // The tone-mapped panorama, or the fused one with method 1.
    bool toneMapped = false;
    // 1 exposure fusion, else HDR merge and tone mapping.
    int hdrMethod = 0;

    bool operator==(const TorxStitchOutputFlags&) const = default;
};

// With HDR off the layer mode decides (0 blended only, 1 layers only, 2 both) and every HDR
// flag is off; with exposure fusion (method 1) HDR layers, blend planes and blended are off.
// The caller holds the project's read lock.
TorxStitchOutputFlags GetStitchOutputFlags(const TorxProject& project);
