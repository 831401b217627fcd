// Loads arbitrary bytes with each image reader that takes a stream: JPEG, PNG (as stored and as
// 8-bit samples), Radiance and the EXIF thumbnail of a JPEG or TIFF file.
#include "Tvk64BitMemoryStream.h"
#include "TvkMemBitmap.h"

#include <cstdint>
#include <functional>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetBitmapAreaLimit(1 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Tvk64BitMemoryStream stream;
    stream.Write(data, static_cast<int>(size));
    const std::function<void(TvkMemBitmap&)> loaders[] = {
        [&](TvkMemBitmap& bitmap) { bitmap.LoadJPEG(stream); },
        [&](TvkMemBitmap& bitmap) { bitmap.LoadPNG(stream, false); },
        [&](TvkMemBitmap& bitmap) { bitmap.LoadPNG(stream, true); },
        [&](TvkMemBitmap& bitmap) { bitmap.LoadRadiance(stream); },
        [&](TvkMemBitmap& bitmap) { bitmap.LoadExifThumbnail(stream); },
    };
    for (const auto& load : loaders)
    {
        stream.Seek(0, 0);
        TvkMemBitmap bitmap;
        try
        {
            load(bitmap);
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
