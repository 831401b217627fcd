// The rowA shots of the examples folder: their true orientations, their warper description,
// the shots as a project with its script, and control points mapped with the truth.
#pragma once

#include "ProjectFileTestSupport.h"
#include "../../examples/RowAExample.h"
#include "TbqTextFiles.h"
#include "TestPaths.h"
#include "TorxProject.h"
#include "TvkPointMapping.h"
#include "TvkWarpImageParams.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace rowa
{
// The rowA folder with a trailing slash, as a string (kRowA + "truth.txt"). Its path is found
// when first used, since test programs do no work before main.
struct RowAFolder
{
    operator std::string() const
    {
        return std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/";
    }
    friend std::string operator+(const RowAFolder& folder, const std::string& name)
    {
        return std::string(folder) + name;
    }
};
inline constexpr RowAFolder kRowA{};

// The shots, their true orientations and exposures from truth.txt.
inline std::vector<Shot> ReadTruth()
{
    return ReadTruth(wxString::FromUTF8(kRowA + "truth.txt"));
}

inline TvkWarpImageParams ShotParams(const Shot& shot)
{
    TvkWarpImageParams params;
    params.width = 1200;
    params.height = 900;
    params.cropRight = 1200;
    params.cropBottom = 900;
    params.hfov = shot.hfov;
    params.yaw = shot.yaw;
    params.pitch = shot.pitch;
    params.roll = shot.roll;
    return params;
}

// The panorama of the reference rendering: 2400 x 1200 equirectangular, 100 degrees wide,
// every shot at its true yaw, rendered by the Panorama Tools stitcher as the file type given.
inline void SetRowAPanorama(TorxProject& project, const std::vector<Shot>& shots, int panoramaToolsFileType)
{
    for (size_t i = 0; i < shots.size(); ++i)
        project.images[i]->yaw = shots[i].yaw;
    project.outputSettings.projection = 2;
    project.outputSettings.hfov = 100;
    project.outputWidth = 2400;
    project.outputHeight = 1200;
    project.stitcher = 2;
    project.outputSettings.panoramaToolsFileType = panoramaToolsFileType;
}

// The shots copied into the folder and the stitcher script of their panorama, written there
// as "script.txt" for the Panorama Tools file type given; returns the script's path.
inline wxString WriteRowAScript(TemporaryFolder& folder, const std::vector<Shot>& shots, int panoramaToolsFileType)
{
    for (const Shot& shot : shots)
        std::filesystem::copy_file(kRowA + shot.file, folder.Native(shot.file));
    TorxProject project(false);
    AddShots(project, shots, folder.Native() + "/");
    SetRowAPanorama(project, shots, panoramaToolsFileType);
    const wxString script = folder.Path("script.txt");
    WriteTextFile(WriteProjectFile(project, kStitcherScript, ""), script, wxConvUTF8);
    return script;
}

// Points of a grid in each shot, mapped into the next one with the true orientations: the
// pixels holding the mapped centres, or with wholePixels false the mapped positions themselves
// (a pixel's centre is at + 0.5).
inline void AddTruePoints(TorxProject& project, const std::vector<Shot>& shots, bool wholePixels = true)
{
    for (size_t i = 0; i + 1 < shots.size(); ++i)
        for (int gx = 0; gx < 5; ++gx)
            for (int gy = 0; gy < 4; ++gy)
            {
                const double x = 700.5 + 100 * gx;
                const double y = 100.5 + 230 * gy;
                double toX = 0;
                double toY = 0;
                if (!MapPoint(ShotParams(shots[i]), ShotParams(shots[i + 1]), x, y, toX, toY) || toX < 0 ||
                    toX >= 1200 || toY < 0 || toY >= 900)
                    continue;
                TorxControlPoint point;
                point.image1 = static_cast<int>(i);
                point.image2 = static_cast<int>(i + 1);
                point.x1 = static_cast<int>(x);
                point.y1 = static_cast<int>(y);
                point.x2 = wholePixels ? std::floor(toX) : toX - 0.5;
                point.y2 = wholePixels ? std::floor(toY) : toY - 0.5;
                project.AddControlPoint(&point);
            }
}

// Moves the second end of every fifth point (from index 2), at most two per image pair, by 40
// pixels; the indices of the moved points.
inline std::set<std::int32_t> MoveSomePoints(TorxProject& project)
{
    std::set<std::int32_t> moved;
    std::map<int, int> movedPerPair;
    for (std::size_t k = 0; k < project.controlPoints.size(); ++k)
    {
        TorxControlPoint& point = *project.controlPoints[k];
        if (movedPerPair[point.image1] < 2 && k % 5 == 2)
        {
            point.x2 += 40;
            ++movedPerPair[point.image1];
            moved.insert(static_cast<std::int32_t>(k));
        }
    }
    return moved;
}
}
