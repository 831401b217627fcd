// Lends a progress object to a bitmap for the length of a scope.
#pragma once

#include "TvkMemBitmap.h"

// Lends a progress pointer to a bitmap and gives the bitmap its own back, also when an
// exception passes.
class TvkProgressLoan
{
public:
    TvkProgressLoan(TvkMemBitmap& bitmap, TvkMultiLevelProgress* progress)
        : m_Bitmap(bitmap), m_Previous(bitmap.m_Progress)
    {
        bitmap.m_Progress = progress;
    }
    TvkProgressLoan(const TvkProgressLoan&) = delete;
    TvkProgressLoan& operator=(const TvkProgressLoan&) = delete;
    ~TvkProgressLoan() { m_Bitmap.m_Progress = m_Previous; }

private:
    TvkMemBitmap& m_Bitmap;
    TvkMultiLevelProgress* m_Previous;
};
