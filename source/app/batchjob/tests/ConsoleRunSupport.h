// What the tests of the built orvex program share: a copy of files of the rowA example in a
// fresh folder, run with no display, its own configuration folder and its own folder for
// swap files. Only the program runs so: the test's own process keeps its environment.
#pragma once

#include "FileTestSupport.h"
#include "OutsideProgram.h"
#include "ScopedEnvironment.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class ConsoleRunTest : public testing::Test
{
protected:
    // names: the example's files copied into the folder "rowA".
    void CopyExample(const std::vector<std::string>& names)
    {
        std::filesystem::create_directories(m_Folder.Native("config"));
        std::filesystem::create_directories(m_Folder.Native("tmp"));
        std::filesystem::create_directories(m_Folder.Native("rowA"));
        const std::filesystem::path example = testpaths::SourceFolder() + "/examples/rowA";
        for (const std::string& name : names)
            std::filesystem::copy_file(example / name, m_Folder.Native("rowA/") + name);
        SetProgramEnvironment("DISPLAY", nullptr);
        SetProgramEnvironment("WAYLAND_DISPLAY", nullptr);
        SetProgramEnvironment("XDG_CONFIG_HOME", m_Folder.Native("config").c_str());
        SetProgramEnvironment("TMPDIR", m_Folder.Native("tmp").c_str());
        m_Original = m_Folder.Names("rowA");
    }

    // A variable of the environment the program starts in; a null value removes it.
    void SetProgramEnvironment(const std::string& name, const char* value)
    {
        m_ProgramEnvironment.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    // start() with the program's environment in place, put back as it returns. The test's own
    // code runs in the process's environment: what the process reads once and keeps for good
    // (the swap folder from TMPDIR, at the first bitmap) would otherwise hold this test's
    // folders, gone when it ends, and fail a later test of the same process.
    template <typename Start>
    auto InProgramEnvironment(Start start) const
    {
        ScopedEnvironment environment;
        for (const auto& [name, value] : m_ProgramEnvironment)
            environment.Set(name, value ? value->c_str() : nullptr);
        return start();
    }

    // The program's standard output is a terminal, as in an interactive run, unless onTerminal
    // is false (a pipe, as in a script).
    oracle::Outcome Run(const std::vector<std::string>& arguments, bool onTerminal = true) const
    {
        std::vector<std::string> words{ORVEX_PROGRAM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return InProgramEnvironment([&] { return oracle::Execute(words, {}, {}, onTerminal); });
    }

    // Nothing new beside the project and no swap file left behind.
    void ExpectNothingWritten() const
    {
        EXPECT_EQ(m_Folder.Names("rowA"), m_Original);
        EXPECT_TRUE(m_Folder.Names("tmp").empty());
    }

    TemporaryFolder m_Folder;
    std::set<std::string> m_Original;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_ProgramEnvironment;
};
