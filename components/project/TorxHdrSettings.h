// The HDR settings of a project: which HDR and low-dynamic-range outputs a stitch makes,
// the HDR file format with its parameters, and the fusion or tone-mapping method.
#pragma once

#include "TorxFileFormatParams.h"
#include "TorxFuseSettings.h"
#include "TorxToneMapSettings.h"

#include <wx/string.h>

#include <cstdint>

class TbqLockableObservable;

struct TorxHdrSettings
{
    TorxHdrSettings();

    // Copies the other settings under the owner's write lock, notifying each changed flag,
    // format and value; the five parameter records are copied there too and notified after
    // the lock is released, always.
    void Assign(const TorxHdrSettings& other, TbqLockableObservable& owner);

    bool enabled = false;
    bool outputHdrLayers = false;
    bool outputHdrBlendPlanes = false;
    bool outputHdrBlended = true;
    // The tone-mapped or fused panorama.
    bool outputToneMapped = true;
    bool outputLayers = false;
    bool outputBlendPlanes = false;
    // 0 TIFF, 1 PSD, 2 PSB, 3 OpenEXR, 4 Radiance HDR.
    std::int32_t fileFormat = 4;
    TorxTiffParams tiffParams;
    TorxPsdParams psdParams;
    TorxExrParams exrParams;
    // EV added to every image's exposure when a correction is built for display.
    double displayExposure = 0.0;
    TorxToneMapSettings toneMapSettings;
    // 1 exposure fusion, any other value true HDR with tone mapping.
    std::int32_t method = 1;
    TorxFuseSettings fuseSettings;

    friend bool operator==(const TorxHdrSettings&, const TorxHdrSettings&) = default;
};

// "tif", "psd", "psb", "exr" or "hdr" for the formats 0 to 4; an empty text otherwise.
wxString GetHdrFileFormatExtension(int format);
