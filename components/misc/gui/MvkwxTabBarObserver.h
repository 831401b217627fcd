// What a tab bar asks of its owner and tells it.
#pragma once

#include <wx/string.h>

class TvkwxTabBar;

// Labels and enabled states are asked each time a tab is drawn, never stored by the bar.
class MvkwxTabBarObserver
{
public:
    // The user (or the owner with notify) picked another tab; GetSelection tells which.
    virtual void OnTabSelected(TvkwxTabBar* bar) = 0;
    // The label of the tab; highlight set to true asks for the bold font.
    virtual wxString GetTabLabel(TvkwxTabBar* bar, int index, bool& highlight) = 0;
    // A disabled tab is never hot, cannot be picked with the mouse and has a light grey label.
    virtual bool IsTabEnabled(TvkwxTabBar* bar, int index);
    virtual ~MvkwxTabBarObserver() = default;
};
