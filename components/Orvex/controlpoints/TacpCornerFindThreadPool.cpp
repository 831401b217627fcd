// The worker pool that renders every image's strips and finds and describes its corners, one job per image;
// when there are fewer images than threads, each job shares the describing with helpers.
#include "TacpCornerFindThreadPool.h"

#include "Random15.h"
#include "TacpGenerator.h"
#include "TacpImageCornerFinder.h"
#include "TvkException.h"
#include "TvkProfiler.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Leaves the finder without a progress object however the job ends.
class FinderProgressScope
{
public:
    FinderProgressScope(TacpImageCornerFinder& finder, TvkMultiLevelProgress* progress) : m_Finder(finder)
    {
        m_Finder.m_Progress = progress;
    }
    ~FinderProgressScope() { m_Finder.m_Progress = nullptr; }
    FinderProgressScope(const FinderProgressScope&) = delete;
    FinderProgressScope& operator=(const FinderProgressScope&) = delete;

private:
    TacpImageCornerFinder& m_Finder;
};

// A radius setting truncated to whole pixels. The settings may be typed by the user: a radius
// that is not a number or below 0, or one beyond an int, is refused before it is converted.
int WholePixelRadius(double radius)
{
    const double pixels = std::trunc(radius);
    if (!(pixels >= 0))
        throw TvkException(TranslateText(wxString::FromUTF8("半径应该是正数")));
    if (pixels > INT_MAX)
        throw TvkException(TranslateText(wxString::FromUTF8("位图尺寸太大")));
    return static_cast<int>(pixels);
}
}

TacpCornerFindThreadPool::TacpCornerFindThreadPool(const TacpGenerator& generator,
                                                   const std::vector<TacpImageCornerFinder*>& finders,
                                                   int sampleCount, const double* xOffsets, const double* yOffsets)
    : m_Generator(generator), m_Finders(finders), m_SampleCount(sampleCount), m_XOffsets(xOffsets),
      m_YOffsets(yOffsets)
{
    SetPoolName("CornerFind");
    SetJobCount(static_cast<int>(m_Finders.size()));
}

void TacpCornerFindThreadPool::DoJob(const int& job, TvkMultiLevelProgress* progress)
{
    TacpImageCornerFinder& finder = *m_Finders[job];
    FinderProgressScope finderProgress(finder, progress);
    TvkProgressLevelScope level(progress, 0);
    const TacpGenerator& settings = m_Generator;
    const int border = WholePixelRadius(settings.m_DescriptorRadius);
    // The threads the image may use: its strips' rows and maxima go to at most that many.
    const int threads = ThreadsPerImage();
    if (progress)
        progress->StepTo(50);
    {
        const TvkProfilerScope section("GenerateStrips done.", __FILE__, __LINE__);
        finder.GenerateStrips(settings.m_MaxStripAngle, border, settings.m_ScaleFactor, threads);
    }
    if (progress)
        progress->StepTo(95);
    TacpCornerSearch search;
    search.cellRadius = WholePixelRadius(GetJobCount() < 200 ? settings.m_MaximaRadius : settings.m_MaximaRadiusMany);
    search.border = border;
    search.threshold = static_cast<float>(settings.m_CornerThreshold);
    search.maxCorners = settings.m_MaxCornersPerImage;
    search.pattern = {m_SampleCount, m_XOffsets, m_YOffsets, settings.m_DescriptorRadius * 2 / 10,
                      settings.m_MinContrast};
    search.ambiguityDistance = static_cast<float>(settings.m_AmbiguityDistance);
    search.threads = threads;
    // Each image thins its corners from its own start value, so the result does not depend
    // on which worker ran the job.
    platform::SetRandomStart(static_cast<std::uint32_t>(job + 1));
    finder.GetCorners(search);
    finder.ClearStrips();
}

int TacpCornerFindThreadPool::ThreadsPerImage()
{
    const int threads = ResolveThreadCount(GetThreadCount());
    const int images = std::clamp(GetJobCount(), 1, threads);
    // Each image's thread and, as helpers, every worker that no image's thread keeps busy: the
    // shared row-band workers start only as many threads as the largest pass asks for, so
    // images asking for a share each would leave all but one share idle.
    return threads - images + 1;
}

void TacpCornerFindThreadPool::GetStatusText(wxString& text, const std::vector<int>& runningJobs)
{
    std::vector<int> numbers;
    for (int job : runningJobs)
        numbers.push_back(job + 1);
    text = wxString::Format(TranslateText(wxString::FromUTF8("分析图像 %s (共 %d 个图像)")),
                            FormatIntegerList(numbers), GetJobCount());
}
