// Exposure and colour optimisation: the photometric estimator fitted to samples where the
// images overlap, its results written into the project.
#include "TorxDataUnit.h"

#include "TorxPhotometricSwitches.h"
#include "TorxProject.h"
#include "TvkDCRawRun.h"
#include "TvkEmorResponse.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPhotometricOptimizer.h"

#include <algorithm>

// Fits exposure, white balance, vignetting, response and flare across overlapping images.
// GetPhotometricSwitches first turns the project's mode numbers and the images' metadata into
// flags, under a read lock that ends when it returns. OptimizeExposure then works from that
// snapshot: it loads the sources, collects samples, sets the estimator's starting values, runs the
// fit and writes the results last, so a refusal on the way writes none.
TorxPhotometricSwitches GetPhotometricSwitches(TorxProject& project)
{
    TbqReadLocker lock(&project);
    TorxPhotometricSwitches switches;
    bool missingTime = false, anyNonLinear = false, automaticWhiteBalance = false;
    for (size_t i = 0; i < project.images.size(); ++i)
    {
        TorxImage& image = *project.images[i];
        // One image without a positive exposure time is enough, whether or not it takes part in
        // the fit; the negated test also catches a NaN.
        missingTime = missingTime || !(image.metadata.exposureTime > 0);
        anyNonLinear = anyNonLinear || !image.IsLinear();
        automaticWhiteBalance = automaticWhiteBalance || image.metadata.whiteBalance == 0;
        if (image.usePhotometric)
            switches.images.insert(static_cast<int>(i));
    }
    switches.imageCount = project.GetImageCount();
    const int exposure = project.pmOptExposureMode;
    const int whiteBalance = project.pmOptWbMode;
    switches.fitVignetting = project.pmOptVignettingMode == 1;
    // Without images nothing counts as linear.
    switches.fitResponse = project.pmOptCameraCurveMode == 0 && (anyNonLinear || project.images.empty());
    // Mode 3 sets both exposure flags and mode 2 only fitExposure. Mode 0 decides by metadata: if
    // one of three images lacks its time both are set, otherwise neither.
    switches.fitExposureFull = exposure == 3 || (exposure == 0 && missingTime);
    switches.fitExposure = exposure == 2 || exposure == 3 || (exposure == 0 && missingTime);
    switches.fitWhiteBalance = whiteBalance == 2 || (whiteBalance == 0 && automaticWhiteBalance);
    switches.fitFlare = project.pmOptFlareMode == 1;
    // The keep flags fit nothing themselves; they stop OptimizeExposure from resetting the values
    // the estimator starts with.
    switches.keepExposure = exposure == 4;
    switches.keepVignetting = project.pmOptVignettingMode == 2;
    switches.keepWhiteBalance = whiteBalance == 3;
    switches.keepFlare = project.pmOptFlareMode == 2;
    switches.defaultResponse = project.pmOptCameraCurveMode == 1;
    return switches;
}

void TorxDataUnit::OptimizeExposure(TorxProject& project, TorxProjectBitmapCollection& bitmaps,
                                    TvkMultiLevelProgress* progress, const TorxSampleCollector& collect)
{
    TvkPhotometricOptimizer estimator(&project, &bitmaps);
    TvkProgressLevelScope level(progress, 1);
    const TorxPhotometricSwitches switches = GetPhotometricSwitches(project);
    // Both counts are checked before the costly loading. Three images with one selected pass this
    // test and fail the next.
    if (switches.imageCount < 2)
        throw TvkException(TranslatedText("对于曝光和颜色优化方案至少应包含二个重叠的图像!"));
    if (switches.images.size() < 2)
        throw TvkException(
            TranslatedText("对于曝光和颜色优化至少二个重叠的图像将被选定为优化。按下设置并选定二个或更多图像。"));
    if (bitmaps.CountImagesNotLoaded() > 0)
        level.StepTo(5);
    // Also when every source counts as loaded: an unreadable file's placeholder is named.
    bitmaps.LoadAllSourceImages(progress);
    if (progress)
        progress->SetText(TranslatedText("分析图像..."));
    level.StepTo(80);
    if (collect)
        collect(estimator, progress, estimator.m_Samples);
    else
        estimator.CollectSamples(progress, estimator.m_Samples, 800, 10);
    // The minimum also holds for samples delivered by a caller's own collector.
    if (estimator.m_Samples.size() < 50)
        throw TvkException(TranslatedText("未能汇集足够的数据去优化。或者选定的图像重叠范围未够。"));
    level.StepTo(100);
    // Has to come before the loop below, which indexes m_Images by project image number.
    estimator.CollectPhotometricImages(!switches.keepExposure);
    // Unless kept, the old coefficients are dropped even when vignetting is not going to be
    // fitted.
    if (!switches.keepVignetting)
        estimator.m_VignettingCoefficients.clear();
    if (switches.defaultResponse)
        for (std::vector<double>& channel : estimator.m_ResponseCoefficients)
            SetDefaultEmorCoefficients(channel, 5);
    for (int image : switches.images)
    {
        TvkPhotometricImageParams& params = estimator.m_Images[static_cast<size_t>(image)];
        if (!switches.keepFlare)
            params.flare = 0;
        // Red and blue at 1.0 are the neutral starting point.
        if (!switches.keepWhiteBalance)
            params.red = params.blue = 1.0;
    }
    estimator.Optimize(progress, switches.fitVignetting, switches.fitResponse, switches.fitExposureFull,
                       switches.fitExposure, switches.fitWhiteBalance, switches.fitFlare, switches.images, false);
    estimator.WritePhotometricResults();
}
