// The pictures of the main window's tools.
#include "TorxToolBitmaps.h"

#include "TbqEmbeddedPictures.h"
#include "TbqProgramInfo.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include <algorithm>
#include <iterator>

namespace
{
// The tool pictures a file beside the program may stand in for.
const char* const kToolIconNames[] = {
    "file_new.png", "file_open.png", "file_applytemplate.png", "file_save.png", "edit_undo.png", "edit_redo.png",
    "tools_options.png", "view_zoomin.png", "view_zoomout.png", "panoeditor_mode_editimage.png", "tools_cptable.png",
    "tools_cpassistant.png", "tools_numericaltransform.png", "help_contexthelp.png", "rotatecounterclockwise.png",
    "rotateclockwise.png", "image_add.png", "image_remove.png", "image_replace.png", "image_moveup.png",
    "image_movedown.png", "image_sort.png", "image_reverseorder.png", "image_correct.png", "autorotate.png",
    "fillyaw.png", "lensdb.png", "linkimages.png", "previous.png", "next.png", "autojump.png", "autoaddcp.png",
    "linkscrollbars.png", "autocontrast.png"};
// Adding or removing a name above means changing this count as well.
static_assert(std::size(kToolIconNames) == 34);

// Has the form of a path but is only compared with the requested name; no file of this name is
// opened here.
constexpr char kDragCursorName[] = "images/xpm/dragcursor.xpm";

// An open hand of four fingers over a palm, black on white with a clear surround.
const char* const kDragCursorXpm[] = {"16 16 3 1",
                                      "  c None",
                                      ". c #000000",
                                      "X c #FFFFFF",
                                      "                ",
                                      "       ..       ",
                                      "   .. .XX...    ",
                                      "  .XX..XX.XX.   ",
                                      "  .XX..XX.XX. . ",
                                      "   .XX.XX.XX..X.",
                                      "   .XX.XX.XX.XX.",
                                      " .. .XXXXXXX.XX.",
                                      ".XX..XXXXXXXXXX.",
                                      ".XXX.XXXXXXXXX. ",
                                      " .XXXXXXXXXXXX. ",
                                      "  .XXXXXXXXXXX. ",
                                      "  .XXXXXXXXXX.  ",
                                      "   .XXXXXXXXX.  ",
                                      "    .XXXXXXX.   ",
                                      "    .XXXXXXX.   "};

// The match is exact, including case: "file_new.png" is known, "File_New.png" is not. The list
// holds bare file names, so a name with a folder in it never gets as far as the disk.
bool IsToolIconName(const wxString& name)
{
    return std::any_of(std::begin(kToolIconNames), std::end(kToolIconNames),
                       [&name](const char* known) { return name == known; });
}

// Gives an invalid bitmap both when the file does not exist and when it cannot be decoded, so
// callers have one case to test for.
wxBitmap LoadPngFile(const wxString& path)
{
    if (!wxFileName::FileExists(path))
        return wxBitmap();
    // PNG files can be decoded only once a handler is registered. The check keeps a second handler
    // from being added on later calls; wxImage owns the one added here.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    // A damaged file leaves the tool without a picture, not the user with a log window.
    const wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(path, wxBITMAP_TYPE_PNG))
        return wxBitmap();
    return wxBitmap(image, wxBITMAP_SCREEN_DEPTH);
}
}

// The folder is the directory part of the program's path: for /opt/app/prog it is /opt/app. With
// no program path it is empty, which turns the search for files off in LoadToolBitmap.
TorxToolBitmapSources ProgramToolBitmapSources()
{
    const wxString program = GetProgramPath();
    return {LoadEmbeddedPNG, program.empty() ? wxString() : wxFileName(program).GetPath()};
}

// Tries the sources in a fixed order, the embedded picture, then the file, then the drag cursor,
// and the first that applies decides. A file therefore cannot override a picture that the program
// carries itself.
wxBitmap LoadToolBitmap(const wxString& iconName, const TorxToolBitmapSources& sources)
{
    wxBitmap bitmap;
    // The function may be left unset, and calling an empty std::function throws, hence the test
    // before the call.
    if (sources.embedded && sources.embedded(iconName, bitmap))
        return bitmap;
    // A known tool name ends the search here, found or not. With the folder /opt/app,
    // "file_new.png" is looked for as /opt/app/file_new.png.
    if (IsToolIconName(iconName))
        return sources.folder.empty() ? wxBitmap() : LoadPngFile(wxFileName(sources.folder, iconName).GetFullPath());
    if (iconName == kDragCursorName)
        return wxBitmap(kDragCursorXpm);
    return wxBitmap();
}

// Works out the sources afresh on each call, so nothing is kept between lookups.
wxBitmap LoadToolBitmap(const wxString& iconName)
{
    return LoadToolBitmap(iconName, ProgramToolBitmapSources());
}
