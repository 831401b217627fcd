// The main window's options as the configuration store holds them, read in one go.
#include "TorxWindowOptions.h"

#include "TbqConfig.h"

// Reads the configuration store into one TorxWindowOptions, so that its callers apply a single set
// of values and need no keys of their own. Most fields are a stored flag or number taken as it is;
// the magnifier's size and contrast and the generator flag are worked out from what is stored.
TorxWindowOptions ReadWindowOptions(TbqConfig& config)
{
    auto flag = [&config](const char* key) { return config.GetValue(key).AsBool(); };
    auto number = [&config](const char* key) { return config.GetValue(key).AsInt(); };
    TorxWindowOptions options;
    options.showScriptOptimizer = flag("ShowScriptOptimizer");
    options.showScriptPreview = flag("ShowScriptPreview");
    options.showScriptStitch = flag("ShowScriptStitch");
    options.autoJump = flag("CPAutoJump");
    options.autoAdd = flag("CPAutoAdd");
    options.autoContrastEnabled = flag("CPZoomAutoContrastEnabled");
    const int zoom = number("CPZoomerZoom");
    options.loupe.zoom = zoom;
    // A stored 20 by 11 at zoom 4 becomes 80 by 44 on the screen.
    options.loupe.size = wxSize(number("CPZoomerWidth") * zoom, number("CPZoomerHeight") * zoom);
    options.loupe.autoContrast = options.autoContrastEnabled ? number("CPZoomAutoContrastAmount") : 0;
    options.loupe.showLabels = flag("ShowCPLabelsInZoomer");
    options.flags.scrollLink = flag("CPScrollLink");
    options.flags.autoAddAndLink = flag("AutoAddAndLinkWithLessThan3CPs");
    options.flags.hideLoupeOutside = flag("HideCPZoomerWhenMouseOutside");
    options.flags.showPixelStatus = flag("CPScrollBoxShowStatus");
    options.showHelpBar = flag("ShowHelpBar");
    options.showToolBar = flag("ShowToolBar");
    // Only an empty text counts as no generator; the text is not checked as a path, so a bare
    // "autopano" is enough.
    options.autoPanoApp = !config.GetValue("AutoPanoApp").ToString().empty();
    options.compactNumbers = flag("RoundOffValuesWhenNotFocused");
    options.maxTabRows = number("CPMaxTabRows");
    options.toolTipMode = number("ToolTipMode");
    options.disableSimd = flag("DisableSIMD");
    return options;
}
