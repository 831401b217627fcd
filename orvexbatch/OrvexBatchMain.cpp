// The batch launcher: starts the orvex program that lies in the launcher's own folder with
// "/batch" followed by the launcher's arguments, unchanged, and ends at once with 0. Orvex
// then hands the jobs to a running batch stitcher or becomes one.
#include "PosixFileIo.h"
#include "PosixProcess.h"

#include <iostream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace
{
// The launcher's own file with links resolved, so that a link to it elsewhere still finds
// the orvex beside the real file; empty when the system does not tell.
std::string OwnProgramPath()
{
    std::string buffer(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return {};
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}
}

int main(int argc, char** argv)
{
    const std::string self = OwnProgramPath();
    if (self.empty())
    {
        std::cerr << "orvexbatch: /proc/self/exe: cannot read the launcher's own path\n";
        return 0;
    }
    const std::string program = platform::FolderOf(self) + "/orvex";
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
    }
    return 0;
}
