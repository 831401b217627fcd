// The per-user and all-users folders of the XDG base directories, and the documents folder.
#include "XdgFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform
{
namespace
{
// The XDG rules ignore relative values: they would name a different folder in every working folder.
std::string AbsoluteOrEmpty(std::string path)
{
    if (path.empty() || path[0] != '/')
        return std::string();
    // The size check keeps the root folder itself: "/home/u//" becomes "/home/u", while "/" stays
    // "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, and a std::string must not be built from null;
    // unset and empty thus end up alike.
    return AbsoluteOrEmpty(value ? value : "");
}

// HOME wins when it holds an absolute path; otherwise the password database is asked for the real
// user's entry. An empty result means that neither source gave an absolute folder.
std::string HomeFolder()
{
    std::string home = AbsoluteVariable("HOME");
    if (!home.empty())
        return home;
    // sysconf returns -1 when the system states no limit, so a fixed size stands in.
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is no error for getpwuid_r: it returns 0 and leaves found null, so
    // both are checked. The strings of entry lie in buffer, which must outlive the use of pw_dir.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::string();
    return AbsoluteOrEmpty(found->pw_dir ? found->pw_dir : "");
}

// The folder below home when the variable holds no absolute path.
std::string UserFolder(const char* variable, const char* belowHome)
{
    std::string folder = AbsoluteVariable(variable);
    if (!folder.empty())
        return folder;
    const std::string home = HomeFolder();
    if (home.empty())
        return std::string();
    // With "/" as home, plain joining would give "//.config"; dropping the home part gives
    // "/.config".
    return (home == "/" ? std::string() : home) + "/" + belowHome;
}

std::string FirstAbsoluteEntry(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    const std::string list = value ? value : "";
    size_t start = 0;
    // start may equal the size, so an empty list or a trailing ':' yields one more empty entry.
    // The step past the last entry then makes start size + 1 and ends the loop. "rel::/etc/x"
    // skips "rel" and the empty entry and returns "/etc/x".
    while (start <= list.size())
    {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = AbsoluteOrEmpty(list.substr(start, end - start));
        if (!entry.empty())
            return entry;
        start = end + 1;
    }
    return fallback;
}

bool IsFolder(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates every missing level with mode 0700; an existing level is left as it is.
bool CreatePrivateFolder(const std::string& folder)
{
    if (IsFolder(folder))
        return true;
    size_t end = 0;
    do
    {
        // The search starts at index 1 at the earliest, past the leading '/'. "/a/b" first gives
        // the level "/a"; then end is npos and substr takes the whole path.
        end = folder.find('/', end + 1);
        const std::string level = folder.substr(0, end);
        // EEXIST does not prove that the level is a folder, so the final stat below still checks
        // the last one.
        if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    } while (end != std::string::npos);
    struct stat info{};
    if (stat(folder.c_str(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode))
        return true;
    // stat succeeded, so errno says nothing useful yet; callers are promised a reason.
    errno = ENOTDIR;
    return false;
}

// A value of user-dirs.dirs: "$HOME/sub" or "/absolute", in double quotes, with shell escapes.
std::string UserDirsValue(const std::string& quoted, const std::string& home)
{
    std::string value;
    for (size_t i = 0; i < quoted.size(); ++i)
    {
        if (quoted[i] == '"')
            continue;
        // The escaped character is taken here together with its backslash, so \" adds a quote
        // instead of being dropped as a delimiter.
        if (quoted[i] == '\\' && i + 1 < quoted.size())
            ++i;
        value += quoted[i];
    }
    const std::string homeWord = "$HOME";
    // With home "/home/u", "$HOME/Docs" becomes "/home/u/Docs". With no home the value is emptied,
    // since "/Docs" would be a wrong absolute path.
    if (value.compare(0, homeWord.size(), homeWord) == 0)
        value = home.empty() ? std::string() : home + value.substr(homeWord.size());
    return AbsoluteOrEmpty(value);
}
}

bool GetSpecialFolderPath(SpecialFolder kind, std::string& folder)
{
    std::string path;
    switch (kind)
    {
    case SpecialFolder::UserRoaming:
        path = UserFolder("XDG_CONFIG_HOME", ".config");
        break;
    case SpecialFolder::UserLocal:
        path = UserFolder("XDG_DATA_HOME", ".local/share");
        break;
    case SpecialFolder::AllUsers:
        // The fallback guarantees a result, so this case needs neither the empty check nor the
        // creation below.
        folder = FirstAbsoluteEntry("XDG_CONFIG_DIRS", "/etc/xdg");
        return true;
    }
    if (path.empty())
    {
        errno = ENOENT;
        return false;
    }
    if (!CreatePrivateFolder(path))
        return false;
    folder = path;
    return true;
}

std::string GetDocumentsFolderPath()
{
    const std::string home = HomeFolder();
    // Asks UserFolder rather than GetSpecialFolderPath, which would create the configuration
    // folder.
    const std::string configHome = UserFolder("XDG_CONFIG_HOME", ".config");
    std::string documents;
    if (!configHome.empty())
    {
        std::ifstream file(configHome + "/user-dirs.dirs");
        const std::string key = "XDG_DOCUMENTS_DIR=";
        std::string line;
        // The file is shell syntax: the last assignment wins.
        while (std::getline(file, line))
        {
            const size_t start = line.find_first_not_of(" \t");
            // A later assignment replaces an earlier one even when its value is unusable: a
            // relative path leaves documents empty, and the home folder is returned.
            if (start != std::string::npos && line.compare(start, key.size(), key) == 0)
                documents = UserDirsValue(line.substr(start + key.size()), home);
        }
    }
    return documents.empty() ? home : documents;
}
}
