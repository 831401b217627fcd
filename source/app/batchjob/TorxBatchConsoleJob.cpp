// The console stitch: one project file stitched under the console progress bar, without windows.
#include "TorxBatchConsoleJob.h"

#include "TbqFileSystem.h"
#include "TvkMultiLevelProgress.h"

#include <algorithm>

TorxBatchConsoleJob::TorxBatchConsoleJob(TorxDataUnit& dataUnit, std::ostream& out, std::ostream& err,
                                         bool terminal)
    : m_Out(out), m_Err(err), m_Terminal(terminal)
{
    m_Context.Init(dataUnit);
    m_Context.SetMessageCallback(&ShowJobMessage, this);
}

void TorxBatchConsoleJob::Run(TvkMultiLevelProgress& progress)
{
    m_Progress = &progress;
    try
    {
        m_OutputFile = m_Context.StitchBatchJob(progress, m_ProjectPath, m_SavePath);
    }
    catch (...)
    {
        m_Progress = nullptr;
        throw;
    }
    m_Progress = nullptr;
}

TvkConsoleRunResult TorxBatchConsoleJob::RunWithConsoleProgress(const wxString& projectPath,
                                                                const wxString& savePath)
{
    m_ProjectPath = projectPath;
    m_SavePath = savePath;
    m_OutputFile.clear();
    m_Out << "Processing " << NativePath(projectPath) << ":\n";
    m_Out.flush();
    TvkStdOutProgress console(m_Out, m_Err, m_Terminal);
    const TvkConsoleRunResult result = console.Run(&RunJob, this);
    const wxString written = WrittenFileToReport();
    if (!result.outcome.aborted && result.outcome.error.empty() && !written.empty())
        m_Out << NativePath(written) << "\n";
    m_Out.flush();
    return result;
}

// The scripts that run us open the last line as the panorama, so it names a file this run
// wrote: the primary output when the project's outputs include it (layers only, or HDR
// without the tone-mapped panorama, leave it out), else the first file written.
wxString TorxBatchConsoleJob::WrittenFileToReport() const
{
    const std::vector<wxString>& written = m_Context.GetWrittenFiles();
    if (std::find(written.begin(), written.end(), m_OutputFile) != written.end())
        return m_OutputFile;
    return written.empty() ? wxString() : written.front();
}

void TorxBatchConsoleJob::RunJob(TvkMultiLevelProgress* progress, void* job)
{
    static_cast<TorxBatchConsoleJob*>(job)->Run(*progress);
}

void TorxBatchConsoleJob::ShowJobMessage(void* job, const wxString& message, bool)
{
    auto* self = static_cast<TorxBatchConsoleJob*>(job);
    if (self->m_Progress)
        self->m_Progress->SetText(message);
}
