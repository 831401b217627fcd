// The image probe on arbitrary bytes saved under each extension it tells apart: it must
// never throw, and a file it cannot size gives false with zero outputs.
#include "TorxImageFileProbe.h"
#include "TorxImageMetadata.h"
#include "TvkMemBitmap.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
std::string g_Folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetBitmapAreaLimit(1 << 20);
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/orvex-probe-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    g_Folder = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const char* extension : {"tif", "jpg", "png", "hdr", "exr", "bmp", "dat"})
    {
        const std::string path = g_Folder + "/input." + extension;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
            std::abort();
        int width = -1, height = -1, rotation = -1;
        TorxImageMetadata metadata;
        const bool sized = ProbeImageFile(wxString::FromUTF8(path), &width, &height, &rotation, true, &metadata);
        if (!sized && (width != 0 || height != 0 || rotation != 0))
            __builtin_trap();
        std::remove(path.c_str());
    }
    return 0;
}
