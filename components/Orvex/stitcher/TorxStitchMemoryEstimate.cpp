// The memory a stitch of a project needs, which the stitch command compares with the free
// temporary space.
#include "TorxStitchMemoryEstimate.h"

#include "TbqFileSystem.h"
#include "TorxProject.h"
#include "TorxStitchOutputFlags.h"
#include "TvkPixelFormat.h"
#include "TvkThreadPool.h"

#include <algorithm>
#include <memory>

namespace
{
// Bytes per channel of a bit-depth code (0 8-bit, 1 16-bit, 2 float).
double BytesPerChannel(int depthCode)
{
    return TvkPixelFormat(1, static_cast<TvkPixelDataType>(depthCode)).BytesPerSample();
}

// Source bytes S, panorama area of the stitched images A and the largest of them M.
struct StitchedImageSizes
{
    // Size on the source side: channels times bytes per sample times the image's own width and
    // height, so a 4000 x 3000 8-bit RGB image adds 36,000,000 however small it lies in the
    // panorama.
    double sourceBytes = 0;
    // Areas are summed image by image, so where images overlap the same panorama pixels count more
    // than once.
    double areaSum = 0;
    double largestArea = 0;
};

StitchedImageSizes MeasureStitchedImages(TorxProject& project)
{
    StitchedImageSizes sizes;
    std::vector<int> stitched;
    for (size_t i = 0; i < project.images.size(); ++i)
    {
        const TorxImage& image = *project.images[i];
        if (!image.includeInStitch)
            continue;
        stitched.push_back(static_cast<int>(i));
        const TvkPixelFormat& format = image.metadata.pixelFormat;
        // The cast comes first so that the whole product is computed in double; width times height
        // in int could overflow.
        sizes.sourceBytes += static_cast<double>(format.BytesPerPixel()) * image.width * image.height;
    }
    std::vector<TvkRect> rects;
    project.GetImageBounds(stitched, rects);
    for (const TvkRect& rect : rects)
    {
        const double area = static_cast<double>(rect.width) * rect.height;
        sizes.areaSum += area;
        sizes.largestArea = std::max(sizes.largestArea, area);
    }
    return sizes;
}

double EstimateOnProject(TorxProject& project)
{
    TbqReadLocker read(&project);
    const double HB = 4 * BytesPerChannel(project.GetHdrOutputBitDepth());
    const double LB = 4 * BytesPerChannel(project.GetOutputBitDepth());
    const double P = static_cast<double>(project.outputWidth) * project.outputHeight;
    // A count of 0 is raised to 1, otherwise every term with G would vanish from the estimate.
    const double G = std::max(project.CountExposureLevels(), 1);
    const double N = GetNumberOfProcessors();
    const StitchedImageSizes sizes = MeasureStitchedImages(project);
    const double S = sizes.sourceBytes;
    const double A = sizes.areaSum;
    const double M = sizes.largestArea;
    const TorxStitchOutputFlags f = GetStitchOutputFlags(project);
    const bool ownBlender = project.blender == 0;

    double blendStage;
    // With only the blended panorama wanted from the own blender, the layer term grows with N * M,
    // one largest image per processor, not with the total area A. Which plane term wins depends on
    // the depth: at LB = 4 it is 9.33 against 10.67 bytes per pixel, so the second, at LB = 8 it
    // is 18.67 against 16, so the first.
    if (project.outputLayerMode != 1 && ownBlender && !f.hdrLayers && !f.ldrLayers)
        blendStage = S + N * M * (4 + 2.25 * LB) + std::max(G * LB * P * 2.3333, G * P * 1.3333 * (LB + 4));
    else
    {
        blendStage = S + A * LB;
        // Stitches that keep only LDR or HDR layers stop at S + A * LB. The own blender counts
        // planes for at most two exposure levels, another blender for all G.
        if (f.ldrBlendPlanes || f.hdrBlended || f.toneMapped)
            blendStage += A * LB + (ownBlender ? 0.4444444444444444 * A + std::min(G, 2.0) * P * LB : 1.5 * G * P * LB);
    }

    double outputStage = S;
    if (f.hdrLayers)
        outputStage += A * (f.ldrLayers ? LB : HB);
    else if (f.ldrLayers)
        outputStage += A * LB;
    if (f.ldrBlendPlanes)
        outputStage += G * LB * P;
    if (!f.hdrBlendPlanes && !f.hdrBlended && !f.toneMapped)
        outputStage += LB * P;
    else
    {
        if (f.toneMapped && f.hdrMethod == 1)
            outputStage += LB * P;
        else
        {
            // Steps that follow one another, so the largest counts and not their sum. With LB = 4,
            // HB = 16, G = 3 and only the blended HDR panorama wanted, 52 * P here gives way to 64
            // * P below.
            double merged = G * HB * P + (f.ldrBlendPlanes ? 0 : LB * P);
            if (f.hdrBlended || f.toneMapped)
                merged = std::max(merged, G * HB * P + HB * P);
            if (f.toneMapped)
                merged = std::max(merged, HB * P + LB * P + (f.hdrBlendPlanes ? G * HB * P : 0));
            outputStage += merged;
        }
        outputStage += f.hdrBlendPlanes || f.hdrBlended ? HB * P : LB * P;
    }
    return 1.05 * std::max(blendStage, outputStage);
}
}

double EstimateStitchMemory(TorxProject& project, bool forViewer)
{
    if (!forViewer)
        return EstimateOnProject(project);
    const std::unique_ptr<TorxProject> copy = TorxProject::CreateTemporaryCopy(project, false);
    // The copy reserved its output name; nothing will be written there.
    struct ReleaseName
    {
        // Refers to a string inside the copy. Being declared after the copy, this guard is
        // destroyed before it, so the name is still valid when the file is removed, also when the
        // estimate throws.
        const wxString& name;
        ~ReleaseName() { RemoveFileIfExists(name); }
    } release{copy->outputSettings.outputFile};
    return EstimateOnProject(*copy);
}
