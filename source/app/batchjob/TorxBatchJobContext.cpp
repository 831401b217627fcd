// What a batch job works with, built once from the data unit's settings, and the body of one
// job: load a project file, align it and stitch it.
#include "TorxBatchJobContext.h"

#include "TbqConfig.h"
#include "TbqFileSystem.h"
#include "TbqTextEncoding.h"
#include "TorxAlignProject.h"
#include "TorxDataUnit.h"
#include "TorxOutputSizeLimits.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TorxProjectFiles.h"
#include "TorxStitchWarnings.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkParameterUncertainty.h"
#include "TvkTranslation.h"

namespace
{
wxString Translated(const char* text)
{
    return TranslateText(wxString::FromUTF8(text));
}

// Judged on the points as the alignment placed them, to a fraction of a pixel, against their
// own residuals: the saved whole pixels would add their rounding to every error.
bool PointsPinTheAlignment(TorxProject& project)
{
    TvkOptimizerModel model;
    model.SetupFromProject(project, false);
    return IsTrustedAlignment(EstimateStandardErrors(model));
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

wxString ProjectFileOfStitch(const TorxProject& project, const wxString& projectFile, const wxString& savePath)
{
    return project.defaults.batchAlign && !savePath.empty() ? savePath : projectFile;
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
    TbqConfig& config = dataUnit.GetConfig();
    m_AllowOver4GB = config.GetValue("AllowOver4GB").AsBool();
    m_NumCPsPerImagePair = config.GetValue("CPGeneratorNumCPsPerImagePair").AsInt();
    m_NumCPsPerProject = config.GetValue("CPGeneratorNumCPsPerProject").AsInt();
    m_NumThreads = config.GetValue("NumThreads").AsInt();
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
                                              const wxString& savePath)
{
    TVK_ASSERT(m_Inited);
    JobScope scope(progress, m_Bitmaps);
    m_WrittenFiles.clear();
    progress.SetText(Translated("加载方案..."));
    LoadProject(projectFile);
    // Generation marks the project for stitching; the job keeps to what the file asked.
    const bool stitch = m_Project.defaults.batchStitch;
    const wxString target = ProjectFileOfStitch(m_Project, projectFile, savePath);
    // An output size that the alignment keeps is checked before the sources are read for it.
    const bool sizeChosenByAlignment = m_Project.defaults.batchAlign && m_Project.defaults.setOptimumSize;
    if (stitch && !sizeChosenByAlignment)
        CheckOutputSizeLimits(m_Project);
    if (m_Project.defaults.batchAlign)
        Align(progress, target, stitch);
    if (!stitch)
        return wxString();
    return Stitch(progress, target);
}

void TorxBatchJobContext::Align(TvkMultiLevelProgress& progress, const wxString& target, bool stitch)
{
    const bool generate = m_Project.defaults.generateControlPoints;
    if (generate && m_Project.GetImageCount() == 1)
        Report(Translated("未能生成控制点，因为只有一个图像。"));
    m_Bitmaps.SetPreviewOptions(true, false, false);
    progress.StepTo(stitch ? 50 : 100);
    // A source that cannot be read ends the job before any file is written: aligned on
    // placeholders, the project would be overwritten with an alignment of nothing.
    m_Bitmaps.LoadAllSourceImages(&progress);
    AlignProject(&progress, m_Project, m_Bitmaps, m_NumCPsPerImagePair, m_NumCPsPerProject, m_NumThreads);
    // An alignment that left images unconnected, or whose points do not pin it, is no result
    // to keep: written back, it would replace the photographer's project with orientations
    // nobody can trust.
    const bool disconnected = generate && m_Project.HasDisconnectedImages();
    // One image has nothing to be placed against.
    const bool loose = !disconnected && generate && m_Project.defaults.optimize && m_Project.GetImageCount() > 1 &&
                       !PointsPinTheAlignment(m_Project);
    if (disconnected || loose)
    {
        // Without a stitch the aligned project is the job's only result and it is not written:
        // a warning and success would report the failure as done.
        if (!stitch || m_Project.defaults.batchStitchOnlyIfControlPoints)
            throw TvkException(Translated(disconnected ? "未能为全部图像找到控制点；此时未拼接全景图。"
                                                       : "控制点不足以确定图像的位置；此时未拼接全景图。"));
        Report(Translated(disconnected ? "未能为全部图像找到控制点；全景图结果包含未对准的图像。请在 Orvex 里打开方案去添加缺少的控制点。"
                                       : "控制点不足以确定图像的位置；全景图结果可能没有对准。请在 Orvex 里打开方案去添加控制点。"));
        return;
    }
    WriteProjectToFile(target, m_Project);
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
    // The own renderer handles both of its warps (stitchers 0 and 1); only the outside
    // script stitcher goes through the Panorama Tools scripts.
    if (m_Project.stitcher == kWeftmaker)
    {
        m_PanoramaTools.progress = &progress;
        const wxString output = m_PanoramaTools.Stitch(m_Project, projectFile, false, false);
        // The scripts make only the panorama itself.
        if (FileExists(output))
            m_WrittenFiles.push_back(output);
        return output;
    }
    m_StitcherSettings.bitmapCollection = &m_Bitmaps;
    m_StitcherSettings.progress = &progress;
    m_StitcherSettings.panoramaToolsWarp.owner = nullptr;
    const wxString primary = m_StitcherSettings.StitchProject(m_Project, projectFile, false, nullptr, nullptr);
    m_WrittenFiles = m_StitcherSettings.writtenFiles;
    return primary;
}

// Nobody is there to silence a warning, so the option names that come with them are not used.
void TorxBatchJobContext::ReportStitchWarnings()
{
    std::vector<wxString> messages;
    std::vector<wxString> names;
    CollectStitchWarnings(m_Project, messages, names, false);
    for (const wxString& message : messages)
        Report(message);
}

void TorxBatchJobContext::Report(const wxString& message)
{
    if (m_OnMessage)
        m_OnMessage(m_MessageUser, message, true);
}
