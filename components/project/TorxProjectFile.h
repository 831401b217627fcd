// The project file (".orp") and the four Panorama Tools scripts: one writer and one reader
// for the five kinds of text.
#pragma once

#include <wx/string.h>

class TorxProject;

// The kinds of text; the code is what callers pass.
enum TorxScriptKind : int
{
    // For Weftmaker, PTMender, Nona and the Panorama Tools library; read back: optimiser results.
    kStitcherScript = 0,
    kOptimizerScript = 1,
    kProjectFile = 2,
    // Describes the preview image instead of the output.
    kPreviewStitcherScript = 3,
    // Read back: the "C" lines of the morph-to-fit result.
    kMorphOptimizerScript = 4,
};

// The text of the kind, lines ending in CR LF, under the project's read lock. The
// destination is the file the text is written to (empty: no file of its own, so image paths
// are whole); image paths, in project files and stitcher scripts alike, are made relative to
// its folder when the project asks for that, so the file finds its images wherever it is. A text value with CR or LF
// (or a quoted value with '"', or an image without a file name) is refused with "无效值: " and
// the value; nothing is written.
wxString WriteProjectFile(TorxProject& project, int kind, const wxString& destinationPath);

// Refuses, with "无效值: " and the path, an image path that WriteProjectFile could not write;
// every way a file enters a project checks it there, so that the project stays savable.
void CheckStorableImagePath(const wxString& path);

// Fills the project from the text under its write lock. With checkHeader, kinds 1 and 2
// must start with "# orVex project file". orientationOnly leaves the lens values alone.
// basePath is the file the text came from (empty: paths stay as they are).
// All or nothing: a project holding images or control points is read through a private copy
// that it takes only when the whole text was read; an empty project is read in place, and
// the caller drops it after a failure. Failures are TvkExceptions with the system's message.
void ReadProjectFile(const wxString& text, int kind, TorxProject& project, bool checkHeader, bool orientationOnly,
                     const wxString& basePath);

// The bodies of the two, for callers that hold the lock already.
wxString WriteProjectScript(TorxProject& project, int kind, const wxString& destinationPath);
void ParseProjectScript(const wxString& text, int kind, TorxProject& project, bool checkHeader, bool orientationOnly,
                        const wxString& basePath);
