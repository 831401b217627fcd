// What the tone-mapping dialog makes of a loaded image before the tone mapper sees it.
#include "TorxToneMapSource.h"

#include "TvkGammaTableCache.h"
#include "TvkMemBitmap.h"

#include <wx/gdicmn.h>

namespace
{
// Makes a loaded image linear, recognises a full panorama by its shape and reduces an image for
// the preview; new pixels are built in a local bitmap, which the target takes over only once it is
// complete.
constexpr double kSourceGamma = 2.2;
constexpr int kGammaTableSize = 500;
}

void LinearizeSource(TvkMemBitmap& bitmap)
{
    const TvkPixelFormat format = bitmap.GetPixelFormat();
    // Float samples count as linear already, so a second call changes nothing.
    if (format.DataType() == vkpf32BitFloat)
        return;
    TvkGammaTableCache tables(kGammaTableSize);
    TvkMemBitmap linear;
    linear.m_Progress = bitmap.m_Progress;
    linear.SetPixelFormat(format.NumChannels(), vkpf32BitFloat);
    linear.ApplyCurve(bitmap, tables.Get(kSourceGamma), 1.0f, false, false);
    bitmap.TakeOver(linear);
}

bool IsHalfAsHighAsWide(int width, int height)
{
    // An odd width may be halved either way: 2001 accepts 1000 and 1001.
    return height == width / 2 || height == (width + 1) / 2;
}

void MakePreviewSource(TvkMemBitmap& full, const wxSize& size, TvkMemBitmap& preview, TvkMultiLevelProgress* progress)
{
    TvkMemBitmap made;
    made.m_Progress = progress;
    if (size.GetWidth() >= full.GetWidth() || size.GetHeight() >= full.GetHeight())
        made.CopyPixelsFrom(&full);
    else
    {
        made.SetSizeAndFormat(size.GetWidth(), size.GetHeight(), full.GetPixelFormat(), false);
        made.ResampleFrom(full);
    }
    // Detached before the hand-over, so the preview does not go on pointing to a progress object
    // that may end earlier.
    made.m_Progress = nullptr;
    preview.TakeOver(made);
}
