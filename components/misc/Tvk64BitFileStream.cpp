// A file as a stream with 64-bit positions, and the exclusive temporary files of writers.
#include "Tvk64BitFileStream.h"

#include "PosixFileIo.h"
#include "TbqFileSystem.h"
#include "TvkException.h"
#include "TvkTranslation.h"
#include "TvkWriteFailure.h"

#include <system_error>

namespace
{
// How to open the file, paired with the message for a failed open; the constructor keeps that
// message for later seek failures.
struct AccessMode
{
    platform::FileAccess access;
    const char* failureText;
};

// Indexed by mode & 0x0F.
const AccessMode kAccessModes[] = {
    {platform::FileAccess::Read, nullptr},
    {platform::FileAccess::Read, "未能读取文件"},
    {platform::FileAccess::Write, "未能写入文件"},
    {platform::FileAccess::ReadWrite, "未能读取/写入文件"},
    {platform::FileAccess::Create, "未能写入文件"},
};

const AccessMode& CheckedAccessMode(int mode)
{
    // 0x42 is access 2 with share 0x40. Access 0 is rejected, so the table's first row is only
    // there to let modes 1 to 4 index it directly.
    const int access = mode & 0x0F;
    const int share = mode & 0xF0;
    if (access < 1 || access > 4 || share > 0x40)
        throw TvkException(TranslateText(wxString::FromUTF8("非法方式")));
    return kAccessModes[access];
}

// Builds "what failed: path: system's reason", with only the first part translated. It never
// returns, which is why callers with a result need no return after it.
[[noreturn]] void ThrowFileFailure(const char* text, const wxString& path, const std::system_error& error)
{
    throw TvkException(TranslateText(wxString::FromUTF8(text)) + ": " + path + ": " +
                       GetErrorCodeText(error.code().value()));
}

const char kReadFailure[] = "未能读取文件";
const char kWriteFailure[] = "未能写入文件";
}

Tvk64BitFileStream::Tvk64BitFileStream(const wxString& path, int mode) : m_ShownName(path)
{
    const AccessMode& access = CheckedAccessMode(mode);
    // Must be set before SetSize below, whose seeks report failures with this text.
    m_AccessFailureText = access.failureText;
    try
    {
        m_File = platform::OpenFile(NativePath(path), access.access);
    }
    catch (const std::system_error& error)
    {
        ThrowFileFailure(access.failureText, path, error);
    }
    if (access.access == platform::FileAccess::Create)
    {
        try
        {
            SetSize(0);
        }
        catch (...)
        {
            // The destructor does not run for an object whose constructor threw, so the file has
            // to be closed here.
            platform::CloseFile(m_File);
            throw;
        }
    }
}

Tvk64BitFileStream::~Tvk64BitFileStream()
{
    platform::CloseFile(m_File);
}

// Truncation happens with the position already at the new end. If it fails, the exception leaves
// the position there and not at its old place.
void Tvk64BitFileStream::SetSize(std::int64_t size)
{
    // An offset of 0 from the current position moves nothing and just reports where the stream
    // stands.
    const std::int64_t position = Seek(0, 1);
    Seek(size, 0);
    try
    {
        platform::TruncateFile(m_File, size);
    }
    catch (const std::system_error& error)
    {
        ThrowFileFailure(kWriteFailure, m_ShownName, error);
    }
    // With a new size of 40, an old position of 10 is restored, while one of 100 stays at 40.
    if (position < size)
        Seek(position, 0);
}

int Tvk64BitFileStream::Read(void* buffer, int count)
{
    // Also guards the cast below, which would turn a negative count into a huge size.
    if (count <= 0)
        return 0;
    try
    {
        return static_cast<int>(platform::ReadFully(m_File, buffer, static_cast<std::size_t>(count)));
    }
    catch (const std::system_error& error)
    {
        ThrowFileFailure(kReadFailure, m_ShownName, error);
    }
}

int Tvk64BitFileStream::Write(const void* buffer, int count)
{
    if (count <= 0)
        return 0;
    try
    {
        platform::WriteFully(m_File, buffer, static_cast<std::size_t>(count));
        // A failure surfaces as an exception, so the caller never sees a partial count: the result
        // is count, or 0 when nothing was asked for.
        return count;
    }
    catch (const std::system_error& error)
    {
        ThrowFileFailure(kWriteFailure, m_ShownName, error);
    }
}

std::int64_t Tvk64BitFileStream::Seek(std::int64_t offset, int origin)
{
    try
    {
        return platform::SeekFile(m_File, offset, origin);
    }
    catch (const std::system_error& error)
    {
        // Uses the text of the open mode, since a seek serves reading as well as writing. Streams
        // from CreateExclusive keep the member's default, the write failure.
        ThrowFileFailure(m_AccessFailureText, m_ShownName, error);
    }
}

std::unique_ptr<Tvk64BitFileStream> Tvk64BitFileStream::CreateExclusive(const wxString& path,
                                                                        const wxString& shownName)
{
    const wxString shown = shownName.empty() ? path : shownName;
    try
    {
        const int fd = platform::CreateExclusiveFile(NativePath(path));
        // A negative descriptor is the one outcome returned as null; other failures arrive as
        // system_error and are thrown on.
        if (fd < 0)
            return nullptr;
        // The constructor taking a descriptor is private, so std::make_unique could not call it.
        // The stream now owns the descriptor and closes it in its destructor.
        return std::unique_ptr<Tvk64BitFileStream>(new Tvk64BitFileStream(fd, shown));
    }
    catch (const std::system_error& error)
    {
        ThrowFileFailure(kWriteFailure, shown, error);
    }
}

void Tvk64BitFileStream::CommitReplace(const wxString& temporaryPath, const wxString& targetPath)
{
    try
    {
        platform::CommitReplace(NativePath(temporaryPath), NativePath(targetPath));
    }
    catch (const std::system_error& error)
    {
        // Names the target, as the temporary path would mean nothing to the user.
        ThrowWriteFailed(targetPath, error.code().value());
    }
}
