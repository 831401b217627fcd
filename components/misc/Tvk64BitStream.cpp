// The stream with 64-bit positions behind every file reader and writer, and its copy operations.
#include "Tvk64BitStream.h"

#include "TbqSmartPointer.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>

namespace
{
// Gives each basic operation a default that throws, and builds the size query and the copying on
// those virtual calls. A subclass therefore gets GetSize by overriding Seek, while CopyFrom needs
// Read on the source and Write on the target.
constexpr std::int64_t kCopyPiece = 65536;

[[noreturn]] void ThrowUnsupported(const char* operation)
{
    throw TvkException(TranslateText(wxString(operation) + wxString::FromUTF8(": 虚拟函数调用")));
}

[[noreturn]] void ThrowCopyFailure(const char* text)
{
    throw TvkException(TranslateText(wxString::FromUTF8(text)));
}
}

void Tvk64BitStream::SetSize(std::int64_t)
{
    ThrowUnsupported("SetSize");
}

int Tvk64BitStream::Read(void*, int)
{
    ThrowUnsupported("Read");
}

int Tvk64BitStream::Write(const void*, int)
{
    ThrowUnsupported("Write");
}

std::int64_t Tvk64BitStream::Seek(std::int64_t, int)
{
    ThrowUnsupported("Seek");
}

std::int64_t Tvk64BitStream::GetSize()
{
    // A move by 0 from the current position changes nothing and reports where the stream stands,
    // which the last Seek needs to go back.
    const std::int64_t position = Seek(0, 1);
    const std::int64_t end = Seek(0, 2);
    Seek(position, 0);
    return end;
}

std::int64_t Tvk64BitStream::CopyFrom(Tvk64BitStream& source, std::int64_t count)
{
    if (count <= 0)
    {
        count = source.GetSize();
        // GetSize has kept the source's position, so the rewind is needed for a copy of the whole
        // source.
        source.Seek(0, 0);
    }
    if (count <= 0)
        return 0;
    TvkByteBuffer scratch;
    scratch.Resize(static_cast<std::int32_t>(std::min(count, kCopyPiece)));
    for (std::int64_t remaining = count; remaining > 0;)
    {
        const int piece = static_cast<int>(std::min(remaining, kCopyPiece));
        // A count beyond the source's remaining bytes ends here, after earlier pieces were already
        // written. A copy of 70000 bytes asks for 65536 and then 4464.
        if (source.Read(scratch.Data(), piece) != piece)
            ThrowCopyFailure("CopyFrom: 流读取失败!");
        if (Write(scratch.Data(), piece) != piece)
            ThrowCopyFailure("CopyFrom: 流写入失败!");
        remaining -= piece;
    }
    return count;
}

std::int64_t Tvk64BitStream::CopyAllFrom(Tvk64BitStream& source)
{
    const std::int64_t position = source.Seek(0, 1);
    const std::int64_t copied = CopyFrom(source, 0);
    source.Seek(position, 0);
    return copied;
}
