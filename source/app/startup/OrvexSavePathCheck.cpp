// The "-savepts" file of a console stitch, checked before the job runs.
#include "OrvexSavePathCheck.h"

#include "OrvexCommandLine.h"
#include "OrvexUsageError.h"
#include "TbqFileUtilities.h"
#include "TbqTextEncoding.h"
#include "TbqPanoramaToolsBridge.h"
#include "TorxBatchJobContext.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"

#include <algorithm>
#include <vector>

void CheckConsoleSavePath(const wxString& projectFile, const wxString& savePath)
{
    if (savePath.empty())
        return;
    // Read as the job reads it, so that the outputs are named as its stitch names them.
    TorxProject project(true);
    ReadProjectFile(ReadTextFileLines(projectFile), kProjectFile, project, true, false, projectFile);
    try
    {
        project.CheckNotSourceImage(savePath);
    }
    catch (const TvkException& refusal)
    {
        // The command line named the wrong file; nothing failed yet.
        throw OrvexUsageError(refusal.GetMessage());
    }
    if (!project.defaults.batchStitch)
        return;
    std::vector<wxString> outputs;
    project.GetOutputFileList(outputs, ProjectFileOfStitch(project, projectFile, savePath), false);
    const auto isSavePath = [&](const wxString& output) { return IsSameFile(savePath, output); };
    const bool leftover = project.stitcher == kWeftmaker && IsStitcherLeftover(savePath);
    if (leftover || std::any_of(outputs.begin(), outputs.end(), isSavePath))
        throw OrvexUsageError(kSavePathUsage);
}
