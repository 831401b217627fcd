// Pages 2, 5 and 6 of the main window's notebook, those of the images themselves: source images, crop and
// image parameters.
#pragma once

class TvkExtNotebook;
class wxPanel;

// Each builds its page and adds it unselected.
wxPanel* CreateSourceImagesPage(TvkExtNotebook& notebook);
wxPanel* CreateCropPage(TvkExtNotebook& notebook);
wxPanel* CreateImageParametersPage(TvkExtNotebook& notebook);
