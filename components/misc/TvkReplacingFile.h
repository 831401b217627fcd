// Writing a file through a new temporary file beside it, moved over the target only when complete.
#pragma once

#include <wx/string.h>

#include <functional>

class Tvk64BitStream;

// Writing through a symbolic link replaces the file it points to; a file this user may not
// write is refused ("不能打开文件 %s 写入") as a plain open for writing would refuse it.
// Creates an exclusive temporary file in the target's folder, lets write fill it (seeking
// back is allowed), closes it, gives it the old target's permissions (a new target those
// the umask leaves of 0666) and moves it over the target. When write or anything after it
// throws, the temporary file goes and the old target stays as it was.
void WriteReplacingFile(const wxString& fileName, const std::function<void(Tvk64BitStream&)>& write);
// The same with the permissions a new target gets before the umask, instead of 0666: a
// copy of a private file stays private.
void WriteReplacingFile(const wxString& fileName, int newFileMode, const std::function<void(Tvk64BitStream&)>& write);
