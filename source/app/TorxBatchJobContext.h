// What a batch job works with, built once from the data unit's settings, and the body of one
// job: load a project file and stitch it.
#pragma once

#include "TbqPanoramaToolsBridge.h"
#include "TbqStitcherSettings.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"

#include <wx/string.h>

class TorxDataUnit;
class TvkMultiLevelProgress;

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

    // Loads the project file into the context's project and stitches it when the project asks
    // for that; returns the primary output file, empty when nothing was stitched. A save path
    // takes the place of the project file once the project is aligned. The progress level the
    // job opens is closed again on every way out.
    wxString StitchBatchJob(TvkMultiLevelProgress& progress, const wxString& projectFile, const wxString& savePath);

    // The last job's project, kept until the next job replaces it.
    TorxProject& GetProject() { return m_Project; }

private:
    void LoadProject(const wxString& projectFile);
    void ReportStitchWarnings();
    wxString Stitch(TvkMultiLevelProgress& progress, const wxString& projectFile);

    TbqPanoramaToolsBridge m_PanoramaTools;
    TbqStitcherSettings m_StitcherSettings;
    TorxProject m_Project;
    // Declared after the project, which it must not outlive.
    TorxProjectBitmapCollection m_Bitmaps;
    bool m_AllowOver4GB = false;
    bool m_Inited = false;
    MessageCallback m_OnMessage = nullptr;
    void* m_MessageUser = nullptr;
};
