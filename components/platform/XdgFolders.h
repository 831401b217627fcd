// The per-user and all-users folders of the XDG base directories, and the documents folder.
#pragma once

#include <string>

namespace platform
{
enum class SpecialFolder
{
    UserRoaming, // $XDG_CONFIG_HOME, default ~/.config
    UserLocal,   // $XDG_DATA_HOME, default ~/.local/share
    AllUsers,    // the first absolute entry of $XDG_CONFIG_DIRS, default /etc/xdg
};

// Stores the absolute folder (no trailing '/') in folder. Missing user folders are created
// with mode 0700, parents included; the all-users folder is never created. Relative values
// of the variables are ignored, as the XDG rules require. On failure returns false with
// errno set and leaves folder unchanged.
bool GetSpecialFolderPath(SpecialFolder kind, std::string& folder);

// XDG_DOCUMENTS_DIR of the user's user-dirs.dirs when it names an absolute folder, else the
// home folder; empty when not even the home folder is known. Nothing is created.
std::string GetDocumentsFolderPath();
}
