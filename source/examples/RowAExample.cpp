// The rowA example's shots, their project and its project file.
#include "RowAExample.h"

#include "TbqTextFiles.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace rowa
{
namespace
{
[[noreturn]] void ThrowBadTruth(const wxString& truthFile, size_t lineNumber = 0)
{
    wxString where = truthFile;
    if (lineNumber > 0)
        where << ":" << lineNumber;
    throw TvkException(TranslateText(wxString::FromUTF8("无效的文件格式")) + ": " + where);
}
}

std::vector<Shot> ReadTruth(const wxString& truthFile)
{
    std::vector<Shot> shots;
    std::istringstream truth(ReadTextFile(truthFile, wxConvUTF8).utf8_string());
    std::string line;
    for (size_t lineNumber = 1; std::getline(truth, line); ++lineNumber)
    {
        // Only shots are described by key=value words; the reference rendering's line is prose.
        if (line.find('=') == std::string::npos)
            continue;
        // A shot line that does not parse whole (cut short, a value that is no number, more
        // words) would drop or distort a shot of a project that still stitches.
        Shot shot;
        int end = -1;
        const bool parsed =
            std::sscanf(line.c_str(), "%*s yaw=%lf pitch=%lf roll=%lf hfov=%lf exposure_factor=%lf %n", &shot.yaw,
                        &shot.pitch, &shot.roll, &shot.hfov, &shot.exposure, &end) == 5 &&
            end == static_cast<int>(line.size());
        if (!parsed || !std::isfinite(shot.yaw) || !std::isfinite(shot.pitch) || !std::isfinite(shot.roll) ||
            !(shot.hfov > 0 && shot.hfov < 180) || !(shot.exposure > 0 && std::isfinite(shot.exposure)))
            ThrowBadTruth(truthFile, lineNumber);
        shot.file = line.substr(0, line.find_first_of(" \t"));
        if (shot.file.find('=') != std::string::npos)
            ThrowBadTruth(truthFile, lineNumber);
        shots.push_back(shot);
    }
    return shots;
}

void AddShots(TorxProject& project, const std::vector<Shot>& shots, const std::string& folder)
{
    for (const Shot& shot : shots)
    {
        TorxImage& image = *project.AppendImage();
        image.fileName.Set(wxString::FromUTF8(folder + shot.file));
        image.width = 1200;
        image.height = 900;
    }
    if (shots.empty())
        return;
    project.lens.hfov = shots[0].hfov;
    project.SyncLinkedImageValues();
}

void SetTrueOrientations(TorxProject& project, const std::vector<Shot>& shots)
{
    for (size_t i = 0; i < shots.size() && i < project.images.size(); ++i)
    {
        TorxImage& image = *project.images[i];
        image.yaw = shots[i].yaw;
        image.pitch = shots[i].pitch;
        image.roll = shots[i].roll;
    }
}

void SetReferencePanorama(TorxProject& project, int width)
{
    project.outputSettings.projection = 2;
    project.outputSettings.hfov = 100;
    project.outputWidth = width;
    project.outputHeight = width / 2;
    project.UpdateVfovFromHfov();
    project.stitcher = kOwnStitcher;
    project.blender = 0;
}

namespace
{
// The truth's shots in the reference's panorama, written by the own stitcher as JPEG.
void MakeShotsProject(const wxString& truthFolder, TorxProject& project, std::vector<Shot>& shots)
{
    shots = ReadTruth(truthFolder + "truth.txt");
    if (shots.empty())
        ThrowBadTruth(truthFolder + "truth.txt");
    // The shots share one lens in the project; another field of view would be lost.
    for (const Shot& shot : shots)
        if (shot.hfov != shots[0].hfov)
            ThrowBadTruth(truthFolder + "truth.txt");
    AddShots(project, shots, truthFolder.utf8_string());
    SetReferencePanorama(project, 2400);
    project.outputSettings.outputFileType = kOwnTypeJpeg;
    project.defaults.batchStitch = true;
}
}

wxString MakeRowAProjectFile(const wxString& truthFolder)
{
    TorxProject project(false);
    std::vector<Shot> shots;
    MakeShotsProject(truthFolder, project, shots);
    SetTrueOrientations(project, shots);
    // Relative to the project file, so that the committed file stitches in every clone.
    project.outputSettings.outputFile = "rowA-panorama.jpg";
    // The truth's orientations are stitched as they are.
    project.defaults.batchAlign = false;
    return WriteProjectFile(project, kProjectFile, truthFolder + "rowA.orp");
}

wxString MakeRowAUnalignedProjectFile(const wxString& truthFolder)
{
    TorxProject project(false);
    std::vector<Shot> shots;
    MakeShotsProject(truthFolder, project, shots);
    project.outputSettings.outputFile = "rowA-unaligned-panorama.jpg";
    TorxProjectDefaults& align = project.defaults;
    align.batchAlign = true;
    align.generateControlPoints = align.optimize = align.optimizePrealign = align.straighten = true;
    align.fit = align.chooseProjection = align.setOptimumSize = align.optimizeExposure = false;
    return WriteProjectFile(project, kProjectFile, truthFolder + "rowA-unaligned.orp");
}
}
