// The rowA shots of examples/rowA: their true orientations, the shots as a project, and
// control points mapped with the true orientations.
#pragma once

#include "TorxProject.h"
#include "TvkPointMapping.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

inline const std::string kRowA = ORVEX_SOURCE_DIR "/examples/rowA/";

struct Shot
{
    std::string file;
    double yaw;
    double pitch;
    double roll;
    double hfov;
};

// The shots and their true orientations from truth.txt.
inline std::vector<Shot> ReadTruth()
{
    std::vector<Shot> shots;
    std::ifstream truth(kRowA + "truth.txt");
    std::string line;
    while (std::getline(truth, line))
    {
        Shot shot;
        if (std::sscanf(line.c_str(), "%*s yaw=%lf pitch=%lf roll=%lf hfov=%lf", &shot.yaw, &shot.pitch, &shot.roll,
                        &shot.hfov) != 4)
            continue;
        shot.file = line.substr(0, line.find(' '));
        shots.push_back(shot);
    }
    return shots;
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

// The shots as a project: paths in the folder, the lens of the truth, no own values.
inline void AddShots(TorxProject& project, const std::vector<Shot>& shots, const std::string& folder)
{
    for (const Shot& shot : shots)
    {
        TorxImage& image = *project.AppendImage();
        image.fileName.Set(wxString::FromUTF8(folder + shot.file));
        image.width = 1200;
        image.height = 900;
    }
    project.lens.hfov = shots[0].hfov;
    project.SyncLinkedImageValues();
}

// Points of a grid in each shot, mapped into the next one with the true orientations.
inline void AddTruePoints(TorxProject& project, const std::vector<Shot>& shots)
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
                point.x2 = static_cast<int>(std::floor(toX));
                point.y2 = static_cast<int>(std::floor(toY));
                project.AddControlPoint(&point);
            }
}
