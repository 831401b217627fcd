// The command line that hands jobs to the batch stitcher, as one text.
#include "TorxBatchCommandLine.h"

#include "OrvexCommandLine.h"
#include "TbqBatchStitcherLink.h"
#include "TbqPaths.h"
#include "TbqProcessRunnerV2.h"
#include "TbqProgramInfo.h"
#include "TbqStringSplitting.h"
#include "TorxProjectFiles.h"
#include "TorxTranslateUtf8.h"
#include "TvkException.h"

#include <algorithm>

namespace
{
// Arguments that would reach the started program as other arguments: quoting would drop a
// quote, and the program trims every argument before reading it.
wxString RefuseAlteredArgument(const wxString& argument)
{
    if (argument.find('"') != wxString::npos)
        throw TvkException(wxString::Format(TranslateUtf8("命令行参数不能包含双引号: %s"), argument));
    wxString trimmed = argument;
    if (trimmed.Trim(true).Trim(false) != argument)
        throw TvkException(wxString::Format(TranslateUtf8("命令行参数不能以空白开始或结束: %s"), argument));
    return argument;
}

wxString SwitchArgument(const wxString& name)
{
    const wxString argument = RefuseAlteredArgument("-" + name);
    // SplitArguments parts at blanks and trims the others off the ends.
    return std::any_of(argument.begin(), argument.end(), IsWhiteSpace) ? QuoteCommandLineArgument(argument)
                                                                         : argument;
}

wxString FileArgument(const wxString& file)
{
    wxString path = IsAbsolutePath(file) ? file : ResolveAbsolutePath(file);
    if (IsSwitchArgument(path))
        path = (IsAbsolutePath(path) ? "/." : "./") + path;
    return QuoteCommandLineArgument(RefuseAlteredArgument(path));
}
}

wxString BuildBatchCommandLine(const std::vector<wxString>& switchNames, const std::vector<wxString>& files)
{
    wxString line = "-batch";
    for (const wxString& name : switchNames)
        line += " " + SwitchArgument(name);
    for (const wxString& file : files)
        line += " " + FileArgument(file);
    return line;
}

void DeliverBatchCommandLine(const wxString& commandLine)
{
    bool taken = false;
    try
    {
        // Only 0 is a reply: -1 means the batch stitcher ended between accepting the
        // connection and answering, and the jobs went nowhere.
        taken = SendToBatchStitcher(commandLine, nullptr) == 0;
    }
    catch (...)
    {
        // No batch stitcher runs or none answered: this is not an error.
    }
    if (taken)
        return;
    std::vector<wxString> arguments{GetProgramPath()};
    SplitArguments(commandLine, arguments);
    RunDetached(arguments);
}
