// The console stitch: one project file stitched under the console progress bar, without windows.
#pragma once

#include "TorxBatchJobContext.h"
#include "TvkStdOutProgress.h"

#include <wx/string.h>

#include <iostream>

class TorxDataUnit;
class TvkMultiLevelProgress;

class TorxBatchConsoleJob
{
public:
    // The streams stand for standard output and standard error; terminal says whether the
    // output stream is a terminal, where the bar redraws itself in place.
    explicit TorxBatchConsoleJob(TorxDataUnit& dataUnit, std::ostream& out = std::cout, std::ostream& err = std::cerr,
                                 bool terminal = true);
    TorxBatchConsoleJob(const TorxBatchConsoleJob&) = delete;
    TorxBatchConsoleJob& operator=(const TorxBatchConsoleJob&) = delete;

    // Runs the job with the progress; its failures pass on.
    void Run(TvkMultiLevelProgress& progress);
    // Prints "Processing <project>:" and runs the job under the console bar, which reports
    // a failure or a cancel on the error stream. On success a file the stitch wrote (the
    // primary output when written) is the last line of the output stream, for the scripts
    // that run us; a run that wrote nothing names nothing.
    TvkConsoleRunResult RunWithConsoleProgress(const wxString& projectPath, const wxString& savePath);

private:
    static void RunJob(TvkMultiLevelProgress* progress, void* job);
    static void ShowJobMessage(void* job, const wxString& message, bool isWarning);
    wxString WrittenFileToReport() const;

    wxString m_ProjectPath;
    wxString m_SavePath;
    TorxBatchJobContext m_Context;
    TvkMultiLevelProgress* m_Progress = nullptr;
    wxString m_OutputFile;
    std::ostream& m_Out;
    std::ostream& m_Err;
    bool m_Terminal;
};
