// The notebook page 创建全景图: output size, file formats, layers, output file and kinds, and the
// stitcher's advanced settings.
#pragma once

class TvkExtNotebook;
class wxFlexGridSizer;

inline constexpr int kCreatePanoramaPageId = 10014;

// Adds the page to the notebook, unselected; returns the two-column grid of the output settings,
// whose rows are shown or hidden whole.
wxFlexGridSizer* CreateCreatePanoramaPage(TvkExtNotebook& notebook);
