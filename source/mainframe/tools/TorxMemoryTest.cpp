// The developer's check of the swap-backed bitmap store: a bitmap of megabyte rows written
// through, then one row mapped again.
#include "TorxMemoryTest.h"

#include "TvkMemBitmap.h"
#include "TvkProgressReceiver.h"

#include <chrono>

namespace
{
constexpr int kPixelsPerRow = 262144;
constexpr int kWriteStride = 4000;
constexpr std::uint8_t kWrittenByte = 124;
} // namespace

void WriteMemoryTestRows(TvkMemBitmap& bitmap, int rows, TvkProgressReceiver* progress)
{
    bitmap.SetSizeAndFormat(kPixelsPerRow, rows, 4, vkpf8BitInt, false);
    const int rowBytes = kPixelsPerRow * 4;
    bitmap.BeginWrite();
    try
    {
        for (int row = 0; row < rows; ++row)
        {
            if (progress)
                progress->StepTo((row + 1) * 100 / rows);
            bitmap.KeepLineMapped(row);
            std::uint8_t* line = bitmap.GetLine(row);
            for (int byte = 0; byte < rowBytes; byte += kWriteStride)
                line[byte] = kWrittenByte;
        }
    }
    catch (...)
    {
        bitmap.EndWrite();
        throw;
    }
    bitmap.EndWrite();
}

double TimeRemappingFirstRow(TvkMemBitmap& bitmap)
{
    // A test of no rows has no row to map.
    if (bitmap.GetHeight() == 0)
        return 0;
    bitmap.UnmapAll();
    bitmap.BeginRead();
    const auto start = std::chrono::steady_clock::now();
    bitmap.KeepLineMapped(0);
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    bitmap.EndRead();
    return taken.count();
}
