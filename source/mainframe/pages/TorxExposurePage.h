// The exposure and HDR page: HDR stitching, automatic exposure with its two curves, and the
// fine tuning of exposure and white balance.
#pragma once

class TvkExtNotebook;

inline constexpr int kExposurePageId = 10412;

// Builds the page and adds it, unselected, as "曝光 / HDR".
void CreateExposurePage(TvkExtNotebook& notebook);
