// The main window's options as the configuration store holds them, read in one go.
#pragma once

#include <wx/gdicmn.h>

class TbqConfig;

// The frame's flags that the control-point page and the status bar consult.
struct TorxWindowOptionFlags
{
    bool scrollLink = true;
    bool autoAddAndLink = false;
    bool hideLoupeOutside = false;
    bool showPixelStatus = false;
};

// What the magnifiers of the two control-point viewers are given.
struct TorxLoupeOptions
{
    int zoom = 3;
    // The stored width and height are in picture pixels: the magnifier shows them zoomed.
    wxSize size{93, 93};
    // 0 when the automatic contrast is off, whatever amount is stored.
    int autoContrast = 50;
    bool showLabels = true;
};

struct TorxWindowOptions
{
    bool showScriptOptimizer = false;
    bool showScriptPreview = false;
    bool showScriptStitch = false;
    bool autoJump = true;
    bool autoAdd = true;
    bool autoContrastEnabled = true;
    TorxLoupeOptions loupe;
    TorxWindowOptionFlags flags;
    bool showHelpBar = true;
    bool showToolBar = true;
    // Whether an outside control-point generator is named.
    bool autoPanoApp = false;
    bool compactNumbers = true;
    int maxTabRows = 3;
    int toolTipMode = 2;
    bool disableSimd = false;
};

// Missing keys read as their registered defaults, else as false, 0 or an empty text.
TorxWindowOptions ReadWindowOptions(TbqConfig& config);
