// The image probe of the fuzzers that read project files: never opens a file, every image
// is a small float image.
#pragma once

#include "TorxImageInfo.h"
#include "TorxImageMetadata.h"

inline bool FakeImageProbe(const wxString&, int* width, int* height, int*, bool, TorxImageMetadata* metadata)
{
    *width = 64;
    *height = 48;
    metadata->pixelFormat = TvkPixelFormat(1, vkpf32BitFloat);
    return true;
}

// Puts the probe in place once per process.
inline void InstallFakeImageProbe()
{
    static const bool installed = [] {
        SetImageInfoFunction(&FakeImageProbe);
        return true;
    }();
    (void)installed;
}
