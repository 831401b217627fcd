// Page 1 of the main window's notebook, the project assistant: the three steps of a panorama, the source
// thumbnails and the camera and lens box.
#pragma once

class TvkExtNotebook;
class wxScrolledWindow;
struct TorxPageSizers;

// Builds the page (window 10005) and adds it unselected; keeps its main sizer, the camera grid and the
// focal-length row in sizers.
wxScrolledWindow* CreateAssistantPage(TvkExtNotebook& notebook, TorxPageSizers& sizers);
