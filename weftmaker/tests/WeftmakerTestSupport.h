// Fixtures of the Weftmaker tests: a private folder, the rowA shots with their script, runs
// of the built program and the temporary files a run may leave.
#pragma once

#include "OutsideProgram.h"
#include "RowAScript.h"
#include "TestPaths.h"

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

using rowa_script::Shot;

inline std::vector<Shot> RowAShots()
{
    return rowa_script::Shots(oracle::SourcePath("examples/rowA"));
}

// The rowA script in the folder (see RowAScript.h).
inline std::string WriteRowAScript(const Folder& folder, int width, int height, const std::string& format,
                                   const std::vector<std::string>& imageNames = {})
{
    return rowa_script::Write(oracle::SourcePath("examples/rowA"), folder.Path(), width, height, format, imageNames);
}

inline oracle::Outcome RunWeftmaker(const std::vector<std::string>& arguments,
                                    const std::string& program = WEFTMAKER_PROGRAM)
{
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return oracle::Execute(words);
}

// A copy of the program in folder, for a run as another user: the build tree may lie in a
// folder only its owner can enter (a clone in a private temporary folder).
inline std::string CopyWeftmakerInto(const std::string& folder)
{
    const std::string copy = folder + "/weftmaker";
    std::filesystem::copy_file(WEFTMAKER_PROGRAM, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
    return copy;
}

inline bool HaveTool(const char* name)
{
    return !oracle::FindOnPath(name).empty();
}
}
