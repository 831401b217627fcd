// The texts the output rows of the create-panorama and project-settings pages show: the names
// of the files a stitch writes, the file-format descriptions with their links, and the items of
// the exposure and stitcher-route choices.
#pragma once

#include <wx/string.h>

#include <set>
#include <vector>

class TorxProject;

// The six output texts, the layer note, the extension label and whether the note about an
// overridden default name shows, as the project names its outputs now.
struct TorxOutputFileTexts
{
    wxString layerNote;
    wxString layers;
    wxString blendPlanes;
    wxString panorama;
    wxString hdrLayers;
    wxString hdrBlendPlanes;
    wxString hdrPanorama;
    wxString extension;
    bool showNameNote = false;
};

// Takes the project's read lock for the whole reading.
TorxOutputFileTexts BuildOutputFileTexts(TorxProject& project, const wxString& projectFile);

// Empty for a count below 1; else the file name (no folder) of output 0 of the kind, and for two
// or more outputs the first and the last joined by "%s ... %s".
wxString DescribeOutputFiles(TorxProject& project, const wxString& projectFile, int kind, int count);

// The HTML of the format-description controls: the description of the low-dynamic-range (or the
// HDR) format as a link to its settings, or a single space when the format has none.
wxString BuildFileFormatHtml(TorxProject& project, bool hdr);

// "EV " and the negated value at two significant digits, with '+' for a positive one, in the
// set's order.
std::vector<wxString> BuildExposureChoiceItems(const std::set<double>& values);

// The value the exposure choice's item stands for, and that an image's exposure is compared with.
double RoundExposureLevel(double value);

// Both own routes, and the Panorama Tools route only without HDR, which it cannot stitch.
std::vector<wxString> BuildStitcherChoiceItems(bool hdrEnabled);
