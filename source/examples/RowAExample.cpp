// The rowA example's shots, their project and its project file.
#include "RowAExample.h"

#include "TbqTextFiles.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <cstdio>
#include <sstream>

namespace rowa
{
std::vector<Shot> ReadTruth(const wxString& truthFile)
{
    std::vector<Shot> shots;
    std::istringstream truth(ReadTextFile(truthFile, wxConvUTF8).utf8_string());
    std::string line;
    while (std::getline(truth, line))
    {
        Shot shot;
        if (std::sscanf(line.c_str(), "%*s yaw=%lf pitch=%lf roll=%lf hfov=%lf exposure_factor=%lf", &shot.yaw,
                        &shot.pitch, &shot.roll, &shot.hfov, &shot.exposure) != 5)
            continue;
        shot.file = line.substr(0, line.find(' '));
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

wxString MakeRowAProjectFile(const wxString& truthFolder)
{
    const std::vector<Shot> shots = ReadTruth(truthFolder + "truth.txt");
    if (shots.empty())
        throw TvkException(TranslateText(wxString::FromUTF8("无效的文件格式")) + ": " + truthFolder + "truth.txt");
    TorxProject project(false);
    AddShots(project, shots, truthFolder.utf8_string());
    SetTrueOrientations(project, shots);
    SetReferencePanorama(project, 2400);
    project.outputSettings.outputFileType = kOwnTypeJpeg;
    // Relative to the project file, so that the committed file stitches in every clone.
    project.outputSettings.outputFile = "rowA-panorama.jpg";
    // Alignment comes later; the truth's orientations are stitched as they are.
    project.defaults.batchAlign = false;
    project.defaults.batchStitch = true;
    return WriteProjectFile(project, kProjectFile, truthFolder + "rowA.orp");
}
}
