// Fixtures of the Weftmaker tests: a private folder, the rowA shots with their script, runs
// of the built program and the temporary files a run may leave.
#pragma once

#include "OutsideProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace weftest
{
namespace fs = std::filesystem;

class Folder
{
public:
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "weftmaker-test-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

    // The names of the folder's files, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Temporary files of a run still present.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> left;
        for (const std::string& name : Names())
            if (name.rfind("_Weftmaker_tmp_", 0) == 0)
                left.push_back(name);
        return left;
    }

private:
    std::string m_path;
};

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct Shot
{
    std::string file;
    double yaw;
};

// The rowA shots and their yaws from truth.txt.
inline std::vector<Shot> RowAShots()
{
    std::vector<Shot> shots;
    std::ifstream truth(oracle::SourcePath("examples/rowA/truth.txt"));
    for (std::string line; std::getline(truth, line);)
    {
        double yaw = 0;
        if (std::sscanf(line.c_str(), "%*s yaw=%lf", &yaw) == 1)
            shots.push_back({line.substr(0, line.find(' ')), yaw});
    }
    return shots;
}

// The stitcher script of the rowA panorama (equirectangular, 100 degrees wide) for the format
// text given, with the shots copied into the folder under their names (or the names given).
inline std::string WriteRowAScript(const Folder& folder, int width, int height, const std::string& format,
                                   const std::vector<std::string>& imageNames = {})
{
    std::ostringstream script;
    script << "p f2 w" << width << " h" << height << " v100 n\"" << format << "\"\nm g1 i0\n\n";
    const std::vector<Shot> shots = RowAShots();
    for (std::size_t i = 0; i < shots.size(); ++i)
    {
        const std::string name = imageNames.empty() ? shots[i].file : imageNames[i];
        if (imageNames.empty())
            fs::copy_file(oracle::SourcePath("examples/rowA/" + shots[i].file), folder / name,
                          fs::copy_options::overwrite_existing);
        script << "o f0 w1200 h900 v40 y" << shots[i].yaw << " p0 r0 n\"" << name << "\"\n";
    }
    const std::string path = folder / "script.txt";
    WriteFile(path, script.str());
    return path;
}

inline oracle::Outcome RunWeftmaker(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{WEFTMAKER_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return oracle::Execute(words);
}

inline bool HaveTool(const char* name)
{
    return !oracle::FindOnPath(name).empty();
}
}
