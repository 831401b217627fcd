// Running the outside AutoPano control-point generator and merging its results.
#include "TorxAutoPanoRunner.h"

#include "TbqFileSystem.h"
#include "TbqPaths.h"
#include "TbqProcessRunnerV2.h"
#include "TbqStringSplitting.h"
#include "TbqTextEncoding.h"
#include "TbqTextFiles.h"
#include "TorxPrivateFolder.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"

#include <wx/filefn.h>

#include <memory>

namespace
{
// Standard error kept for the failure message.
constexpr int kErrorTextLimit = 100000;

wxString Translated(const char* utf8)
{
    return TranslateText(wxString::FromUTF8(utf8));
}

wxString AbsoluteFileName(const wxString& path)
{
    return path.StartsWith("/") ? path : MakeAbsolutePath(path, IncludeTrailingBackslash(wxGetCwd()) + ".");
}

// The name of a file in AutoPano's working folder; one starting like a switch is given as
// "./name", which names the same file and cannot be read as an option.
wxString BareFileName(const wxString& path)
{
    const wxString name = ExtractFileName(path);
    return name.StartsWith("-") ? "./" + name : name;
}

wxString LowerFileName(const wxString& path)
{
    return ExtractFileName(path).Lower();
}
}

TorxAutoPanoRunner::TorxAutoPanoRunner(TorxProject* project, const wxString& temporaryFolder,
                                       const wxString& application, const wxString& options,
                                       const std::vector<int>& imageList, bool showConsole)
    : m_TemporaryFolder(temporaryFolder), m_Application(application), m_Options(options), m_Project(project),
      m_ImageList(imageList), m_ShowConsole(showConsole)
{
}

void TorxAutoPanoRunner::Run(TvkMultiLevelProgress* progress)
{
    if (progress)
        progress->SetText(Translated("运行 Autopano..."));
    TvkProgressLevelScope level(progress, 1);
    level.StepTo(100);
    if (m_ImageList.size() < 2)
        throw TvkException(Translated("该方案至少应该包含二个图像!"));
    for (const int index : m_ImageList)
        TVK_ASSERT(m_Project->IsImageIndex(index));
    m_ImagesFolder = ExtractFilePath(m_Project->images[static_cast<size_t>(m_ImageList[0])]->fileName.Get());
    // Private to this user and removed with its contents when the run ends, however it ends.
    TorxPrivateFolder work(m_TemporaryFolder);
    m_WorkFolder = work.GetPath();
    RunProcess(progress);
    MergeResults();
}

std::vector<wxString> TorxAutoPanoRunner::BuildArguments() const
{
    // The program is the file the command found from this process's folder: a bare name would
    // otherwise be looked up on the search path.
    std::vector<wxString> arguments{AbsoluteFileName(m_Application), "/f"};
    for (const int index : m_ImageList)
    {
        const wxString file = m_Project->images[static_cast<size_t>(index)]->fileName.Get();
        // A bare name of a file elsewhere would name another file in the working folder.
        arguments.push_back(ExtractFilePath(file) == m_ImagesFolder ? BareFileName(file) : AbsoluteFileName(file));
    }
    for (const char* fixed : {"/project:oto", "/allinone"})
        arguments.push_back(fixed);
    arguments.push_back("/path:" + ExcludeTrailingPathSeparator(m_WorkFolder));
    arguments.push_back("/name:panorama");
    SplitArguments(m_Options, arguments);
    return arguments;
}

void TorxAutoPanoRunner::RunProcess(TvkMultiLevelProgress* progress)
{
    TbqProcessRunnerV2 runner;
    int exitCode = 0;
    wxString errorText;
    try
    {
        // With the console shown AutoPano writes to this process's streams: nothing is captured.
        runner.Start(BuildArguments(), m_ShowConsole, m_ImagesFolder);
        wxString* noOutput = nullptr;
        exitCode = runner.CollectOutput(progress, noOutput, &errorText, kErrorTextLimit, *wxConvCurrent);
    }
    catch (...)
    {
        runner.CloseNoThrow();
        throw;
    }
    runner.CloseNoThrow();
    if (exitCode == 0)
        return;
    if (errorText.empty())
        errorText = wxString::Format(Translated("AutoPano 退出，错误代码 %d"), exitCode);
    throw TvkException(Translated("错误运行 AutoPano:\n") + errorText);
}

int TorxAutoPanoRunner::MergeResults()
{
    std::vector<std::unique_ptr<TorxProject>> results;
    for (int n = 0;; ++n)
    {
        const wxString file = m_WorkFolder + "panorama" + wxString::Format("%d", n) + ".oto";
        if (!FileExists(file))
            break;
        results.push_back(std::make_unique<TorxProject>(false));
        ReadProjectFile(ReadTextFile(file, LocalTextConversion()), kProjectFile, *results.back(), false, false, file);
    }
    int added = 0;
    for (const auto& result : results)
        added += MergeAutoPanoControlPoints(*m_Project, *result);
    return added;
}

int MergeAutoPanoControlPoints(TorxProject& project, TorxProject& readProject)
{
    readProject.CheckControlPointImages();
    std::vector<int> matches;
    for (const auto& image : readProject.images)
    {
        const wxString name = LowerFileName(image->fileName.Get());
        int match = -1;
        for (int i = 0; i < project.GetImageCount(); ++i)
            if (LowerFileName(project.images[static_cast<size_t>(i)]->fileName.Get()) == name)
                match = i;
        matches.push_back(match);
    }
    int added = 0;
    for (const auto& point : readProject.controlPoints)
    {
        const int first = matches[static_cast<size_t>(point->image1)];
        const int second = matches[static_cast<size_t>(point->image2)];
        if (first < 0 || second < 0 ||
            project.FindControlPointAt(first, WholePixelOf(point->x1), WholePixelOf(point->y1)) ||
            project.FindControlPointAt(second, WholePixelOf(point->x2), WholePixelOf(point->y2)))
            continue;
        TorxControlPoint fresh;
        fresh.image1 = first;
        fresh.image2 = second;
        fresh.x1 = point->x1;
        fresh.y1 = point->y1;
        fresh.x2 = point->x2;
        fresh.y2 = point->y2;
        project.AddControlPoint(&fresh);
        ++added;
    }
    return added;
}
