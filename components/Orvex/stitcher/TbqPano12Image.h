// An image record of the Panorama Tools library with the program's own pixel memory, and the
// conversions between bitmaps and such records.
#pragma once

#include "TvkPixelFormat.h"

#include "TbqPano13Headers.h"

class TvkMemBitmap;

// The data handle of a record made by the program: a block of {pixels, tag "OTOF"}, both from the C
// heap, freed only by the program. Data the library allocates is freed by the library.
class TbqPano12Image
{
public:
    // Width and height 0, 32 bits per pixel, no data, field of view 90, the rest 0.
    TbqPano12Image() { Init(); }
    ~TbqPano12Image() { FreeData(); }
    TbqPano12Image(const TbqPano12Image&) = delete;
    TbqPano12Image& operator=(const TbqPano12Image&) = delete;

    void Init();
    // Frees data the program made and computes bytes per line and data size anew; makes new zeroed
    // data when the size is above 0. "错误分配 %d KB 内存" when the record cannot hold the size or the
    // memory cannot be had.
    void AllocData();
    // Frees data the program made; data of the library stays (see TbqPano12Library).
    void FreeData();
    bool HasOwnData() const { return m_OwnData; }

    // The window (x, y, width, height) of source, or the whole source when width is 0 (none: 0 x
    // 0), at 3 or 4 channels of 8 or 16 bits, alpha first. Rows and columns outside the source are
    // 0. "Pixelformat 不被支持" for any other record format.
    void FromBitmap(const TvkMemBitmap* source, int x, int y, int width, int height, int channels,
                    TvkPixelDataType dataType);
    // 24 or 32 bits per pixel only ("Pixelformat 不被支持"): 3 or 4 channels of 8 bits, alpha last.
    // Without data the bitmap gets the size and keeps its pixels.
    void ToBitmap(TvkMemBitmap& destination) const;

    std::uint8_t* Pixels() const { return m_Record.data ? *m_Record.data : nullptr; }
    std::uint8_t* Row(int y) const { return Pixels() + static_cast<std::size_t>(y) * m_Record.bytesPerLine; }

    Image m_Record;

private:
    bool m_OwnData = false;
};
