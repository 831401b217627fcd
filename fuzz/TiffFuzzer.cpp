// Loads arbitrary bytes as a TIFF file into a bitmap, as stored and as 8-bit samples.
#include "Tvk64BitMemoryStream.h"
#include "TvkMemBitmap.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetBitmapAreaLimit(1 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Tvk64BitMemoryStream stream;
    stream.Write(data, static_cast<int>(size));
    for (const bool to8Bit : {false, true})
    {
        stream.Seek(0, 0);
        TvkMemBitmap bitmap;
        try
        {
            bitmap.LoadTIFF(stream, to8Bit);
        }
        catch (const TvkException&)
        {
            // Refusing hostile input with a message is the expected outcome.
        }
        if (bitmap.GetAccessCount() != 0)
            __builtin_trap();
    }
    return 0;
}
