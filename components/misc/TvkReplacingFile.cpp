// Writing a file through a new temporary file beside it, moved over the target only when complete.
#include "TvkReplacingFile.h"

#include "ReplacedTarget.h"
#include "TbqFileSystem.h"
#include "TbqPaths.h"
#include "TbqRandom.h"
#include "Tvk64BitFileStream.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <unistd.h>

#include <memory>
#include <string>

namespace
{
// Bounds the retries, so a folder where no temporary file can be created ends in an exception
// rather than an endless loop.
const int kTemporaryNameTries = 100;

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
        // A null stream means this name could not be used, so the next pass draws another random
        // number.
        stream = Tvk64BitFileStream::CreateExclusive(name, target);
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
    // Resolved before the temporary file is named, so that it lands in the folder of the file
    // really replaced and not in that of a link to it.
    const std::string native = platform::ReplacedFile(NativePath(fileName));
    // Asked explicitly because moving a file over another needs write permission on the folder
    // only, so a read-only target would otherwise be replaced.
    if (!platform::MayReplace(native))
        ThrowCannotWrite(fileName);
    const wxString target = PathFromNative(native);
    std::unique_ptr<Tvk64BitFileStream> stream;
    const wxString temporary = CreateTemporaryBeside(target, stream);
    try
    {
        write(*stream);
        // Closed while still inside the try block and before the move, so the target's name never
        // refers to a file still being written here.
        stream.reset();
        platform::TakeOverPermissions(NativePath(temporary), native, static_cast<mode_t>(newFileMode));
        Tvk64BitFileStream::CommitReplace(temporary, target);
    }
    catch (...)
    {
        // Still open when write threw, already null when a later step did; reset copes with both,
        // and the file is closed before its removal.
        stream.reset();
        RemoveFileIfExists(temporary);
        throw;
    }
}
