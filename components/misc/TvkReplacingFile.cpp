// Writing a file through a new temporary file beside it, moved over the target only when complete.
#include "TvkReplacingFile.h"

#include "TbqFileSystem.h"
#include "TbqPaths.h"
#include "TbqRandom.h"
#include "Tvk64BitFileStream.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <string>

namespace
{
const int kTemporaryNameTries = 100;

// umask(2) cannot be read without changing it for every thread; the kernel reports it here.
mode_t ProcessUmask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

mode_t ModeFor(const wxString& target, mode_t newFileMode)
{
    struct stat existing{};
    if (stat(NativePath(target).c_str(), &existing) == 0)
        return existing.st_mode & 07777;
    return newFileMode & ~ProcessUmask();
}

[[noreturn]] void ThrowCannotWrite(const wxString& target)
{
    throw TvkException(wxString::Format(TranslateText(wxString::FromUTF8("不能打开文件 %s 写入")), target));
}

wxString CreateTemporaryBeside(const wxString& target, std::unique_ptr<Tvk64BitFileStream>& stream)
{
    const wxString folder = ExtractFilePath(target);
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt)
    {
        const wxString name = wxString::Format("%s.~%06d.tmp", folder, RandomInt(1000000));
        stream = Tvk64BitFileStream::CreateExclusive(name);
        if (stream)
            return name;
    }
    ThrowCannotWrite(target);
}
}

void WriteReplacingFile(const wxString& fileName, const std::function<void(Tvk64BitStream&)>& write)
{
    WriteReplacingFile(fileName, 0666, write);
}

void WriteReplacingFile(const wxString& fileName, int newFileMode, const std::function<void(Tvk64BitStream&)>& write)
{
    const wxString target = PathFromNative(ResolvedTarget(NativePath(fileName)));
    // The rename would replace a file that this user may not write: its protection holds.
    if (faccessat(AT_FDCWD, NativePath(target).c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        ThrowCannotWrite(fileName);
    const mode_t mode = ModeFor(target, static_cast<mode_t>(newFileMode) & 07777);
    std::unique_ptr<Tvk64BitFileStream> stream;
    const wxString temporary = CreateTemporaryBeside(target, stream);
    try
    {
        write(*stream);
        stream.reset();
        chmod(NativePath(temporary).c_str(), mode);
        Tvk64BitFileStream::CommitReplace(temporary, target);
    }
    catch (...)
    {
        stream.reset();
        RemoveFileIfExists(temporary);
        throw;
    }
}
