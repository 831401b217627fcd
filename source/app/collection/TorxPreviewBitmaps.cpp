// The work of the bitmap collection's pools on one bitmap, apart from the collection.
#include "TorxPreviewBitmaps.h"

#include "TbqFileSystem.h"
#include "TbqStitchLayer.h"
#include "TorxImage.h"
#include "TorxProject.h"
#include "TorxSourceImageLoading.h"
#include "TvkException.h"
#include "TvkInterpolator.h"
#include "TvkJobFailure.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPointMapping.h"
#include "TvkProgressLoan.h"
#include "TvkRect.h"
#include "TvkRectPyramid.h"
#include "TvkTranslation.h"
#include "TvkWarpDriver.h"

#include <cmath>
#include <cstdint>

namespace
{
// The largest placeholder made: above any camera's shot (a 150-megapixel frame is about
// 2^27.2 pixels). A recorded size is read from the project file, so a hostile one would
// otherwise allocate and fill terabytes; the bitmap code sets no area limit of its own.
constexpr std::int64_t kMaxPlaceholderPixels = std::int64_t{1} << 28;

// The preview warps on a coarse grid: a preview pixel is small, and warps run after every edit.
constexpr int kPreviewGridStep = 8;

// The size of a narrowed panorama description as a bitmap.
void SizeToRectangle(TvkMemBitmap& bitmap, const TvkWarpImageParams& panorama, int channels,
                     TvkPixelDataType dataType)
{
    bitmap.SetSizeAndFormat(static_cast<int>(std::floor(panorama.width + 0.5)),
                            static_cast<int>(std::floor(panorama.height + 0.5)), {channels, dataType}, false);
}

void WarpOneLevel(TvkMultiLevelProgress* progress, TvkMemBitmap& source, TvkMemBitmap& destination,
                  const TvkWarpImageParams& image, const TvkWarpImageParams& panorama, int interpolatorKind,
                  const TvkPhotometricTransform& correction)
{
    // An image outside the canvas has an empty rectangle: nothing to warp.
    if (destination.GetWidth() <= 0 || destination.GetHeight() <= 0)
        return;
    TvkRectPyramid pyramid;
    pyramid.SetBaseLevel(source);
    TvkInterpolator interpolator;
    interpolator.SetKind(interpolatorKind, false);
    TvkWarpJob job;
    job.sourcePyramid = &pyramid;
    job.destination = destination;
    job.interpolator = &interpolator;
    job.samplingRadius = 1.0f;
    job.photometric = correction;
    WarpImage(progress, panorama, image, kPreviewGridStep, job);
}
}

wxString DescribePreviewFailure(std::exception_ptr failure)
{
    TvkJobOutcome outcome;
    if (DescribeKnownFailure(failure, TranslateText(wxString::FromUTF8("内存溢出")), outcome) &&
        !outcome.error.empty())
        return outcome.error;
    return TranslateText(wxString::FromUTF8("一个未知错误发生"));
}

TorxPreviewSource LoadPreviewSource(TvkMultiLevelProgress* progress, const wxString& fileName, int recordedWidth,
                                    int recordedHeight, bool load16BitAs8Bit, bool honorExifOrientation)
{
    TorxPreviewSource source;
    if (!FileExists(fileName))
        source.failure = TranslateText(wxString::FromUTF8("文件不存在: ")) + fileName;
    else
    {
        try
        {
            TvkProgressLoan loan(source.bitmap, progress);
            LoadSourceImage(fileName, source.bitmap, load16BitAs8Bit, honorExifOrientation);
            return source;
        }
        catch (const TvkAbort&)
        {
            throw;
        }
        catch (...)
        {
            source.failure = DescribePreviewFailure(std::current_exception());
            source.post = true;
        }
    }
    // The image keeps its size in every view and counts as loaded, so nothing waits for it.
    try
    {
        source.bitmap = TvkMemBitmap();
        if (std::int64_t{recordedWidth} * recordedHeight > kMaxPlaceholderPixels)
            throw TvkException(TranslateText(wxString::FromUTF8("位图尺寸太大")));
        source.bitmap.CreatePlaceholder(recordedWidth, recordedHeight);
    }
    catch (const TvkAbort&)
    {
        throw;
    }
    catch (...)
    {
        source.failure = DescribePreviewFailure(std::current_exception());
        source.post = true;
        source.bitmap = TvkMemBitmap();
    }
    return source;
}

TvkMemBitmap FitIntoBox(TvkMemBitmap& input, int boxWidth, int boxHeight)
{
    int width = 0;
    int height = 0;
    FitSize(input.GetWidth(), input.GetHeight(), boxWidth, boxHeight, false, width, height);
    TvkMemBitmap result;
    result.SetSizeAndFormat(width, height, input.GetPixelFormat(), false);
    result.ResizeFrom(input, false);
    return result;
}

void GetPreviewWarpGeometry(TorxProject& project, int image, bool uncropped, TvkWarpImageParams& imageParams,
                            TvkWarpImageParams& panorama, int canvasWidth, int canvasHeight, int& x, int& y)
{
    TbqReadLocker read(&project);
    if (image >= project.GetImageCount())
        throw TvkAbort();
    if (image >= 0)
        project.images[image]->GetWarpParams(imageParams);
    // With the crop, the output crop's fractions of the projection frame fill the canvas.
    project.outputSettings.GetPanoramaWarpParams(panorama, canvasWidth, canvasHeight, !uncropped);
    const TvkRect bounds = image < 0 ? TvkRect{0, 0, static_cast<int>(std::ceil(panorama.width)),
                                               static_cast<int>(std::ceil(panorama.height))}
                                     : GetImageBoundsInPanorama(imageParams, panorama);
    x = bounds.x;
    y = bounds.y;
    panorama = GetSubPanorama(panorama, bounds);
}

TvkPhotometricTransform GetPreviewCorrection(TorxImage& image, int scaledWidth, int scaledHeight)
{
    TvkPhotometricTransform correction;
    image.GetPhotometricCorrection(correction, true);
    if (image.IsLinear())
        correction.response.Reset();
    const double sx = image.width > 0 ? double(scaledWidth) / image.width : 1.0;
    const double sy = image.height > 0 ? double(scaledHeight) / image.height : 1.0;
    correction.centerX = static_cast<float>(correction.centerX * sx);
    correction.centerY = static_cast<float>(correction.centerY * sy);
    correction.radiusScale = static_cast<float>(correction.radiusScale * std::sqrt(sx * sy));
    return correction;
}

TvkMemBitmap WarpPreviewBitmap(TvkMemBitmap& scaled, const TvkWarpImageParams& image,
                               const TvkWarpImageParams& panorama, const TvkPhotometricTransform& correction)
{
    TvkMemBitmap result;
    SizeToRectangle(result, panorama, 4, vkpf8BitInt);
    WarpOneLevel(nullptr, scaled, result, image, panorama, vkipBilinear, correction);
    return result;
}

TvkMemBitmap WarpPreviewWeightMap(TvkMultiLevelProgress* progress, TvkMemBitmap& scaled,
                                  const TvkWarpImageParams& image, const TvkWarpImageParams& panorama)
{
    TvkProgressLevelScope level(progress, 0);
    level.StepTo(40);
    TvkMemBitmap distances;
    CreateBlendMask(progress, scaled, image, distances);
    TvkMemBitmap result;
    SizeToRectangle(result, panorama, 1, vkpf32BitFloat);
    level.StepTo(100);
    WarpOneLevel(progress, distances, result, image, panorama, vkipNearest, TvkPhotometricTransform());
    return result;
}
