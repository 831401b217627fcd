// A new file written beside its target and moved over it only when the writer succeeded.
#include "TvkReplacingFile.h"

#include "TbqFileSystem.h"
#include "TbqRandom.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int kNameTries = 100;

wxString FolderPart(const wxString& path)
{
    // A bare file name has no slash and gives the current folder. A target such as "/a.tif" gives
    // an empty string, and the "%s/" of the temporary name then restores the root.
    const int slash = path.Find('/', true);
    return slash == wxNOT_FOUND ? wxString(".") : path.Left(static_cast<std::size_t>(slash));
}

// The process's umask without changing it (umask (2) would, for every thread at once).
mode_t CurrentUmask()
{
    // Stays in force when the status file cannot be opened or has no Umask line.
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "r"))
    {
        char line[256];
        unsigned value = 0;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &value) == 1)
            {
                mask = static_cast<mode_t>(value);
                break;
            }
        std::fclose(status);
    }
    return mask;
}

mode_t TargetMode(const std::string& target)
{
    struct stat existing{};
    if (stat(target.c_str(), &existing) == 0)
        return existing.st_mode & 07777;
    // With a umask of 022 a new target gets 0666 & ~022 = 0644.
    return 0666 & ~CurrentUmask();
}
}

TvkReplacingFile::TvkReplacingFile(const wxString& target) : m_Target(target)
{
    const mode_t mode = TargetMode(NativePath(target));
    const wxString folder = FolderPart(target);
    for (int attempt = 0; attempt < kNameTries && !m_Stream; ++attempt)
    {
        m_Temporary = wxString::Format("%s/.~%d_%d.tmp", folder, static_cast<int>(getpid()), RandomInt(1 << 30));
        m_Stream = Tvk64BitFileStream::CreateExclusive(m_Temporary);
    }
    if (!m_Stream)
        throw TvkException(wxString::Format(TranslateText(wxString::FromUTF8("不能打开文件 %s 写入")), target));
    // chmod is not masked by the umask, so the 0664 of an existing target survives a umask of 022.
    chmod(NativePath(m_Temporary).c_str(), mode);
}

TvkReplacingFile::~TvkReplacingFile()
{
    m_Stream.reset();
    if (!m_Committed)
        RemoveFileIfExists(m_Temporary);
}

void TvkReplacingFile::Commit()
{
    m_Stream.reset();
    // The stream is closed by now, so Stream() must not be used any more. A throw here leaves
    // m_Committed false, and the destructor then removes the temporary file.
    Tvk64BitFileStream::CommitReplace(m_Temporary, m_Target);
    m_Committed = true;
}
