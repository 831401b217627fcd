// What a writer that replaces a file through a new one beside it must respect: the file a
// symbolic link names, a file this user may not write and the permissions of the old file.
#pragma once

#include <string>
#include <sys/types.h>

namespace platform
{
// The file a replacement goes to: the final target of a symbolic link, so the link keeps
// naming the new content, else the path itself (also for a link that names nothing).
std::string ReplacedFile(const std::string& path);
// False when the file exists and this user may not write it: replacing it by a rename would
// defeat its protection, as a plain open for writing would not.
bool MayReplace(const std::string& file);
// Gives replacement the owner, group and mode of the existing file, else newFileMode less the
// umask. An owner this user may not give away stays theirs, as for a new file. False when the
// mode could not be set.
bool TakeOverPermissions(const std::string& replacement, const std::string& file, mode_t newFileMode);
}
