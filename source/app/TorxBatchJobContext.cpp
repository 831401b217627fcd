// What a batch job works with, built once from the data unit's settings, and the body of one
// job: load a project file and stitch it.
#include "TorxBatchJobContext.h"

#include "TbqConfig.h"
#include "TbqTextEncoding.h"
#include "TorxDataUnit.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TorxStitchWarnings.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"

namespace
{
wxString Translated(const char* text)
{
    return TranslateText(wxString::FromUTF8(text));
}

// Opens the job's progress level; however the job ends, the collection keeps no bitmap for
// it and the level is closed.
class JobScope
{
public:
    JobScope(TvkMultiLevelProgress& progress, TorxProjectBitmapCollection& bitmaps)
        : m_Progress(progress), m_Bitmaps(bitmaps)
    {
        m_Progress.Push();
    }
    ~JobScope()
    {
        m_Bitmaps.SetPreviewOptions(false, false, false);
        m_Progress.Pop();
    }
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;

private:
    TvkMultiLevelProgress& m_Progress;
    TorxProjectBitmapCollection& m_Bitmaps;
};
}

TorxBatchJobContext::TorxBatchJobContext() : m_Project(true) {}

TorxBatchJobContext::~TorxBatchJobContext()
{
    m_Bitmaps.Detach();
}

void TorxBatchJobContext::Init(TorxDataUnit& dataUnit)
{
    dataUnit.ConfigurePanoToolsStitcher(m_PanoramaTools);
    dataUnit.ConfigureStitcher(m_StitcherSettings);
    m_AllowOver4GB = dataUnit.GetConfig().GetValue("AllowOver4GB").AsBool();
    m_Bitmaps.SetProject(&m_Project);
    m_Bitmaps.SetPreviewOptions(false, false, false);
    m_Bitmaps.Start();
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
    JobScope scope(progress, m_Bitmaps);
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
    ReportStitchWarnings();
    progress.StepTo(100);
    if (m_Project.stitcher != kOwnStitcher)
    {
        m_PanoramaTools.progress = &progress;
        return m_PanoramaTools.Stitch(m_Project, projectFile, false, false);
    }
    m_StitcherSettings.bitmapCollection = &m_Bitmaps;
    m_StitcherSettings.progress = &progress;
    m_StitcherSettings.panoramaToolsWarp.owner = nullptr;
    return m_StitcherSettings.StitchProject(m_Project, projectFile, false, nullptr, nullptr);
}

// Nobody is there to silence a warning, so the option names that come with them are not used.
void TorxBatchJobContext::ReportStitchWarnings()
{
    std::vector<wxString> messages;
    std::vector<wxString> names;
    CollectStitchWarnings(m_Project, messages, names, false);
    if (!m_OnMessage)
        return;
    for (const wxString& message : messages)
        m_OnMessage(m_MessageUser, message, true);
}
