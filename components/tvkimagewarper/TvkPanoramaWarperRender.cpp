// Row rendering of a warp job: level map and pyramid levels, bitmap brackets, one row kernel per row.
#include "TvkPanoramaWarper.h"

#include "TbqSimdSwitch.h"
#include "TvkInterpolator.h"
#include "TvkMemBitmapImpl.h"
#include "TvkPixelKind.h"
#include "TvkRectPyramid.h"
#include "TvkSharedLevels.h"
#include "TvkWarpJob.h"
#include "TvkWarpLevelMap.h"
#include "TvkWarpProgress.h"
#include "TvkWarpRowKernels.h"

#include <cmath>
#include <vector>

namespace
{
// The cell size of the level map, and the size of a source above which the kernels keep its
// mapped memory within the allowance.
constexpr int kLevelCellSize = 4;
constexpr std::int64_t kBudgetMegapixels = 50;

// Read brackets on the levels of a pyramid, level 0 first; closed from level 0 up, each after
// unmapping its chunks.
class LevelReading
{
public:
    explicit LevelReading(TvkRectPyramid& pyramid) : m_Pyramid(pyramid)
    {
        for (; m_Opened < pyramid.NumLevels(); ++m_Opened)
            pyramid.GetLevel(m_Opened).BeginRead();
    }
    LevelReading(const LevelReading&) = delete;
    LevelReading& operator=(const LevelReading&) = delete;
    ~LevelReading()
    {
        try
        {
            Close();
        }
        catch (...)
        {
            // Another exception is unwinding; the brackets are closed all the same.
        }
    }

    void Close()
    {
        const int opened = m_Opened;
        m_Opened = 0;
        for (int k = 0; k < opened; ++k)
        {
            TvkMemBitmap& level = m_Pyramid.GetLevel(k);
            level.UnmapAll();
            level.EndRead();
        }
    }

private:
    TvkRectPyramid& m_Pyramid;
    int m_Opened = 0;
};

// The bytes of a destination pixel; unknown data types count one byte a sample.
int DestinationPixelBytes(const TvkPixelFormat& format)
{
    const int samples = format.NumChannels();
    switch (format.DataType())
    {
    case vkpf16BitInt:
        return 2 * samples;
    case vkpf32BitFloat:
        return 4 * samples;
    default:
        return samples;
    }
}

// Rendering would deadlock on a destination that is also a source level, and would sample
// meaningless windows with a radius that is not a positive number.
void CheckJob(const TvkWarpJob& job)
{
    TVK_ASSERT(job.sourcePyramid != nullptr && job.interpolator != nullptr);
    TVK_ASSERT(std::isfinite(job.samplingRadius) && job.samplingRadius > 0.0f);
    TvkRectPyramid& pyramid = *job.sourcePyramid;
    for (int k = 0; k < pyramid.NumLevels(); ++k)
        TVK_ASSERT(&pyramid.GetLevel(k).GetRecord() != &job.destination.GetRecord());
}

bool SamplesWithKernel(const TvkInterpolator& interpolator)
{
    const TvkInterpolatorKind kind = interpolator.GetKind();
    return kind != vkipNearest && kind != vkipBilinear;
}
}

void TvkPanoramaWarper::RenderRows(TvkMultiLevelProgress* progress, int x, int y, int width, int height, int dstX,
                                   int dstY, bool skipUncovered, TvkWarpJob& job) const
{
    const TvkWarpRowForm form = UseSSE2() ? vkwfSSE2 : vkwfPlain;
    const float vignettingFactor = 1.0f / (job.photometric.radiusScale * job.photometric.radiusScale);
    CheckJob(job);
    TvkRectPyramid& pyramid = *job.sourcePyramid;
    TvkMemBitmap& destination = job.destination;

    TvkWarpLevelMap levelMap;
    TvkWarpProgressLevel outer(progress);
    TvkWarpLevelMap* map = nullptr;
    if (job.antiAlias && SamplesWithKernel(*job.interpolator))
    {
        outer.StepTo(5);
        levelMap.Build(progress, *this, kLevelCellSize, 2.0f * m_Quality, job.antiAliasLimit);
        const int needed = levelMap.GetHighestLevel() + 1;
        if (needed > pyramid.NumLevels())
        {
            outer.StepTo(pyramid.NumLevels() == 1 ? 25 : 10);
            if (job.sharedLevels)
                job.sharedLevels->Extend(progress, pyramid, needed);
            else
                pyramid.BuildLevels(progress, needed);
        }
        map = &levelMap;
    }

    std::vector<float> levelScales(pyramid.NumLevels());
    for (std::size_t k = 0; k < levelScales.size(); ++k)
        levelScales[k] = k == 0 ? 1.0f : levelScales[k - 1] * 0.5f;
    LevelReading reading(pyramid);
    outer.StepTo(100);
    TvkBitmapAccess writing(destination, TvkBitmapAccess::Write);

    TvkMemBitmap& base = pyramid.GetLevel(0);
    const bool budget = base.GetMegapixels() > kBudgetMegapixels;
    const TvkPixelFormat sourceFormat = base.GetPixelFormat();
    const TvkPixelFormat destinationFormat = destination.GetPixelFormat();
    const TvkWarpRowPhotometric kernel = GetWarpRowTable()[form][static_cast<int>(KindOf(sourceFormat))]
                                                         [static_cast<int>(KindOf(destinationFormat))]
                                                             .photometric;
    if (!kernel)
        ThrowAssertionFailure("warp row kernel != nullptr", __FILE__, __LINE__);
    const std::ptrdiff_t pixelBytes = DestinationPixelBytes(destinationFormat);

    TvkRect rect{x, y, width, height};
    ClipCopyRects(rect, m_Width, m_Rows, dstX, dstY, destination.GetWidth(), destination.GetHeight());
    if (!rect.IsEmpty())
    {
        TvkProgressLevelScope rows(progress, rect.height);
        for (int r = 0; r < rect.height; ++r)
        {
            rows.StepToItem(r);
            const int planeRow = rect.y + r;
            const float* xs = RowX(planeRow) + rect.x;
            const float* ys = RowY(planeRow) + rect.x;
            if (map)
                map->StartRow(planeRow, rect.x);
            destination.KeepLineMapped(dstY + r);
            std::uint8_t* out = destination.GetLine(dstY + r) + dstX * pixelBytes;
            kernel(rect.width, xs, ys, skipUncovered, sourceFormat, destinationFormat, pyramid, out,
                   *job.interpolator, job.samplingRadius, budget, &job.photometric, vignettingFactor, map,
                   levelScales.data());
        }
    }
    writing.Close();
    reading.Close();
}
