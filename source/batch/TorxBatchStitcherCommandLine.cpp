// The batch stitcher's command lines: those handed over by other instances, the one it was
// started with, the checks of the files they name, and the service that receives them.
#include "TorxBatchStitcherController.h"

#include "OrvexCommandLine.h"
#include "TbqBatchStitcherIpc.h"
#include "TbqFileSystem.h"
#include "TbqMessageBoxes.h"
#include "TbqPaths.h"
#include "TbqStringSplitting.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <wx/app.h>

#include <algorithm>
#include <sys/stat.h>

wxDEFINE_EVENT(orxEVT_BATCHSTITCHER_COMMANDLINE, wxThreadEvent);

namespace
{
wxString Translated(const char* text)
{
    return TranslateText(wxString::FromUTF8(text));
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

// Only an absolute path names the same file for the sender and this process, and only a
// regular file can be a project or a list.
bool IsAbsoluteRegularFile(const wxString& path)
{
    struct stat info;
    const std::string native = NativePath(path);
    return path.StartsWith("/") && !native.empty() && ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

wxString CurrentFolderOrEmpty()
{
    const wxString folder = GetCurrentDir();
    return folder.empty() ? wxString() : IncludeTrailingBackslash(folder);
}
}

void TorxBatchStitcherController::PrepareService(const std::vector<wxString>& startupArguments,
                                                 const wxString& socketPath, int lockFd)
{
    m_StartupArguments = startupArguments;
    m_SocketPath = socketPath;
    m_ServiceLockFd = lockFd;
    Bind(orxEVT_BATCHSTITCHER_COMMANDLINE, &TorxBatchStitcherController::OnCommandLineEvent, this);
}

void TorxBatchStitcherController::PostCommandLine(const wxString& text)
{
    if (!wxTheApp)
        return;
    wxThreadEvent* event = new wxThreadEvent(orxEVT_BATCHSTITCHER_COMMANDLINE);
    event->SetString(text);
    QueueEvent(event);
}

void TorxBatchStitcherController::OnCommandLineEvent(wxThreadEvent& event)
{
    try
    {
        HandleCommandLineText(event.GetString());
    }
    catch (const TvkAbort&)
    {
    }
    catch (const TvkException& failure)
    {
        ShowErrorMessage(failure.GetMessage());
    }
}

void TorxBatchStitcherController::HandleCommandLineText(const wxString& text)
{
    // The splitter makes one empty argument of a blank text, which names no file.
    std::vector<wxString> arguments;
    if (!TrimString(text).empty())
        SplitArguments(text, arguments);
    // The sender's folder is not known here: its files come absolute.
    ProcessArguments(arguments, wxString());
}

void TorxBatchStitcherController::ProcessCommandLine(const std::vector<wxString>& arguments)
{
    ProcessArguments(arguments, CurrentFolderOrEmpty());
}

void TorxBatchStitcherController::ProcessArguments(const std::vector<wxString>& arguments, const wxString& baseFolder)
{
    bool closeWhenDone = false;
    bool deleteWhenDone = false;
    std::vector<wxString> files;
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
            files.push_back(file);
            continue;
        }
        const wxString name = AsciiLower(argument.Mid(1)).Trim(true).Trim(false);
        if (name == "x")
            closeWhenDone = true;
        else if (name == "d")
            deleteWhenDone = true;
        else if (name != "batch")
            throw TvkException(wxString::Format(Translated("未知的命令行参数: %s"), argument));
    }
    AddFiles(files, deleteWhenDone);
    SetCloseWhenDone(closeWhenDone);
}

void TorxBatchStitcherController::AddFiles(const std::vector<wxString>& files, bool deleteWhenDone)
{
    if (files.empty())
        return;
    bool anyList = false;
    bool anyProject = false;
    for (const wxString& file : files)
    {
        if (!IsAbsoluteRegularFile(file))
            throw TvkException(Translated("文件未找到: ") + file);
        const wxString extension = LowerExtension(file);
        if (extension != "orp" && extension != "orxbatch")
            throw TvkException(Translated("未注册的文件类型: .") + extension);
        (extension == "orp" ? anyProject : anyList) = true;
    }
    if (anyList)
    {
        if (anyProject)
            throw TvkException(
                Translated("你已经打开批量列表的多个文件。批量列表只能在没有其它任务的情况下单独地添加。"));
        if (files.size() > 1)
            throw TvkException(Translated("你已打开多个批量列表，但在任何时候只能激活一个批量列表。"));
        if (m_JobRunning)
            ThrowBusyForBatchList();
        OpenBatchList(files.front());
        m_Host.RefreshCommands();
        return;
    }
    std::vector<TorxBatchQueue::Item> jobs;
    for (const wxString& file : files)
    {
        TorxBatchQueue::Item job(new TorxBatchListItem);
        job->fileName = file;
        job->deleteWhenDone = deleteWhenDone;
        jobs.push_back(job);
    }
    m_Jobs.InsertRange(m_Jobs.NumElements(), jobs);
    StartNextJob();
    m_Host.RefreshCommands();
}

void TorxBatchStitcherController::OnStartup()
{
    try
    {
        ProcessCommandLine(m_StartupArguments);
    }
    catch (const TvkAbort&)
    {
    }
    catch (const TvkException& failure)
    {
        m_StartLineRefused = true;
        ShowWarningMessage(failure.GetMessage());
    }
    // Without a user nobody could mend the line, and a job handed over now would be dropped
    // with the host: it ends before it serves.
    if (!m_Host.WaitsForItsUser() &&
        (m_StartLineRefused || (m_CloseWhenDone && !m_JobRunning && FindNextQueuedJob(0) == -1)))
    {
        m_Host.RequestClose();
        return;
    }
    if (!m_SocketPath.empty())
    {
        // The lock keeps every other start from this socket: a socket file there is a dead
        // instance's, which Create replaces.
        // A server that cannot register releases the lock as it goes, so that the next start
        // may serve.
        auto server = std::make_unique<orxBatchStitcherServer>([this](const wxString& text) { PostCommandLine(text); },
                                                               m_ServiceLockFd);
        m_ServiceLockFd = -1;
        if (server->Create(m_SocketPath))
            m_Server = std::move(server);
    }
    m_Host.RefreshCommands();
    StartNextJob();
    m_Started = true;
    m_Host.RefreshCommands();
}
