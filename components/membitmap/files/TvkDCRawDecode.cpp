// Decoding a raw camera file: dcraw's 16-bit PPM streamed row by row into the bitmap.
#include "TvkDCRaw.h"

#include "ConvertLine.h"
#include "TbqFileSystem.h"
#include "TbqNumeric.h"
#include "TvkDCRawRun.h"
#include "TvkMemBitmap.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPpmStream.h"

namespace
{
constexpr TvkPixelFormat kDCRawFormat{3, vkpf16BitInt};

// dcraw's standard output; an empty pipe waits for it and lets the user cancel meanwhile.
class DCRawOutput : public TvkByteSource
{
public:
    DCRawOutput(TbqProcessRunnerV2& runner, TvkMultiLevelProgress* progress) : m_Runner(runner), m_Progress(progress)
    {
    }
    int ReadSome(void* buffer, int maximum, bool& ended) override
    {
        return m_Runner.ReadPipe(maximum, buffer, false, ended);
    }
    void WaitForBytes() override
    {
        if (m_Progress)
            m_Progress->CheckAbort();
        m_Runner.WaitForStdOut();
    }

private:
    TbqProcessRunnerV2& m_Runner;
    TvkMultiLevelProgress* m_Progress;
};

// Fills the bitmap's rows from the output; false when the output ended before the last row.
bool ReadRows(DCRawOutput& output, TvkMultiLevelProgress* progress, TvkMemBitmap& bitmap)
{
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    const TvkPixelFormat& target = bitmap.GetPixelFormat();
    const int rowBytes = width * kDCRawFormat.BytesPerPixel();
    TvkByteBuffer row;
    TvkByteBuffer scratch;
    if (target != kDCRawFormat)
        row.Resize(rowBytes);
    TvkProgressLevelScope level(progress, height);
    for (int y = 0; y < height; ++y)
    {
        level.StepToItem(y);
        bitmap.KeepLineMapped(y);
        std::uint8_t* line = bitmap.GetLine(y);
        std::uint8_t* samples = target == kDCRawFormat ? line : row.Data();
        if (!ReadPpmBytes(output, samples, rowBytes))
            return false;
        SwapByteOrder(samples, 2, width * 3);
        if (target != kDCRawFormat)
            ConvertLine(samples, line, kDCRawFormat, target, width, false, false, scratch);
    }
    return true;
}
}

void LoadRawFile(TvkMultiLevelProgress* progress, const wxString& path, TvkMemBitmap& bitmap, bool to8Bit)
{
    if (!FileExists(path))
        throw TvkException(TranslatedText("文件不存在: ") + path);
    TvkDCRawRun run({"-c", "-4", "-o", "1", "-w"}, path);
    DCRawOutput output(run.Runner(), progress);
    const TvkPpmHeader header = ReadPpmHeader(output);
    bool complete = !header.ended;
    if (complete)
    {
        TvkBitmapAccess access(bitmap, TvkBitmapAccess::Write);
        try
        {
            bitmap.SetSizeAndFormat(header.width, header.height, 3, to8Bit ? vkpf8BitInt : vkpf16BitInt, false);
        }
        catch (const TvkException&)
        {
            // A size the bitmap cannot hold is a header this reader refuses.
            ThrowInvalidPpm();
        }
        complete = ReadRows(output, progress, bitmap);
        access.Close();
    }
    run.RunToEnd(progress, false);
    if (!complete)
        ThrowDCRawError("Premature end of file");
}
