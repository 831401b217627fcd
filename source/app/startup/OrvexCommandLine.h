// The main program's command line: switches, file arguments and the mode they choose.
#pragma once

#include <wx/string.h>

#include <vector>

// The five kinds of process, in the order they take precedence.
enum class OrvexMode
{
    CrashReport,
    BatchStitcher,
    HelpViewer,
    ConsoleStitch,
    Normal
};

struct OrvexCommandLine
{
    // The arguments after the program name, trimmed on both sides.
    std::vector<wxString> arguments;
    bool batch = false;
    bool help = false;
    bool crash = false;
    bool consoleStitch = false;
    // Set by every switch, known or not.
    bool anySwitch = false;
    // The file arguments, made absolute against the current folder.
    std::vector<wxString> files;
    // The path after the last "-savepts", made absolute; empty when absent.
    wxString savePath;
    OrvexMode mode = OrvexMode::Normal;
};

// How "-savepts" is used, told when its path is missing or names a file the stitch must not
// write the project to.
inline constexpr const char* kSavePathUsage = "usage: orvex -stitchnogui project.orp -savepts output.orp";

// "-" starts a switch; "/" only before a switch word (any case), so that an absolute path
// is a file.
bool IsSwitchArgument(const wxString& argument);

// The page a help viewer's command line names: its last argument that is no switch, else the
// book's contents.
wxString HelpPageOfCommandLine(const std::vector<wxString>& arguments);

// The folder relative arguments are read against: the current folder with a trailing '/', or
// empty when the process has none (its folder was removed).
wxString CommandLineBaseFolder();
// The path made absolute against baseFolder (absolute, ending with '/'), naming the file the
// system would open (a ".." after a linked folder leads out of the folder it names); unchanged
// when baseFolder is empty or the path cannot be resolved.
wxString AbsoluteOrUnchanged(const wxString& path, const wxString& baseFolder);

// Start-up stages 4 to 8: trims the arguments, reads the switches and files, selects batch
// mode for a command line of nothing but batch lists, and chooses the mode. currentFolder is
// absolute and ends with '/', or empty when unknown: relative paths then stay as given.
// "-savepts" without a path after it throws OrvexUsageError.
OrvexCommandLine ReadCommandLine(const std::vector<wxString>& rawArguments, const wxString& currentFolder);
