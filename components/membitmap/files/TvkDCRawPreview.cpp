// The preview a raw camera file embeds, extracted by dcraw and loaded as an image.
#include "TvkDCRaw.h"

#include "Tvk64BitMemoryStream.h"
#include "TbqTextEncoding.h"
#include "TvkDCRawRun.h"
#include "TvkException.h"
#include "TvkImageFileType.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"

namespace
{
constexpr int kPreviewLimit = 10000000;

wxString PreviewFailure(const wxString& path)
{
    return TranslatedText("未能从文件中抽取缩略图") + path;
}
}

void ExtractRawThumbnail(TvkMultiLevelProgress* progress, const wxString& path, TvkMemBitmap& bitmap)
{
    TvkDCRawRun run({"-c", "-e"}, path);
    Tvk64BitMemoryStream preview;
    wxString error;
    const int exitCode = run.Runner().CollectOutput(progress, &preview, &error, kPreviewLimit, StrictUtf8Conversion());
    if (exitCode != 0)
        throw TvkException(PreviewFailure(path) + wxString::FromUTF8("\ndcraw 错误: ") +
                           (error.empty() ? wxString::Format(TranslatedText("退出代码 %d"), exitCode) : error));
    // Output beyond the limit was dropped: the thumbnail may still lie in what was kept, but
    // the whole preview would be decoded from a cut file.
    const bool cut = preview.GetSize() >= kPreviewLimit;
    preview.Seek(0, 0);
    try
    {
        bitmap.LoadExifThumbnail(preview);
        return;
    }
    catch (const TvkException&)
    {
    }
    if (cut)
        throw TvkException(PreviewFailure(path) + TranslatedText("\n预览超过 10000000 字节"));
    preview.Seek(0, 0);
    bitmap.LoadFromStream(preview, GetImageFileTypeFromContent(preview), false, path);
}
