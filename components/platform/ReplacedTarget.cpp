// What a writer that replaces a file through a new one beside it must respect.
#include "ReplacedTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace platform
{
namespace
{
// umask(2) cannot be read without changing it for every thread; the kernel reports it here.
mode_t ProcessUmask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}
}

std::string ReplacedFile(const std::string& path)
{
    struct stat facts{};
    if (::lstat(path.c_str(), &facts) != 0 || !S_ISLNK(facts.st_mode))
        return path;
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

bool MayReplace(const std::string& file)
{
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT;
}

bool TakeOverPermissions(const std::string& replacement, const std::string& file, mode_t newFileMode)
{
    struct stat facts{};
    if (::stat(file.c_str(), &facts) != 0)
        return ::chmod(replacement.c_str(), newFileMode & 07777 & ~ProcessUmask()) == 0;
    // Before the mode: a change of owner clears the set-id bits. Only root gives a file away;
    // others may still pass it to a group of theirs.
    [[maybe_unused]] const bool ownerKept = ::chown(replacement.c_str(), facts.st_uid, facts.st_gid) == 0 ||
                                            ::chown(replacement.c_str(), static_cast<uid_t>(-1), facts.st_gid) == 0;
    return ::chmod(replacement.c_str(), facts.st_mode & 07777) == 0;
}
}
