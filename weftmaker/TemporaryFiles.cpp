// The table of temporary files of one run.
#include "TemporaryFiles.h"

#include "PosixFileIo.h"
#include "ReplacedTarget.h"
#include "pt_compat.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace weft
{
namespace
{
constexpr int kTableSize = 4096;

// Written on the main thread only; a signal handler reads it. An entry is in use while its
// first byte is not zero.
char g_names[kTableSize][sizeof(fullPath::name)];
volatile std::sig_atomic_t g_used = 0;
}

bool RememberTemporary(const std::string& path)
{
    if (path.size() > kMaxPathLength)
        return false;
    for (int i = 0; i < g_used; ++i)
        if (g_names[i][0] == '\0')
        {
            std::memcpy(g_names[i], path.c_str(), path.size() + 1);
            return true;
        }
    if (g_used == kTableSize)
        return false;
    std::memcpy(g_names[g_used], path.c_str(), path.size() + 1);
    g_used = g_used + 1;
    return true;
}

void ForgetTemporary(const std::string& path)
{
    for (int i = 0; i < g_used; ++i)
        if (path == g_names[i])
            g_names[i][0] = '\0';
}

// Async-signal-safe: unlink and plain memory only.
void RemoveTemporaries()
{
    for (int i = 0; i < g_used; ++i)
        if (g_names[i][0] != '\0')
        {
            unlink(g_names[i]);
            g_names[i][0] = '\0';
        }
    g_used = 0;
}

void DeleteTemporary(const std::string& path)
{
    unlink(path.c_str());
    ForgetTemporary(path);
}

namespace
{
// Where the temporary can be renamed over file: itself, or a copy beside file when a link leads
// to another file system, which no rename reaches. Empty when no copy could be made.
std::string RenameableTo(const std::string& temporary, const std::string& file)
{
    struct stat source{};
    struct stat folder{};
    if (stat(temporary.c_str(), &source) != 0 || stat(platform::FolderOf(file).c_str(), &folder) != 0 ||
        source.st_dev == folder.st_dev)
        return temporary;
    const std::string copy = NewTemporaryBeside(file);
    std::error_code error;
    if (!copy.empty() &&
        !std::filesystem::copy_file(temporary, copy, std::filesystem::copy_options::overwrite_existing, error))
    {
        DeleteTemporary(copy);
        return {};
    }
    return copy;
}
}

bool MoveTemporary(const std::string& temporary, const std::string& target)
{
    // A link keeps naming the output, and a file this user may not write keeps its protection.
    const std::string replaced = platform::ReplacedFile(target);
    const std::string moving = platform::MayReplace(replaced) ? RenameableTo(temporary, replaced) : std::string();
    bool moved = !moving.empty();
    try
    {
        // Temporaries are private; an output gets the owner and mode of the file it replaces,
        // or the mode of a newly created file.
        moved = moved && platform::TakeOverPermissions(moving, replaced, 0666);
        if (moved)
            platform::CommitReplace(moving, replaced);
    }
    catch (const std::system_error&)
    {
        moved = false;
    }
    if (moving != temporary && !moving.empty())
        DeleteTemporary(moved ? temporary : moving);
    if (!moved)
    {
        ShowError("Could not rename " + target);
        return false;
    }
    ForgetTemporary(moving);
    return true;
}
}

namespace weft
{
std::string NewTemporaryBeside(const std::string& path)
{
    fullPath slot;
    if (!ToSlot(slot, path) || makeTempPath(&slot) != 0)
    {
        ShowError("Could not make Tempfile");
        return {};
    }
    return slot.name;
}
}
