// Layered Photoshop output.
#include "PhotoshopFile.h"

#include "LayerTiff.h"
#include "OutputFile.h"
#include "TemporaryFiles.h"
#include "WholeFiles.h"
#include "pt_compat.h"

#include <cstdio>

namespace weft
{
namespace
{
bool ReadLayer(const std::string& path, Image& image, std::size_t k)
{
    SetImageDefaults(&image);
    if (!ReadLayerImage(path, image))
    {
        ShowError("Could not read TIFF image No " + std::to_string(k));
        return false;
    }
    if (image.bitsPerPixel == 64)
        TwoToOneByte(&image);
    return true;
}

// The file with the next layer added: written whole into a new temporary, which then takes
// the file's place.
bool AddLayer(Image& image, const std::string& file)
{
    const std::string next = NewTemporaryBeside(file);
    if (next.empty())
        return false;
    fullPath from;
    fullPath to;
    stBuf settings = {};
    settings.seam = 1;
    // The order of the tests matters: the rename runs only after the library has reported success
    // and the new file has proved whole. Until then file still holds the layers added so far, and
    // a failure costs only the temporary.
    if (!ToSlot(from, file) || !ToSlot(to, next) || addLayerToFile(&image, &from, &to, &settings) != 0 ||
        !IsWholeFile(next, LibraryFormat::Photoshop) || std::rename(next.c_str(), file.c_str()) != 0)
    {
        DeleteTemporary(next);
        ShowError("Could not write Panorama File");
        return false;
    }
    // The rename has used up the temporary's name, so it is forgotten here and not deleted.
    ForgetTemporary(next);
    return true;
}

// Needs at least one layer, since n divides and layers[0] starts the file. That layer creates the
// file; each later one goes through AddLayer, which rewrites the whole file. Only one layer's
// pixels are held at a time.
bool WriteLayers(const std::vector<std::string>& layers, const std::string& file)
{
    const int n = static_cast<int>(layers.size());
    char number[16];
    std::snprintf(number, sizeof number, "%d", 100 / n);
    Progress(_setProgress, number);
    Image image;
    if (!ReadLayer(layers[0], image, 0))
        return false;
    fullPath slot;
    const bool written = ToSlot(slot, file) && writePSDwithLayer(&image, &slot) == 0 &&
                         IsWholeFile(file, LibraryFormat::Photoshop);
    // Released before the result is looked at, so that success and failure both free the pixels.
    ReleasePixels(image);
    if (!written)
    {
        ShowError("Could not write PSD-file");
        return false;
    }
    for (int k = 1; k < n; ++k)
    {
        // With four layers the later steps show 25, 50 and 75; a zero answer from Progress stops
        // the run.
        std::snprintf(number, sizeof number, "%d", 100 * k / n);
        if (Progress(_setProgress, number) == 0 || !ReadLayer(layers[k], image, k))
            return false;
        const bool added = AddLayer(image, file);
        ReleasePixels(image);
        if (!added)
            return false;
    }
    return true;
}
}

int WriteLayeredPhotoshop(const std::vector<std::string>& layers, const std::string& target, const std::string& failure)
{
    Progress(_initProgress, const_cast<char*>("Converting TIFF to PSD"));
    // WriteLayers works on the name WriteBeside hands it, not on target, and the renames in
    // AddLayer replace that same file.
    const bool written =
        WriteBeside(target, failure, [&](const std::string& file) { return WriteLayers(layers, file); });
    Progress(_disposeProgress, const_cast<char*>(""));
    if (!written)
        return -1;
    // The layers go only after the whole file has been written; after a failure they are all still
    // there.
    for (const std::string& layer : layers)
        DeleteTemporary(layer);
    return 0;
}
}
