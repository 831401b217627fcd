// Outputs that exist before a program writes them: a file of another mode, one its user may
// not write, a link. The writes run in a child as an unprivileged user, since root writes anything.
#pragma once

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace replacedoutput
{
struct Case
{
    const char* name;
    mode_t oldMode;    // 0: no old file
    bool throughLink;  // the output's name is a link to the old file in the folder "keep"
    bool replaced;     // false: the write is refused and the old file stays as it was
    mode_t finalMode;  // of the file the output's name leads to; the child's umask is 022
};

inline const Case kCases[] = {
    {"new_file", 0, false, true, 0644},
    {"existing_0640", 0640, false, true, 0640},
    {"read_only", 0444, false, false, 0444},
    {"link_to_a_file", 0640, true, true, 0640},
    {"link_to_a_read_only_file", 0444, true, false, 0444},
};

inline std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// The file the output's name leads to.
inline std::string FileBehind(const Case& c, const std::string& folder, const std::string& outputName)
{
    return folder + (c.throughLink ? "/keep/" : "/") + outputName;
}

// Sets the case up in folder, which becomes writable by all, and runs write there in a child
// as user 65534 with umask 022; what write returns comes back.
inline std::string WriteInChild(const Case& c, const std::string& folder, const std::string& outputName,
                                const std::function<std::string()>& write)
{
    if (chmod(folder.c_str(), 0777) != 0)
        return "folder not shared";
    const std::string output = folder + "/" + outputName;
    const std::string file = FileBehind(c, folder, outputName);
    const childtest::ChildRun run = childtest::RunInChild([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return std::string("no unprivileged user");
        umask(022);
        if (c.throughLink && (mkdir((folder + "/keep").c_str(), 0755) != 0 || symlink(file.c_str(), output.c_str()) != 0))
            return std::string("no link");
        if (c.oldMode != 0)
        {
            std::ofstream(file) << "old";
            if (chmod(file.c_str(), c.oldMode) != 0)
                return std::string("no old file");
        }
        return write();
    });
    childtest::WaitFor(run.child);
    return run.report;
}

// A refused write left the old file; the file has the case's mode, and the output's name is a
// link exactly when it was one.
inline void ExpectFileBehind(const Case& c, const std::string& folder, const std::string& outputName)
{
    const std::string file = FileBehind(c, folder, outputName);
    if (!c.replaced)
    {
        std::ifstream old(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old") << outputName;
    }
    struct stat facts{};
    ASSERT_EQ(stat(file.c_str(), &facts), 0) << outputName;
    EXPECT_EQ(facts.st_mode & 07777, c.finalMode) << outputName;
    ASSERT_EQ(lstat((folder + "/" + outputName).c_str(), &facts), 0) << outputName;
    EXPECT_EQ(S_ISLNK(facts.st_mode), c.throughLink) << outputName;
}
}
