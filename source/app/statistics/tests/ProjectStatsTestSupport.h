// Project statistics over a project the test fills and a collection without pools whose main
// preview holds synthetic RGBA bitmaps at set places; the worker's pause is the test's clock,
// so every pass is counted and may be held.
#pragma once

#include "BitmapCollectionInternals.h"
#include "FakeFileClock.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxProjectStats.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// What the statistics keep from the tests' view: whether the worker has a job to hand out.
struct TorxProjectStatsInternals
{
    explicit TorxProjectStatsInternals(TorxProjectStats& stats) : stats(stats) {}

    // The worker's next answer, asked as the worker asks it.
    bool HasJob()
    {
        std::shared_ptr<TorxProjectStatsThreadPool> pool;
        {
            std::scoped_lock lock(stats.m_Lock);
            pool = stats.m_Pool;
        }
        if (!pool)
            return false;
        int job = -1;
        bool noMoreJobs = false;
        pool->GetNextJob(job, &noMoreJobs);
        return !noMoreJobs;
    }

    TorxProjectStats& stats;
};

namespace statstest
{
constexpr int kWarped = TorxProjectBitmapCollection::Warped;

// With the clock's pauses held and the worker sitting in the pause of pass `passes`: lets it run
// every pass that dirty flags still ask for, until it sits in a pause with nothing left to do.
inline void Settle(TorxProjectStats& stats, FakeFileClock& clock, int& passes)
{
    while (TorxProjectStatsInternals(stats).HasJob())
    {
        clock.AllowWaits(1);
        clock.AwaitWaitsStarted(++passes);
    }
}

// An 8-bit RGBA preview whose alpha is 255 where opaque(x, y) holds, else 0.
inline TvkMemBitmap MakePreview(int width, int height, const std::function<bool(int, int)>& opaque)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, pf32bit, false);
    bitmap.BeginWrite();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            std::uint8_t* pixel = &row[static_cast<std::size_t>(x) * 4];
            pixel[0] = pixel[1] = pixel[2] = 128;
            pixel[3] = opaque(x, y) ? 255 : 0;
        }
        bitmap.WriteLine(y, row.data());
    }
    bitmap.EndWrite();
    return bitmap;
}

inline TvkMemBitmap OpaquePreview(int width, int height)
{
    return MakePreview(width, height, [](int, int) { return true; });
}

class StatsFixture
{
public:
    // images with exposure time 1/100 s, ISO 100 and aperture 8; the collection's project is a
    // twin of the same size, so that events the test sends for the statistics do not reach it.
    explicit StatsFixture(int images, const TvkpbcPoolMakers& pools = TvkpbcPoolMakers())
        : project(false), previewProject(false), bitmaps(pools)
    {
        for (int i = 0; i < images; ++i)
        {
            TorxImage& image = *project.AppendImage();
            image.metadata.exposureTime = 0.01;
            image.metadata.iso = 100;
            image.metadata.aperture = 8;
            previewProject.AppendImage();
        }
        bitmaps.SetProject(&previewProject);
        bitmaps.SetPanoCollectionCount(2);
    }
    ~StatsFixture()
    {
        stats.reset();
        bitmaps.Detach();
    }

    // Before the statistics exist, or with them not listening: the preview of image i in
    // collection (1 the main window's) at (x, y).
    void StorePreview(int image, const TvkMemBitmap& bitmap, int x, int y, int collection = 1)
    {
        const auto stamp = static_cast<std::uint32_t>(100 + image + 10 * collection + 1000 * m_Stores++);
        bitmaps.UpdateSlot({kWarped, image, collection}, stamp, true, false);
        TvkpbcCollectionInternals(bitmaps).SetWarpInfo(stamp, {x, y, 0, 0, 0, 1});
        bitmaps.StoreJobResult({kWarped, image, collection, stamp}, bitmap);
    }

    void Start()
    {
        stats = std::make_unique<TorxProjectStats>(project, bitmaps,
                                                   [this](TvkMultiLevelProgress* progress) { clock.WaitOneSecond(progress); });
    }

    // The first event: every statistic is dirty from the start, so its pass computes all five.
    void StartAndRunFirstPass()
    {
        Start();
        project.NotifyStructureChanged(0, -1, -1);
        AwaitPass();
    }

    // Waits until the next pass has computed its statistics and reached its pause.
    void AwaitPass() { clock.AwaitWaitsStarted(++passes); }

    void Settle() { statstest::Settle(*stats, clock, passes); }

    bool HasJob() { return TorxProjectStatsInternals(*stats).HasJob(); }

    // Hides the collection's next changes from the statistics.
    template <class Change>
    void Unheard(Change change)
    {
        bitmaps.RemoveObserver(stats.get(), &TorxProjectStats::OnBitmapsChanged);
        change();
        bitmaps.AddObserver(stats.get(), &TorxProjectStats::OnBitmapsChanged, false);
    }

    std::vector<TorxImagePair> Pairs()
    {
        std::vector<TorxImagePair> pairs;
        stats->GetOverlappingPairs(pairs);
        return pairs;
    }

    std::vector<int> Types()
    {
        std::vector<int> types;
        stats->GetControlPointTypes(types);
        return types;
    }

    TorxExposureInfo Exposure()
    {
        TorxExposureInfo info;
        stats->GetExposureInfo(info);
        return info;
    }

    // Appended without telling anybody.
    void AddPoint(int image1, int image2, int type, double distance = -1)
    {
        TorxControlPoint point;
        point.image1 = image1;
        point.image2 = image2;
        point.type = type;
        point.distance = distance;
        project.controlPoints.push_back(std::make_unique<TorxControlPoint>(point));
    }

    FakeFileClock clock;
    TorxProject project;
    TorxProject previewProject;
    TorxProjectBitmapCollection bitmaps;
    std::unique_ptr<TorxProjectStats> stats;
    int passes = 0;

private:
    int m_Stores = 0;
};
}

inline std::ostream& operator<<(std::ostream& out, const TorxImagePair& pair)
{
    return out << "(" << pair.i << ", " << pair.j << ")";
}
