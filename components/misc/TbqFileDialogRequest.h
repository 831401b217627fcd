// What a command asks of a file chooser and what the chooser hands back; the user interface
// shows it as a file dialog, a console answers Cancel.
#pragma once

#include <wx/string.h>

#include <vector>

class wxWindow;

struct TbqFileDialogRequest
{
    // Null: the application's top window.
    wxWindow* parent = nullptr;
    // The window name of the dialog.
    wxString name = "filedlg";
    wxString title;
    // "description|patterns" pairs joined by '|'.
    wxString filter;
    // Empty: the dialog's default folder.
    wxString folder;
    // The proposed file name; empty proposes none.
    wxString fileName;
    // wxWidgets 3.2 file dialog flags: wxFD_OPEN 0x1, wxFD_SAVE 0x2, wxFD_OVERWRITE_PROMPT
    // 0x4, wxFD_FILE_MUST_EXIST 0x10, wxFD_MULTIPLE 0x200.
    long style = 0;

    bool operator==(const TbqFileDialogRequest&) const = default;
};

struct TbqFileDialogAnswer
{
    // Full paths of the chosen files, at least one.
    std::vector<wxString> paths;
    // The folder the dialog ended in.
    wxString folder;
    // The filter entry left selected, counted from 0.
    int filterIndex = 0;
};

// What a command asks of a folder chooser; the user interface shows it as a folder dialog,
// a console answers Cancel.
struct TbqFolderDialogRequest
{
    // Null: the application's top window.
    wxWindow* parent = nullptr;
    // The window name of the dialog.
    wxString name = "wxDirCtrl";
    wxString prompt;
    // Empty: the dialog's default folder.
    wxString folder;
    // Only an existing folder can be chosen (no folder is made in the dialog).
    bool mustExist = false;

    bool operator==(const TbqFolderDialogRequest&) const = default;
};
