// A file's thumbnail: raw preview, EXIF thumbnail or whole image, fitted into a box.
#include "TvkFileThumbnail.h"

#include "TvkDCRaw.h"
#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkRect.h"

namespace
{
// Raw files are never decoded, only their embedded preview extracted; other files try the
// cheap EXIF thumbnail before the whole image.
void LoadSource(const wxString& fileName, TvkMultiLevelProgress* progress, TvkMemBitmap& source)
{
    if (IsRawFile(fileName))
    {
        ExtractRawThumbnail(progress, fileName, source);
        return;
    }
    try
    {
        source.LoadFromFileDetect(fileName);
        return;
    }
    catch (const TvkAbort&)
    {
        throw;
    }
    catch (...)
    {
        // No usable EXIF thumbnail, for whatever reason: the image itself follows.
    }
    TvkMemBitmap whole;
    whole.LoadFromFile(fileName, true);
    source = whole;
}
} // namespace

void MakeFileThumbnail(const wxString& fileName, int boxWidth, int boxHeight, TvkMultiLevelProgress* progress,
                       TvkMemBitmap& thumbnail)
{
    TvkMemBitmap result;
    try
    {
        TvkMemBitmap source;
        LoadSource(fileName, progress, source);
        int width = 0;
        int height = 0;
        FitSize(source.GetWidth(), source.GetHeight(), boxWidth, boxHeight, true, width, height);
        result.SetSizeAndFormat(width, height, source.GetPixelFormat(), false);
        if (!result.IsEmpty())
            result.ResizeFrom(source, true);
    }
    catch (const TvkAbort&)
    {
        throw;
    }
    catch (...)
    {
        // An unreadable file shows as an empty thumbnail rather than failing the list.
        result = TvkMemBitmap();
    }
    thumbnail = result;
}
