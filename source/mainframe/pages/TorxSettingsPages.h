// Pages 3 and 4 of the main window's notebook, the settings shared by all images: lens and panorama settings.
#pragma once

class TvkExtNotebook;
class wxChoice;
class wxPanel;
class wxWindow;
struct TorxPageSizers;

// Each builds its page and adds it unselected, keeping the flex grid at the top of its scrolled area in sizers.
wxPanel* CreateLensPage(TvkExtNotebook& notebook, TorxPageSizers& sizers);
wxPanel* CreatePanoramaSettingsPage(TvkExtNotebook& notebook, TorxPageSizers& sizers);

// The choice of the five lens types, as the lens page and the assistant's camera box hold it.
wxChoice* CreateLensTypeChoice(wxWindow* parent, int id);
