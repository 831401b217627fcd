// Loads arbitrary bytes as a Seamweave TIFF layer: through a ".tif" file, as the blender reads
// its layers, so libtiff's own file access is what meets the bytes.
#include "ml_image_files.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string name = "/tmp/seamweave-fuzz-XXXXXX.tif";
    const int descriptor = mkstemps(name.data(), 4);
    if (descriptor < 0)
        return 0;
    const bool written = write(descriptor, data, size) == static_cast<ssize_t>(size);
    close(descriptor);
    try
    {
        if (written)
            seamweave::load_image_file(name);
    }
    catch (const std::exception&)
    {
        // Refusing hostile input with a message (or an allocation failure) is the expected outcome.
    }
    unlink(name.c_str());
    return 0;
}
