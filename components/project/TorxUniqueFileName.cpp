// Unique names for temporary files, reserved by creating the file.
#include "TorxUniqueFileName.h"

#include "TbqFileSystem.h"
#include "TbqRandom.h"
#include "TvkException.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Every name of 36^6 exists long before this; the bound only keeps a broken folder from
// holding the caller forever.
constexpr int kMaxAttempts = 100000;
}

wxString RandomString(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        const int r = RandomInt(36);
        text += static_cast<char>(r < 26 ? 'A' + r : '0' + (r - 26));
    }
    return wxString::FromAscii(text.c_str());
}

namespace
{
// Whether the empty file was created; false when the name exists in any form.
bool CreateExclusively(const wxString& name, mode_t mode)
{
    const int fd = open(NativePath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0)
    {
        close(fd);
        return true;
    }
    if (errno != EEXIST)
        ThrowLastError(name);
    return false;
}
}

wxString MakeUniqueFileName(const wxString& prefix, const wxString& suffix)
{
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt)
    {
        const wxString name = prefix + RandomString(6) + suffix;
        if (CreateExclusively(name, 0600))
            return name;
    }
    ThrowLastError(prefix + suffix);
}

wxString MakeNumberedFileName(const wxString& base, const wxString& extension)
{
    for (int n = 1; n <= kMaxAttempts; ++n)
    {
        const wxString name = wxString::Format("%s_%d%s", base, n, extension);
        if (CreateExclusively(name, 0666))
            return name;
    }
    ThrowLastError(base + extension);
}
