// A data unit in a private configuration folder, with the machine's memory, the memory
// manager and the processor restriction replaced by ones the test controls.
#pragma once

#include "FileTestSupport.h"
#include "TbqConfig.h"
#include "TbqConfigFile.h"
#include "Tvk64BitFileStream.h"
#include "TorxDataUnit.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;

// Physical memory of the test's memory manager: its budget divided by this is the
// fraction it was given, as long as the address space is larger still.
constexpr std::uint64_t kManagerPhysicalMemory = std::uint64_t(1) << 40;

class DataUnitFixture : public testing::Test
{
protected:
    DataUnitFixture()
    {
        m_Environment.Set("XDG_CONFIG_HOME", m_Folder.Native("config").c_str());
        m_Environment.Set("XDG_CONFIG_DIRS", m_Folder.Native("system").c_str());
        TvkVMServices services = TvkVMServices::System();
        services.totalPhysicalMemory = [] { return kManagerPhysicalMemory; };
        services.totalVirtualMemory = [] { return std::uint64_t(1) << 47; };
        services.folderFreeBytes = [](const wxString&) { return std::int64_t(1) << 40; };
        services.defaultFolder = m_Folder.Path() + "/";
        m_Manager = std::make_unique<TvkVirtualMemoryManagerV2>(services);
    }

    // The machine the data unit believes it runs on.
    TorxDataUnitServices Services(std::uint64_t physical = 4 * kGiB, std::uint64_t addressSpace = 2 * kGiB)
    {
        TorxDataUnitServices services;
        services.memoryManager = m_Manager.get();
        services.totalPhysicalMemory = [physical] { return physical; };
        services.totalVirtualMemory = [addressSpace] { return addressSpace; };
        services.restrictProcessAffinity = [this](std::uint64_t mask) { m_AffinityMasks.push_back(mask); };
        // The machine's own library, of whatever version, must not put up a warning.
        services.pano12Library = m_Folder.Path() + "/absent-libpano13.so";
        return services;
    }

    std::unique_ptr<TorxDataUnit> MakeDataUnit(std::uint64_t physical = 4 * kGiB, std::uint64_t addressSpace = 2 * kGiB)
    {
        return std::make_unique<TorxDataUnit>(false, Services(physical, addressSpace));
    }

    // A data unit started over a store of these options alone; no options, no store.
    std::unique_ptr<TorxDataUnit> MakeDataUnitOver(const TbqConfigValues& options, std::uint64_t physical = 4 * kGiB,
                                                   std::uint64_t addressSpace = 2 * kGiB)
    {
        std::filesystem::remove_all(ConfigFolder());
        if (!options.empty())
            WriteStore(options);
        return MakeDataUnit(physical, addressSpace);
    }

    std::string ConfigFolder() const { return m_Folder.Native("config"); }
    std::string DataFolder() const { return m_Folder.Native("config/Orvex/"); }
    std::string OptionsFile() const { return DataFolder() + "配置.xml"; }

    // Writes the options file a data unit will find.
    void WriteStore(const TbqConfigValues& values)
    {
        std::filesystem::create_directories(DataFolder());
        WriteConfigFile(std::make_unique<Tvk64BitFileStream>(wxString::FromUTF8(OptionsFile()), 4), values);
    }

    // What the options file holds now.
    TbqConfigValues ReadStore()
    {
        TbqConfigValues values;
        ReadConfigFile(wxString::FromUTF8(OptionsFile()), values);
        return values;
    }

    double MemoryFraction() const
    {
        return static_cast<double>(m_Manager->GetBudget()) / static_cast<double>(kManagerPhysicalMemory);
    }

    TemporaryFolder m_Folder;
    ScopedEnvironment m_Environment;
    std::unique_ptr<TvkVirtualMemoryManagerV2> m_Manager;
    std::vector<std::uint64_t> m_AffinityMasks;
};

// Kind and text of a stored value, for readable comparisons.
inline std::string Describe(const TbqVariant& value)
{
    static const char* const kinds[] = {"Int", "Double", "Bool", "String"};
    return std::string(kinds[value.GetKind()]) + " " + value.ToString().utf8_string();
}

inline std::vector<std::string> Describe(const TbqConfigValues& values)
{
    std::vector<std::string> lines;
    for (const auto& [key, value] : values)
        lines.push_back(key.utf8_string() + " = " + Describe(value));
    return lines;
}
