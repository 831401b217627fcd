// For tests that start the real program in a windowed mode and are not about its licence
// step: the fresh options store of their configuration folder accepts this version's licence,
// so the program goes straight to its window.
#pragma once

#include "OrvexLicenceStep.h"
#include "TbqConfigFile.h"
#include "Tvk64BitFileStream.h"

#include <filesystem>
#include <memory>
#include <string>

// configHome is the folder XDG_CONFIG_HOME names for the program; the store holds the options
// given as well.
inline void AcceptLicenceIn(const std::string& configHome, TbqConfigValues options = {})
{
    const std::filesystem::path folder = std::filesystem::path(configHome) / "Orvex";
    std::filesystem::create_directories(folder);
    options[kLicenceAcceptedOption] = TbqVariant(kLicenceVersion);
    WriteConfigFile(std::make_unique<Tvk64BitFileStream>(wxString::FromUTF8((folder / "配置.xml").string()), 4),
                    options);
}
