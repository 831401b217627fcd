// The batch launcher: starts the orvex program that ships with it (beside the launcher when
// installed, in the build tree's source folder when run where the build puts it) with
// "/batch" followed by the launcher's arguments, unchanged, and ends at once. Orvex then
// hands the jobs to a running batch stitcher or becomes one. A start that fails is named on
// standard error and ends the launcher with status 1, so that a script sees the failure.
#include "PosixFileIo.h"
#include "PosixProcess.h"
#include "ShippedPrograms.h"

#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace
{
constexpr int kStartFailed = 1;
}

int main(int argc, char** argv)
{
    const std::string self = platform::RunningProgramPath();
    if (self.empty())
    {
        std::cerr << "orvexbatch: /proc/self/exe: cannot read the launcher's own path\n";
        return kStartFailed;
    }
    // Where none is found, the start names the place an installed orvex would be.
    std::string program = platform::FindShippedProgram(self, "orvex");
    if (program.empty())
        program = platform::FolderOf(self) + "/orvex";
    std::vector<std::string> arguments = {program, "/batch"};
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    try
    {
        // Never waited for: the batch runs on without the launcher.
        platform::SpawnChild(arguments, false, 0);
    }
    catch (const std::system_error& failure)
    {
        std::cerr << "orvexbatch: " << program << ": " << failure.code().message() << "\n";
        return kStartFailed;
    }
    return 0;
}
