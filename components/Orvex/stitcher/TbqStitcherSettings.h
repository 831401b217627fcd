// The settings record every caller of the stitch fills: outside blenders, threads, progress
// and the options of the warp through the Panorama Tools library.
#pragma once

#include <wx/string.h>

#include <vector>

class TorxProject;
class TorxSourceBitmapQuery;
class TvkMemBitmap;
class TvkMultiLevelProgress;
class wxWindow;

// The block the stitch hands to the warp through the Panorama Tools library.
struct TbqPanoramaToolsWarpOptions
{
    // Copied by the stitch from the project's output gamma and interpolator.
    double gamma = 1.0;
    int interpolator = 0;
    // Option Pano12WarpPreDownSample.
    bool preDownsample = true;
    // The window the library's dialogs belong to; null for none.
    wxWindow* owner = nullptr;
};

struct TbqStitcherSettings
{
    // Renders a private copy of project into its output files and returns the primary file's
    // name (the tone-mapped panorama with HDR on, else the blended one). A relative output
    // name is resolved against projectFile. forViewer renders the project's temporary viewing
    // copy instead. hdrResultOut, when given, receives the merged HDR panorama, which is then
    // not written; planesOut receives the LDR blend planes, which are then not written.
    // Never changes the process's working folder. Throws TvkException, TvkAbort from the
    // progress object, and whatever the stages throw; a file written before stays, no
    // temporary file is left.
    wxString StitchProject(TorxProject& project, const wxString& projectFile, bool forViewer,
                           TvkMemBitmap* hdrResultOut, std::vector<TvkMemBitmap>* planesOut);

    // Already loaded source bitmaps; set by the caller, may stay null.
    TorxSourceBitmapQuery* bitmapCollection = nullptr;
    TbqPanoramaToolsWarpOptions panoramaToolsWarp;
    // Seamweave would be given full-size layers without offsets; no caller sets it.
    bool fullSizeLayers = false;
    wxString seamweaveOptions;
    wxString enblendOptions;
    wxString seamweaveApp;
    wxString enblendApp;
    // May stay null.
    TvkMultiLevelProgress* progress = nullptr;
    bool quickTimeViewer = false;
    // -1: one thread per processor.
    int threadCount = -1;
    bool showConsole = false;
    // The second and first flags of TvkIncrementalBlender::Setup, set by the stitch.
    bool secondNewBitmapFlag = false;
    bool firstNewBitmapFlag = true;
    // Set by the stitch: the files the last stitch saved, in order (the primary file is
    // among them only when the project's outputs include it).
    std::vector<wxString> writtenFiles;
};
