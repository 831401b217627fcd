// The notebook page 预览: the size of a low-resolution preview and the images it includes.
#pragma once

class TvkExtNotebook;

inline constexpr int kPreviewPageId = 10013;

// Adds the page to the notebook, unselected.
void CreatePreviewPage(TvkExtNotebook& notebook);
