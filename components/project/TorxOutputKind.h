// The outputs a stitch can write: kinds of output and their entries in a project's output list.
#pragma once

// Kinds 0 to 3 are the low-dynamic-range outputs, 4 to 7 the HDR outputs.
enum TorxOutputKind : int
{
    orxokToneMapped = 0, // the tone-mapped or fused panorama
    orxokBlended = 1,
    orxokBlendPlanes = 2, // one per exposure level
    orxokLayers = 3,      // one per stitched image
    orxokHdrBlended = 4,
    orxokHdrBlendPlanes = 5,
    orxokHdrLayers = 6,
    orxokHdrPanorama = 7,
};

inline bool IsHdrOutputKind(int kind)
{
    return kind >= orxokHdrBlended && kind <= orxokHdrPanorama;
}

// One wanted output and how many files (or layers) it makes.
struct TorxOutputEntry
{
    int kind;
    int count;

    friend bool operator==(const TorxOutputEntry&, const TorxOutputEntry&) = default;
};
