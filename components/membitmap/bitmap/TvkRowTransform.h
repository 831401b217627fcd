// One pass over the rows of a source bitmap writing the rows of the same index in a sized
// destination, a progress step per row.
#pragma once

#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"

#include <cstdint>

// row(in, out) gets each source row and its destination row; both brackets are closed
// before the call returns, also when a row throws.
template <typename RowFunction>
void TransformRows(TvkMultiLevelProgress* progress, TvkMemBitmap& source, TvkMemBitmap& destination,
                   RowFunction&& row)
{
    const int height = source.GetHeight();
    TvkBitmapAccess reading(source, TvkBitmapAccess::Read);
    TvkBitmapAccess writing(destination, TvkBitmapAccess::Write);
    {
        TvkProgressLevelScope level(progress, 0);
        for (int y = 0; y < height; ++y)
        {
            level.StepTo((y + 1) * 100.0 / height);
            source.KeepLineMapped(y);
            destination.KeepLineMapped(y);
            row(static_cast<const std::uint8_t*>(source.GetLine(y)), destination.GetLine(y));
        }
    }
    writing.Close();
    reading.Close();
}
