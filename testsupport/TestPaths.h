// Where a test program finds the source tree, its own folder and the programs built beside it.
// The build compiles in only paths relative to the test program's folder, and the program
// makes them absolute when first asked: a checkout's absolute path compiled into every test
// object would make a second clone miss the compiler cache for all of them.
#pragma once

#include <filesystem>
#include <string>

namespace testpaths
{
// The folder of the running program, which is where the build puts it and where its tests
// write their files.
inline const std::string& ProgramFolder()
{
    static const std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    return folder;
}

// A path given relative to the running program's folder, made absolute.
inline std::string InProgramFolder(const std::string& relative)
{
    return (std::filesystem::path(ProgramFolder()) / relative).lexically_normal().string();
}

// The path from the program's folder to the top of the source tree, defined by
// testsupport/TestToSource.cpp in each program: a literal here would differ between the test
// programs, which then could not share one precompiled header.
extern const char kToSource[];

// The top of the source tree, without a trailing slash.
inline const std::string& SourceFolder()
{
    static const std::string folder = [] {
        std::string path = InProgramFolder(kToSource);
        if (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    }();
    return folder;
}
}

// The names test code uses.
#define ORVEX_SOURCE_DIR (::testpaths::SourceFolder().c_str())
#define ORVEX_TEST_BINARY_DIR (::testpaths::ProgramFolder().c_str())
