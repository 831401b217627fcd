// What the tests of the built orvex program share: a copy of files of the rowA example in a
// fresh folder, run with no display, its own configuration folder and its own folder for
// swap files.
#pragma once

#include "FileTestSupport.h"
#include "OutsideProgram.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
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
        m_Environment.Set("DISPLAY", nullptr);
        m_Environment.Set("WAYLAND_DISPLAY", nullptr);
        m_Environment.Set("XDG_CONFIG_HOME", m_Folder.Native("config").c_str());
        m_Environment.Set("TMPDIR", m_Folder.Native("tmp").c_str());
        m_Original = m_Folder.Names("rowA");
    }

    // The program's standard output is a terminal, as in an interactive run, unless onTerminal
    // is false (a pipe, as in a script).
    static oracle::Outcome Run(const std::vector<std::string>& arguments, bool onTerminal = true)
    {
        std::vector<std::string> words{ORVEX_PROGRAM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return oracle::Execute(words, {}, {}, onTerminal);
    }

    // Nothing new beside the project and no swap file left behind.
    void ExpectNothingWritten() const
    {
        EXPECT_EQ(m_Folder.Names("rowA"), m_Original);
        EXPECT_TRUE(m_Folder.Names("tmp").empty());
    }

    TemporaryFolder m_Folder;
    ScopedEnvironment m_Environment;
    std::set<std::string> m_Original;
};
