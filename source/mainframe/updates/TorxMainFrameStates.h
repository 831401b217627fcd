// What the main window's full refresh wants of its commands, controls and pages, decided from
// a project snapshot, the current page and its selection alone (no window is touched).
#pragma once

#include "TorxMainFrameSnapshot.h"

#include <wx/string.h>

#include <vector>

// What the refresh reads of the frame itself.
struct TorxMainFrameView
{
    // The window id of the notebook's selected page, -1 for none.
    int currentPage = -1;
    // The current page's selected images, each a valid image index.
    std::vector<int> selection;
    // The image of the crop page, -1 for none.
    int cropImage = -1;
};

struct TorxWantedState
{
    int id;
    bool value;
};

struct TorxMainFrameStates
{
    // In the order they are applied.
    std::vector<TorxWantedState> enabled;
    std::vector<TorxWantedState> shown;
    std::vector<TorxWantedState> pages;
    // Of check box 10420.
    wxString hdrOutputLabel;
    // Text 10174 turns grey.
    bool outputNameBlank = false;
    // Item 0 of the blender choice names the script stitcher.
    bool scriptRoute = false;
};

TorxMainFrameStates EvaluateMainFrameStates(const TorxMainFrameSnapshot& project, const TorxMainFrameView& view);

// The indexes of selection inside 0 ... imageCount - 1, in their order.
std::vector<int> KeepImageIndexes(const std::vector<int>& selection, int imageCount);
