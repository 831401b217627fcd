// The command line that hands jobs to the batch stitcher, as one text.
#include "TorxBatchCommandLine.h"

#include "OrvexCommandLine.h"
#include "TbqBatchStitcherLink.h"
#include "TbqFileSystem.h"
#include "TbqPaths.h"
#include "TbqProcessRunnerV2.h"
#include "TbqProgramInfo.h"
#include "TbqStringSplitting.h"
#include "TorxProjectFiles.h"
#include "TorxTranslateUtf8.h"
#include "TvkException.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Switch words are ASCII: lowered by the locale, "I" would become a dotless i under a
// Turkish one.
wxString AsciiLower(const wxString& text)
{
    wxString lowered;
    for (const wxUniChar character : text)
        lowered += character >= 'A' && character <= 'Z' ? wxUniChar(character.GetValue() + ('a' - 'A')) : character;
    return lowered;
}

// The extension after the last '.' of the last component, lower-cased; empty without one.
wxString LowerExtension(const wxString& path)
{
    const int dot = path.Find('.', true);
    const int slash = path.Find('/', true);
    return dot == wxNOT_FOUND || dot < slash ? wxString() : AsciiLower(path.Mid(dot + 1));
}

// Only an absolute path names the same file for the sender and the batch stitcher, and only a
// regular file can be a project or a list.
bool IsAbsoluteRegularFile(const wxString& path, const std::string& native)
{
    struct stat info;
    return path.StartsWith("/") && !native.empty() && ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Opened as the job will open it; without blocking, should the file have become a pipe since.
bool CanBeRead(const std::string& native)
{
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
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

TorxBatchRequest ReadBatchRequest(const std::vector<wxString>& arguments, const wxString& baseFolder)
{
    TorxBatchRequest request;
    for (const wxString& argument : arguments)
    {
        if (!IsSwitchArgument(argument))
        {
            wxString file = argument;
            if (!baseFolder.empty())
            {
                try
                {
                    file = MakeAbsolutePath(argument, baseFolder);
                }
                catch (const TvkException&)
                {
                }
            }
            request.files.push_back(file);
            continue;
        }
        const wxString name = AsciiLower(argument.Mid(1)).Trim(true).Trim(false);
        if (name == "x")
            request.closeWhenDone = true;
        else if (name == "d")
            request.deleteWhenDone = true;
        else if (name != "batch")
            throw TvkException(wxString::Format(TranslateUtf8("未知的命令行参数: %s"), argument));
    }
    return request;
}

bool CheckBatchFiles(const std::vector<wxString>& files)
{
    bool anyList = false;
    bool anyProject = false;
    for (const wxString& file : files)
    {
        const std::string native = NativePath(file);
        if (!IsAbsoluteRegularFile(file, native))
            throw TvkException(TranslateUtf8("文件未找到: ") + file);
        if (!CanBeRead(native))
            throw TvkException(wxString::Format(TranslateUtf8("未能打开文件 %s 对于读取"), file));
        const wxString extension = LowerExtension(file);
        if (extension != "orp" && extension != "orxbatch")
            throw TvkException(TranslateUtf8("未注册的文件类型: .") + extension);
        (extension == "orp" ? anyProject : anyList) = true;
    }
    if (!anyList)
        return false;
    if (anyProject)
        throw TvkException(
            TranslateUtf8("你已经打开批量列表的多个文件。批量列表只能在没有其它任务的情况下单独地添加。"));
    if (files.size() > 1)
        throw TvkException(TranslateUtf8("你已打开多个批量列表，但在任何时候只能激活一个批量列表。"));
    return true;
}

std::vector<wxString> SplitBatchCommandLine(const wxString& commandLine)
{
    // The splitter makes one empty argument of a blank text, which names no file.
    std::vector<wxString> arguments;
    if (!TrimString(commandLine).empty())
        SplitArguments(commandLine, arguments);
    return arguments;
}

void CheckBatchCommandLine(const wxString& commandLine)
{
    // The sender's folder is not known to the batch stitcher: the files go absolute.
    CheckBatchFiles(ReadBatchRequest(SplitBatchCommandLine(commandLine), wxString()).files);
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
