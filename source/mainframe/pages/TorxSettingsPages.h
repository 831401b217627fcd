// Pages 3 and 4 of the main window's notebook, the settings shared by all images: lens and panorama settings.
#pragma once

class TvkExtNotebook;
class wxPanel;
struct TorxPageSizers;

// Each builds its page and adds it unselected, keeping the flex grid at the top of its scrolled area in sizers.
wxPanel* CreateLensPage(TvkExtNotebook& notebook, TorxPageSizers& sizers);
wxPanel* CreatePanoramaSettingsPage(TvkExtNotebook& notebook, TorxPageSizers& sizers);
