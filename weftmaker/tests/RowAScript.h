// The stitcher script of the rowA shots (examples/rowA), for tests and benchmarks.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rowa_script
{
struct Shot
{
    std::string file;
    double yaw;
};

// The shots and their yaws from truth.txt.
inline std::vector<Shot> Shots(const std::string& rowAFolder)
{
    std::vector<Shot> shots;
    std::ifstream truth(rowAFolder + "/truth.txt");
    for (std::string line; std::getline(truth, line);)
    {
        double yaw = 0;
        if (std::sscanf(line.c_str(), "%*s yaw=%lf", &yaw) == 1)
            shots.push_back({line.substr(0, line.find(' ')), yaw});
    }
    return shots;
}

// Writes "script.txt" into folder for the panorama (equirectangular, 100 degrees wide) in the
// format text given; the shots are copied there unless other image names are given. Its path.
inline std::string Write(const std::string& rowAFolder, const std::string& folder, int width, int height,
                         const std::string& format, const std::vector<std::string>& imageNames = {})
{
    std::ostringstream script;
    script << "p f2 w" << width << " h" << height << " v100 n\"" << format << "\"\nm g1 i0\n\n";
    const std::vector<Shot> shots = Shots(rowAFolder);
    for (std::size_t i = 0; i < shots.size(); ++i)
    {
        const std::string name = imageNames.empty() ? shots[i].file : imageNames[i];
        if (imageNames.empty())
            std::filesystem::copy_file(rowAFolder + "/" + shots[i].file, folder + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        script << "o f0 w1200 h900 v40 y" << shots[i].yaw << " p0 r0 n\"" << name << "\"\n";
    }
    const std::string path = folder + "/script.txt";
    std::ofstream(path) << script.str();
    return path;
}
}
