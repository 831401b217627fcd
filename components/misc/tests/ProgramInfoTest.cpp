// The program path, and the dcraw found beside the program or else on PATH.
#include "FileTestSupport.h"
#include "TbqProgramInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace
{
// Checks the stored program path and how the dcraw path follows from it: the copy in the dcraw
// folder beside the program if executable, else the bare name. The path is global, so the fixture
// empties it after each test.
class ProgramInfo : public testing::Test
{
protected:
    void TearDown() override { SetProgramPath(""); }
};

TEST_F(ProgramInfo, ProgramPathIsEmptyUntilSet)
{
    EXPECT_EQ(GetProgramPath(), "");
    SetProgramPath("/opt/orvex/bin/orvex");
    EXPECT_EQ(GetProgramPath(), "/opt/orvex/bin/orvex");
}

TEST_F(ProgramInfo, DcrawBesideTheProgramOnlyWhenExecutable)
{
    TemporaryFolder folder;
    // Only the folder exists so far, which isn't enough.
    std::filesystem::create_directories(folder.Native("bin/dcraw"));
    SetProgramPath(folder.Path("bin/orvex"));
    EXPECT_EQ(GetDcrawPath(), "dcraw");
    WriteBytes(folder.Native("bin/dcraw/dcraw"), "#!/bin/sh\n");
    // Present but not executable, so still passed over.
    chmod(folder.Native("bin/dcraw/dcraw").c_str(), 0644);
    EXPECT_EQ(GetDcrawPath(), "dcraw");
    chmod(folder.Native("bin/dcraw/dcraw").c_str(), 0755);
    EXPECT_EQ(GetDcrawPath(), folder.Path("bin/dcraw/dcraw"));
    SetProgramPath("");
    EXPECT_EQ(GetDcrawPath(), "dcraw");
}
}
