// The pictures of the main window's tools: the program's own pictures first, then a file beside the program
// for a known tool name, and the compiled-in drag cursor.
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

#include <functional>

// Where the pictures come from. The folder is searched only for the known tool names and never when it is
// empty: a picture is never read from the working folder.
struct TorxToolBitmapSources
{
    std::function<bool(const wxString& name, wxBitmap& bitmap)> embedded;
    wxString folder;
};

// The program's own pictures and the folder of the running program.
TorxToolBitmapSources ProgramToolBitmapSources();

// The picture of iconName, an invalid bitmap when there is none: the tool is then added without a picture.
wxBitmap LoadToolBitmap(const wxString& iconName, const TorxToolBitmapSources& sources);
wxBitmap LoadToolBitmap(const wxString& iconName);
