// The rowA example (its project and shots) copied into a private folder, where a stitch may
// write its panorama without touching the source tree, and a template made from it.
#pragma once

#include "OutsideProgram.h"

#include <filesystem>
#include <fstream>
#include <iterator>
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

// Writes to path the template a user saves from rowA after cropping the panorama and giving each
// pair of neighbours a control point (four points, the first pair twice).
inline void WriteRowATemplate(const std::string& path)
{
    std::ifstream example(SourcePath("examples/rowA/rowA.orp"));
    std::string text((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
    const std::string uncropped = "#-outputcrop 0 1 0 1";
    text.replace(text.find(uncropped), uncropped.size(), "#-outputcrop 0.1 0.9 0.15 0.85");
    text += "c n1 N2 x900 y450 X300 Y450 t0\n"
            "c n1 N2 x1000 y200 X400 Y200 t0\n"
            "c n2 N3 x900 y600 X300 Y600 t0\n"
            "c n3 N4 x1000 y300 X400 Y300 t0\n";
    std::ofstream(path) << text;
}
}
