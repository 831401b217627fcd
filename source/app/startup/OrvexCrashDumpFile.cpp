// The dump file a crash-report start was given, removed once the wizard has ended.
#include "OrvexCrashDumpFile.h"

#include "CrashDump.h"
#include "TbqFileSystem.h"
#include "TbqPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace
{
bool IsOwnRegularFile(const struct stat& status)
{
    return S_ISREG(status.st_mode) && status.st_uid == geteuid();
}

// The header is read through a descriptor that names the same file lstat saw.
bool StartsWithDumpMagic(const std::string& path, const struct stat& seen)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat opened{};
    char magic[sizeof platform::kCrashDumpMagic] = {};
    const bool same = fstat(fd, &opened) == 0 && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino;
    const bool matches = same && read(fd, magic, sizeof magic) == static_cast<ssize_t>(sizeof magic) &&
                         std::memcmp(magic, platform::kCrashDumpMagic, sizeof magic) == 0;
    close(fd);
    return matches;
}
}

bool DeleteOwnCrashDump(const wxString& path)
{
    if (path.empty() || !ExtractFileName(path).StartsWith("dump"))
        return false;
    const std::string native = NativePath(path);
    struct stat status{};
    if (lstat(native.c_str(), &status) != 0 || !IsOwnRegularFile(status) || !StartsWithDumpMagic(native, status))
        return false;
    return unlink(native.c_str()) == 0;
}
