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

wxString MakeUniqueFileName(const wxString& prefix, const wxString& suffix)
{
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt)
    {
        const wxString name = prefix + RandomString(6) + suffix;
        const int fd = open(NativePath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            close(fd);
            return name;
        }
        if (errno != EEXIST)
            ThrowLastError(name);
    }
    ThrowLastError(prefix + suffix);
}
