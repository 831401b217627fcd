// The main program's command line: switches, file arguments and the mode they choose.
#include "OrvexCommandLine.h"

#include "OrvexStartupRecord.h"
#include "OrvexUsageError.h"
#include "TbqFileSystem.h"
#include "TbqPaths.h"
#include "TorxShowHelpPage.h"
#include "TvkException.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

namespace
{
// Switch words are ASCII: lowered by the locale, "I" would become a dotless i under a
// Turkish one.
wxString SwitchName(const wxString& argument)
{
    wxString name;
    for (const wxUniChar character : argument.Mid(1))
        name += character >= 'A' && character <= 'Z' ? wxUniChar(character.GetValue() + ('a' - 'A')) : character;
    return name;
}

bool HasParentStep(const wxString& path)
{
    TbqPathComponents components;
    SplitPathComponents(path, components);
    return std::find(components.begin(), components.end(), "..") != components.end();
}

// A ".." after a linked folder leads to the parent of the folder the link names, as the system
// reads it; taking it away in the text would name another file. The existing folders are read
// as the system reads them, the file's own name stays as given.
wxString PhysicallyAbsolute(const wxString& path)
{
    const std::filesystem::path native(NativePath(path));
    if (native.empty())
        return path;
    std::error_code failure;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(native.parent_path(), failure);
    if (failure)
        return path;
    return PathFromNative((folder / native.filename()).string());
}

void ReadArguments(OrvexCommandLine& line, const wxString& currentFolder)
{
    const std::vector<wxString>& arguments = line.arguments;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        if (!IsSwitchArgument(arguments[i]))
        {
            line.files.push_back(AbsoluteOrUnchanged(arguments[i], currentFolder));
            continue;
        }
        line.anySwitch = true;
        const wxString name = SwitchName(arguments[i]);
        if (name == "batch")
            line.batch = true;
        else if (name == "help")
            line.help = true;
        else if (name == "crash")
            line.crash = true;
        else if (name == "stitchnogui")
            line.consoleStitch = true;
        else if (name == "savepts")
        {
            if (i + 1 == arguments.size() || IsSwitchArgument(arguments[i + 1]))
                throw OrvexUsageError(kSavePathUsage);
            line.savePath = AbsoluteOrUnchanged(arguments[++i], currentFolder);
        }
    }
}

bool AllBatchLists(const std::vector<wxString>& files)
{
    return !files.empty() && std::all_of(files.begin(), files.end(), [](const wxString& file) {
        const int dot = file.Find('.', true);
        const int slash = file.Find('/', true);
        return dot != wxNOT_FOUND && dot > slash && file.Mid(dot + 1).Lower() == "orxbatch";
    });
}

OrvexMode ChooseMode(const OrvexCommandLine& line)
{
    if (line.crash)
        return OrvexMode::CrashReport;
    if (line.batch)
        return OrvexMode::BatchStitcher;
    if (line.help)
        return OrvexMode::HelpViewer;
    if (line.consoleStitch)
        return OrvexMode::ConsoleStitch;
    return OrvexMode::Normal;
}
}

wxString CommandLineBaseFolder()
{
    const wxString currentFolder = GetCurrentDir();
    return currentFolder.empty() ? wxString() : IncludeTrailingBackslash(currentFolder);
}

wxString AbsoluteOrUnchanged(const wxString& path, const wxString& baseFolder)
{
    // A folder that is gone has no path: a relative argument then stays as given rather than
    // being read from the root, where it would name another file.
    if (baseFolder.empty())
        return path;
    try
    {
        if (!IsAbsolutePath(path) && HasParentStep(path))
            return PhysicallyAbsolute(baseFolder + path);
        return MakeAbsolutePath(path, baseFolder);
    }
    catch (const TvkException&)
    {
        return path;
    }
}

bool IsSwitchArgument(const wxString& argument)
{
    if (argument.StartsWith("-"))
        return true;
    if (!argument.StartsWith("/"))
        return false;
    static constexpr std::array<const char*, 7> kWords = {"batch", "help", "crash", "stitchnogui", "savepts", "x", "d"};
    const wxString name = SwitchName(argument);
    return std::any_of(kWords.begin(), kWords.end(), [&](const char* word) { return name == word; });
}

wxString HelpPageOfCommandLine(const std::vector<wxString>& arguments)
{
    wxString page;
    for (const wxString& argument : arguments)
        if (!IsSwitchArgument(argument))
            page = argument;
    return page.empty() ? wxString(kHelpContentsPage) : page;
}

OrvexCommandLine ReadCommandLine(const std::vector<wxString>& rawArguments, const wxString& currentFolder)
{
    OrvexCommandLine line;
    SetStartupStage(4);
    for (wxString argument : rawArguments)
        line.arguments.push_back(argument.Trim(true).Trim(false));
    // Stage 5's joined command line is for handing the jobs to a running batch stitcher, which
    // comes with the batch stitcher itself.
    SetStartupStage(6);
    ReadArguments(line, currentFolder);
    SetStartupStage(7);
    if (!line.anySwitch && AllBatchLists(line.files))
        line.batch = true;
    SetStartupStage(8);
    line.mode = ChooseMode(line);
    return line;
}
