// The words the main window's HTML texts use as links, and the command each stands for.
#pragma once

#include <wx/string.h>

enum class TorxLinkWord
{
    None,
    GenerateControlPoints,
    ControlPointAssistant,
    PanoramaEditor,
    CropTab,
    Optimize,
    FileFormatParams,
    ImageParametersExposure,
    HdrFileFormatParams,
    LinkHdr,
    UnlinkAll,
};

// The exact word's command; None for any other text, a web address included.
TorxLinkWord ParseLinkWord(const wxString& href);
