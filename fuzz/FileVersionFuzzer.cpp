// Reads arbitrary bytes as a program file carrying a version record, and as a version text.
#include "TbqFileVersionInfo.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A file in memory, named through /proc, so that no run leaves anything behind.
    const int fd = memfd_create("orvex-version", MFD_CLOEXEC);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    TbqFileVersionInfo info;
    ReadFileVersionInfo(wxString::Format("/proc/self/fd/%d", fd), info);
    close(fd);
    if (!info.valid && (info.fileVersion != 0 || !info.versionText.empty()))
        std::abort();
    const std::uint64_t version = ParseVersionString(wxString::FromUTF8(reinterpret_cast<const char*>(data), size));
    if (ParseVersionString(FormatVersion(version)) != version)
        std::abort();
    return 0;
}
