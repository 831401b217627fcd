// The main window's notebook pages 1 to 6: project assistant, source images, lens settings, panorama
// settings, crop and image parameters.
#pragma once

class TvkExtNotebook;
class wxBoxSizer;
class wxFlexGridSizer;

// The sizers that later show or hide groups and rows of the first pages.
struct TorxPageSizers
{
    wxBoxSizer* assistantMain = nullptr;
    wxFlexGridSizer* cameraGrid = nullptr;
    wxBoxSizer* focalLengthRow = nullptr;
    wxFlexGridSizer* lensGrid = nullptr;
    wxFlexGridSizer* panoramaGrid = nullptr;
};

// Pages 1-6 added unselected, in order.
TorxPageSizers CreateFirstPages(TvkExtNotebook& notebook);
