// What a batch job works with, built once from the data unit's settings, and the body of one
// job: load a project file and stitch it.
#include "TorxBatchJobContext.h"

#include "TbqConfig.h"
#include "TbqTextEncoding.h"
#include "TorxDataUnit.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"

namespace
{
wxString Translated(const char* text)
{
    return TranslateText(wxString::FromUTF8(text));
}

// Closes the job's progress level however the job ends.
class JobLevel
{
public:
    explicit JobLevel(TvkMultiLevelProgress& progress) : m_Progress(progress) { m_Progress.Push(); }
    ~JobLevel() { m_Progress.Pop(); }
    JobLevel(const JobLevel&) = delete;
    JobLevel& operator=(const JobLevel&) = delete;

private:
    TvkMultiLevelProgress& m_Progress;
};
}

TorxBatchJobContext::TorxBatchJobContext() : m_Project(true) {}

void TorxBatchJobContext::Init(TorxDataUnit& dataUnit)
{
    dataUnit.ConfigureStitcher(m_StitcherSettings);
    m_AllowOver4GB = dataUnit.GetConfig().GetValue("AllowOver4GB").AsBool();
    m_Inited = true;
}

void TorxBatchJobContext::SetMessageCallback(MessageCallback callback, void* user)
{
    m_OnMessage = callback;
    m_MessageUser = user;
}

wxString TorxBatchJobContext::StitchBatchJob(TvkMultiLevelProgress& progress, const wxString& projectFile,
                                              const wxString&)
{
    TVK_ASSERT(m_Inited);
    JobLevel level(progress);
    progress.SetText(Translated("加载方案..."));
    LoadProject(projectFile);
    if (m_Project.defaults.batchAlign)
        throw TvkException(Translated("这个版本还不能批量对准方案；请关闭方案的批量对准设置后再拼接。"));
    if (!m_Project.defaults.batchStitch)
        return wxString();
    return Stitch(progress, projectFile);
}

void TorxBatchJobContext::LoadProject(const wxString& projectFile)
{
    TorxProject loaded(true);
    ReadProjectFile(ReadTextFileLines(projectFile), kProjectFile, loaded, true, false, projectFile);
    m_Project = loaded;
}

wxString TorxBatchJobContext::Stitch(TvkMultiLevelProgress& progress, const wxString& projectFile)
{
    m_Project.CheckOutputLimits(projectFile, false, m_AllowOver4GB);
    progress.StepTo(100);
    if (m_Project.stitcher != kOwnStitcher)
    {
        m_PanoramaTools.progress = &progress;
        return m_PanoramaTools.Stitch(m_Project, projectFile, false, false);
    }
    m_StitcherSettings.progress = &progress;
    m_StitcherSettings.panoramaToolsWarp.owner = nullptr;
    return m_StitcherSettings.StitchProject(m_Project, projectFile, false, nullptr, nullptr);
}

void TorxBatchJobContext::Report(const wxString& message)
{
    if (m_OnMessage)
        m_OnMessage(m_MessageUser, message, true);
}
