// The outside viewer programs per panorama projection, and opening a file in one of them.
#pragma once

#include <wx/string.h>

// Filled from the options before use; an empty path means no program for that kind.
struct TbqViewerApps
{
    // Kind 0 and every kind other than 1 and 2.
    wxString rectilinearViewer;
    // Kind 1.
    wxString cylindricalViewer;
    // Kind 2, equirectangular.
    wxString panoramaViewer;
    // The panorama viewer is given QuickTime VR movies.
    bool quickTime = false;

    wxString GetApp(int kind) const;
    // Starts the viewer of the kind on the file and returns at once. A kind-2 "mov" file, or
    // a kind without a program, goes to the desktop's own program for the file's type.
    void OpenInViewer(const wxString& file, int kind) const;
};
