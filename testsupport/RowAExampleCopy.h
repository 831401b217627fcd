// The rowA example (its project and shots) copied into a private folder, where a stitch may
// write its panorama without touching the source tree.
#pragma once

#include "OutsideProgram.h"

#include <filesystem>
#include <string>

namespace oracle
{
// Copies examples/rowA/rowA.orp and the shots it names (IMG_*.jpg) into folder.
inline void CopyRowAExample(const std::string& folder)
{
    const std::filesystem::path rowA = SourcePath("examples/rowA");
    for (const auto& entry : std::filesystem::directory_iterator(rowA))
    {
        const std::string name = entry.path().filename().string();
        if (name == "rowA.orp" || name.rfind("IMG_", 0) == 0)
            std::filesystem::copy_file(entry.path(), std::filesystem::path(folder) / name);
    }
}
}
