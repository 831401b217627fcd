// How deep the blend pyramids of a panorama go, and how their levels wrap round a full circle.
#include "TorxPanoramaWrapInfo.h"

#include "TorxProject.h"
#include "TorxProjectionTable.h"
#include "TvkRounding.h"

#include <algorithm>
#include <cmath>

// Sizes the blend pyramid from the mean image width and derives its wrapping from the panorama's
// geometry. The depth calculation stands alone, while the project variant fetches the geometry and
// hands it to the general one, which rescales its own copy before measuring.
void ComputeBlendLevels(TorxProject& project, int outputWidth, int& levels, int& extraLevels)
{
    double mean = 0;
    {
        TbqReadLocker read(&project);
        double sum = 0;
        for (const auto& image : project.images)
            sum += outputWidth * image->lens.hfov / project.outputSettings.hfov;
        if (!project.images.empty())
            mean = sum / static_cast<double>(project.images.size());
    }
    // Width 8000 and mean 2000 give min(1000, 125) = 125, so n = 7, 3 extra levels and 4 levels.
    // Without images the mean is 0, x is held at 1 and one level remains.
    const double x = std::max(std::min(static_cast<double>(outputWidth / 8), mean / 16), 1.0);
    const int n = RoundToInt(std::log2(static_cast<float>(x)));
    extraLevels = std::max(std::min({n / 2, 4, n - 2}), 0);
    levels = std::max(n - extraLevels, 1);
}

void GetPanoramaWrapInfo(TvkPyramidProjectionParams& params, TvkWarpImageParams panorama, double width,
                         double height)
{
    panorama.Rescale(width, height);
    params = TvkPyramidProjectionParams();
    // The negated test also sends a NaN field of view back with the defaults just set.
    if (!(panorama.hfov >= 359.99))
        return;
    params.horzstretchmode = WrapModeForPanoramaToolsFormat(panorama.projection);
    if (params.horzstretchmode != vkhsNone)
        params.full360width = static_cast<std::int32_t>(std::floor(panorama.cropRight - panorama.cropLeft + 0.5));
    if (panorama.projection == vkwpEquirectangular && panorama.GetVerticalFov() >= 179.99 && !panorama.IsCropped())
    {
        params.northpolewrap = true;
        params.southpolewrap = true;
    }
    // The sign is reversed: a crop starting at row 100 gives an offset of -100.
    params.rowoffset = -RoundToInt(static_cast<float>(panorama.cropTop));
}

void GetProjectWrapInfo(TvkPyramidProjectionParams& params, TorxProject& project, double width, double height)
{
    TvkWarpImageParams panorama;
    project.GetPanoramaGeometry(panorama, false);
    GetPanoramaWrapInfo(params, panorama, width, height);
}
