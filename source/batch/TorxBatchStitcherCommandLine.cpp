// The batch stitcher's command lines: those handed over by other instances, the one it was
// started with, the checks of the files they name, and the service that receives them.
#include "TorxBatchStitcherController.h"

#include "TbqBatchStitcherIpc.h"
#include "TbqFileSystem.h"
#include "TbqMessageBoxes.h"
#include "TbqPaths.h"
#include "TorxBatchCommandLine.h"
#include "TvkException.h"

#include <wx/app.h>

wxDEFINE_EVENT(orxEVT_BATCHSTITCHER_COMMANDLINE, wxThreadEvent);

namespace
{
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
    // The sender's folder is not known here: its files come absolute.
    ProcessArguments(SplitBatchCommandLine(text), wxString());
}

void TorxBatchStitcherController::ProcessCommandLine(const std::vector<wxString>& arguments)
{
    ProcessArguments(arguments, CurrentFolderOrEmpty());
}

void TorxBatchStitcherController::ProcessArguments(const std::vector<wxString>& arguments, const wxString& baseFolder)
{
    const TorxBatchRequest request = ReadBatchRequest(arguments, baseFolder);
    AddFiles(request.files, request.deleteWhenDone);
    SetCloseWhenDone(request.closeWhenDone);
}

void TorxBatchStitcherController::AddFiles(const std::vector<wxString>& files, bool deleteWhenDone)
{
    if (files.empty())
        return;
    if (CheckBatchFiles(files))
    {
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
