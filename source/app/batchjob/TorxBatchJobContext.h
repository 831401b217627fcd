// What a batch job works with, built once from the data unit's settings, and the body of one
// job: load a project file and stitch it.
#pragma once

#include "TbqPanoramaToolsBridge.h"
#include "TbqStitcherSettings.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"

#include <wx/string.h>

#include <vector>

class TorxDataUnit;
class TvkMultiLevelProgress;

// The file a job of the project, once loaded, writes the aligned project to and names the
// outputs of its stitch after: the save path when the project asks for alignment and one is
// given, else the project file.
wxString ProjectFileOfStitch(const TorxProject& project, const wxString& projectFile, const wxString& savePath);

class TorxBatchJobContext
{
public:
    // Receives the warnings of a job.
    using MessageCallback = void (*)(void* user, const wxString& message, bool isWarning);

    TorxBatchJobContext();
    ~TorxBatchJobContext();
    TorxBatchJobContext(const TorxBatchJobContext&) = delete;
    TorxBatchJobContext& operator=(const TorxBatchJobContext&) = delete;

    // Copies the stitchers' settings and the options a job reads (later changes of the
    // options do not reach the context) and starts the bitmap collection on the context's
    // project.
    void Init(TorxDataUnit& dataUnit);
    void SetMessageCallback(MessageCallback callback, void* user);

    // Loads the project file into the context's project, aligns it and stitches it as the
    // project asks; returns the primary output file, empty when nothing was stitched. The
    // aligned project is written to the save path, or over the project file when that is
    // empty, and that file is the project's for the stitch. A source image that cannot be read
    // fails the alignment before anything is written. The progress level the job opens is
    // closed again on every way out.
    wxString StitchBatchJob(TvkMultiLevelProgress& progress, const wxString& projectFile, const wxString& savePath);

    // The files the last job's stitch saved, in order; empty when it saved none.
    const std::vector<wxString>& GetWrittenFiles() const { return m_WrittenFiles; }

    // The last job's project, kept until the next job replaces it.
    TorxProject& GetProject() { return m_Project; }

private:
    void LoadProject(const wxString& projectFile);
    // Writes the aligned project to target only when every image was connected.
    void Align(TvkMultiLevelProgress& progress, const wxString& target, bool stitch);
    void ReportStitchWarnings();
    // A warning for the message callback.
    void Report(const wxString& message);
    wxString Stitch(TvkMultiLevelProgress& progress, const wxString& projectFile);

    TbqPanoramaToolsBridge m_PanoramaTools;
    TbqStitcherSettings m_StitcherSettings;
    TorxProject m_Project;
    std::vector<wxString> m_WrittenFiles;
    // Declared after the project, which it must not outlive.
    TorxProjectBitmapCollection m_Bitmaps;
    bool m_AllowOver4GB = false;
    int m_NumCPsPerImagePair = 0;
    int m_NumCPsPerProject = 0;
    int m_NumThreads = 0;
    bool m_Inited = false;
    MessageCallback m_OnMessage = nullptr;
    void* m_MessageUser = nullptr;
};
