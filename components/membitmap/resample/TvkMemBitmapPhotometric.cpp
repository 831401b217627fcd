// The photometric correction of a whole bitmap, row by row.
#include "TvkMemBitmap.h"

#include "PhotometricCorrectLine.h"
#include "TbqSimdSwitch.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPhotometricTransform.h"

#include <optional>

// Every destination row is computed from the source row of the same index by one line routine,
// chosen once for the whole bitmap. When both bitmaps share their data, each row is read and
// rewritten in place.
void TvkMemBitmap::ApplyPhotometricCorrection(TvkMemBitmap& source, bool keepOwnFormat,
                                              const TvkPhotometricTransform& transform)
{
    const auto correctLine = UseSSE2() ? &PhotometricCorrectLineSSE : &PhotometricCorrectLineX87;
    const TvkPixelFormat sourceFormat = source.GetPixelFormat();
    const TvkPixelFormat format = keepOwnFormat ? GetPixelFormat() : sourceFormat;
    // Checked before the resize, so that a refused call leaves the bitmap as it was.
    if (format.NumChannels() != sourceFormat.NumChannels())
        ThrowChannelCountsDiffer();
    // Asked before the resize, while m_Data is still what the caller passed in. Shared data needs
    // no read bracket and no second row lookup.
    const bool inPlace = m_Data.SharesWith(source.m_Data);
    SetSizeAndFormat(source.GetWidth(), source.GetHeight(), format, false);

    // Distances are in units of radiusScale and run between pixel centres: with radiusScale 100
    // and centerY 50, row 0 has dy = -0.495 and row 50 about 0.005.
    const float step = 1.0f / transform.radiusScale;
    TvkBitmapAccess writing(*this, TvkBitmapAccess::Write);
    std::optional<TvkBitmapAccess> reading;
    if (!inPlace)
        reading.emplace(source, TvkBitmapAccess::Read);
    const int rows = IsEmpty() ? 0 : GetHeight();
    {
        TvkProgressLevelScope level(m_Progress, GetHeight());
        // The vertical distance advances by one addition per row.
        float dy = (0.5f - transform.centerY) * step;
        for (int y = 0; y < rows; ++y, dy += step)
        {
            level.StepToItem(y);
            KeepLineMapped(y);
            std::uint8_t* line = GetLine(y);
            const std::uint8_t* sourceLine = line;
            if (!inPlace)
            {
                source.KeepLineMapped(y);
                sourceLine = source.GetLine(y);
            }
            // Passing dy squared drops its sign, so rows equally far above and below the centre
            // are treated alike.
            correctLine(sourceLine, line, GetWidth(), sourceFormat, format, dy * dy, step, transform);
        }
    }
    if (reading)
        reading->Close();
    writing.Close();
}
