// Where the programs that ship together find each other: beside one another, or in the
// build tree's folders.
#include "ShippedPrograms.h"

#include "PosixFileIo.h"

#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
// The build folder of each program, as the build tree lays them out.
constexpr std::pair<std::string_view, std::string_view> kBuildFolders[] = {
    {"orvex", "source"},
    {"seamweave", "seamweave"},
    {"weftmaker", "weftmaker"},
    {"orvexbatch", "orvexbatch"},
};

bool IsExecutableFile(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}
}

std::string RunningProgramPath()
{
    std::string buffer(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return {};
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

std::string FindShippedProgram(const std::string& from, const std::string& name)
{
    if (from.empty())
        return {};
    const std::string folder = FolderOf(from);
    const std::string beside = folder + "/" + name;
    if (IsExecutableFile(beside))
        return beside;
    for (const auto& [program, buildFolder] : kBuildFolders)
    {
        if (program != name)
            continue;
        const std::string built = FolderOf(folder) + "/" + std::string(buildFolder) + "/" + name;
        if (IsExecutableFile(built))
            return built;
    }
    return {};
}
}
