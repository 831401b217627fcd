// Which outputs a stitch of a project writes, how many files they make and how large they are.
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFileNames.h"

#include "TbqFileSystem.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
// Of the sample depths 0 (8 bits), 1 (16 bits) and 2 (float).
int BytesPerSample(int depth)
{
    // Any depth other than 1 or 2 counts as one byte.
    return depth == 2 ? 4 : depth == 1 ? 2 : 1;
}
}

void TorxProject::BuildOutputList(std::vector<TorxOutputEntry>& outputs, int exposureLevels, int imageCount,
                                  bool skipHdrPanorama, bool skipBlendPlanes)
{
    TbqReadLocker read(this);
    outputs.clear();
    const TorxHdrSettings& h = hdrSettings;
    const bool trueHdr = h.enabled && h.method != kFusion;
    // produced and counts are parallel and indexed by output kind, so their entries must stay in
    // the order of the enumeration from orxokToneMapped to orxokHdrLayers. With HDR on, the fusion
    // method rules out the last three entries, and outputLayerMode matters only with HDR off: 0
    // gives the panorama alone, 1 the layers alone, any other value both.
    const bool produced[] = {
        h.enabled && h.outputToneMapped,
        !h.enabled && outputLayerMode != 1,
        h.enabled && h.outputBlendPlanes && !skipBlendPlanes,
        h.enabled ? h.outputLayers : outputLayerMode != 0,
        trueHdr && h.outputHdrBlended && !skipHdrPanorama,
        trueHdr && h.outputHdrBlendPlanes,
        trueHdr && h.outputHdrLayers,
    };
    const int counts[] = {1, 1, exposureLevels, imageCount, 1, exposureLevels, imageCount};
    // A kind with a count of zero is left out, so each entry in the list stands for at least one
    // output. With true HDR, tone mapping and HDR layers chosen and 12 images, the list is tone
    // mapped with 1 and HDR layers with 12.
    for (int kind = orxokToneMapped; kind <= orxokHdrLayers; ++kind)
        if (produced[kind] && counts[kind] > 0)
            outputs.push_back({kind, counts[kind]});
}

void TorxProject::GetOutputList(std::vector<TorxOutputEntry>& outputs)
{
    TbqReadLocker read(this);
    BuildOutputList(outputs, CountExposureLevels(), CountStitchedImages(), false, false);
}

// Counts the distinct exposure values of the stitched images, compared exactly. Values of 8, 10,
// 12, 8, 10, 12 give 3 levels. The values are worked out over all images, so an excluded image
// that lacks an aperture still takes the aperture out of the calculation for the others.
int TorxProject::CountExposureLevels()
{
    TbqReadLocker read(this);
    std::vector<double> values;
    GetImageExposureValues(values, false);
    std::set<double> levels;
    bool unknownLevel = false;
    for (size_t i = 0; i < images.size() && i < values.size(); ++i)
        if (images[i]->includeInStitch)
        {
            // NaN has no place in an ordered set; all NaN values make one level.
            if (std::isnan(values[i]))
                unknownLevel = true;
            else
                levels.insert(values[i]);
        }
    const int count = static_cast<int>(levels.size()) + (unknownLevel ? 1 : 0);
    // Even a project with no stitched image reports one level.
    return std::max(count, 1);
}

void TorxProject::EstimateOutputSizes(double& lowDynamicRangeBytes, double& hdrBytes)
{
    TbqReadLocker read(this);
    std::vector<TorxOutputEntry> outputs;
    GetOutputList(outputs);
    // Four samples are reckoned per pixel, so 16-bit output takes 8 bytes per pixel.
    const double bytesPerPixel[] = {4.0 * BytesPerSample(GetOutputBitDepth()),
                                    4.0 * BytesPerSample(GetHdrOutputBitDepth())};
    const bool separate[] = {WritesSeparateFiles(false), WritesSeparateFiles(true)};
    double* results[] = {&lowDynamicRangeBytes, &hdrBytes};
    lowDynamicRangeBytes = hdrBytes = 0.0;
    std::vector<TvkRect> layerRects;
    for (const TorxOutputEntry& entry : outputs)
    {
        const int c = IsHdrOutputKind(entry.kind) ? 1 : 0;
        // Layers of one document are as large as the images' rectangles; every separate
        // file, and every other output, is a full panorama.
        const bool layersInOneFile = (entry.kind == orxokLayers || entry.kind == orxokHdrLayers) && !separate[c];
        // The rectangles are fetched at the first entry that needs them and then shared by the
        // ordinary and the HDR layers.
        if (layersInOneFile && layerRects.empty())
            GetImageBounds(GetStitchedImageIndices(), layerRects);
        for (int j = 0; j < entry.count; ++j)
        {
            // A layer without a rectangle is reckoned as a full panorama. The casts come before
            // the multiplication so that the product is formed in double.
            const double pixels = layersInOneFile && j < static_cast<int>(layerRects.size())
                                      ? static_cast<double>(layerRects[j].width) * layerRects[j].height
                                      : static_cast<double>(outputWidth) * outputHeight;
            const double size = pixels * bytesPerPixel[c];
            *results[c] = separate[c] ? std::max(*results[c], size) : *results[c] + size;
        }
    }
}

void TorxProject::GetOutputFileList(std::vector<wxString>& names, const wxString& projectFile, bool existingOnly)
{
    TbqReadLocker read(this);
    names.clear();
    std::vector<TorxOutputEntry> outputs;
    GetOutputList(outputs);
    // Outputs that share one document all yield the same name, which is listed once. The duplicate
    // test comes first and saves asking the file system again for a name already in the list.
    const auto add = [&](const wxString& name) {
        if (std::find(names.begin(), names.end(), name) == names.end() && (!existingOnly || FileExists(name)))
            names.push_back(name);
    };
    for (const TorxOutputEntry& entry : outputs)
        for (int j = 0; j < entry.count; ++j)
        {
            wxString name;
            wxString caption;
            // The exposure goes only into the caption, which is dropped here, so 0.0 will do.
            if (GetOutputFiles(entry.kind, j, 0.0, name, caption, projectFile))
                add(name);
        }
    // Layer files that the stitcher leaves beside the panorama are not in the output list and are
    // added by number, from 0000 up.
    if (!WeftmakerWritesLayerFiles(*this))
        return;
    const wxString panorama = GetAbsoluteOutputFileName(projectFile);
    for (int n = 0; n < CountStitchedImages() && !panorama.empty(); ++n)
        add(InsertFileNumber(panorama, n));
}

void TorxProject::RefitOutputSize()
{
    // The pixel count is read in a scope of its own, so this method no longer holds its read lock
    // when it calls the setter.
    double pixels;
    {
        TbqReadLocker read(this);
        pixels = static_cast<double>(outputWidth) * outputHeight;
    }
    SetOutputSizeForPixelCount(pixels);
}

void TorxProject::SetOutputPixelCount(double pixels)
{
    const double optimum = GetOptimumPixelCount();
    // Zero, negative and too large requests all end at the optimum. With an optimum of 80 million,
    // 20 million is kept, while 0 and 100 million both become 80 million.
    SetOutputSizeForPixelCount(pixels > 0 && pixels < optimum ? pixels : optimum);
}

// The indices ascend, and EstimateOutputSizes pairs layer j with the rectangle at position j of
// this list.
std::vector<int> TorxProject::GetStitchedImageIndices()
{
    TbqReadLocker read(this);
    std::vector<int> indices;
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i]->includeInStitch)
            indices.push_back(static_cast<int>(i));
    return indices;
}
