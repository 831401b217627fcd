// The fine-tuning of control points on the shared workers: whatever the worker count, every
// second end lands exactly where one worker puts it.
#include "BitmapTestSupport.h"
#include "TacpGenerator.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPointMapping.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace
{
constexpr int kWidth = 160;
constexpr int kHeight = 120;

TvkWarpImageParams ShotAt(double yaw)
{
    TvkWarpImageParams params;
    params.width = kWidth;
    params.height = kHeight;
    params.cropRight = kWidth;
    params.cropBottom = kHeight;
    params.hfov = 50;
    params.yaw = yaw;
    return params;
}

// The shot of a scene textured by its directions alone, so that overlapping shots show the
// same texture where they overlap.
TvkMemBitmap RenderShot(const TvkWarpImageParams& params)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(kWidth, kHeight, pf24bit, false);
    bitmap.BeginWrite();
    for (int y = 0; y < kHeight; ++y)
    {
        std::uint8_t* row = bitmap.GetLine(y);
        for (int x = 0; x < kWidth; ++x)
        {
            double longitude = 0;
            double latitude = 0;
            EXPECT_TRUE(PixelToAngles(params, x + 0.5, y + 0.5, longitude, latitude));
            for (int c = 0; c < 3; ++c)
            {
                const double value = 128 + 60 * std::sin(longitude * (31 + 7 * c)) * std::cos(latitude * 27) +
                                     50 * std::sin(longitude * 83 - latitude * (59 + 5 * c));
                row[3 * x + c] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
            }
        }
    }
    bitmap.EndWrite();
    return bitmap;
}

// Two shots 25 degrees apart, or three 20 degrees apart, and points from each to every other
// it overlaps: first ends on a grid and along the edges, second ends a few pixels off the
// truth, some of them at the other shot's edges or beyond it.
void MakeShots(TacpGenerator& generator, int threads, int shots = 2)
{
    generator.m_NumThreads = threads;
    for (int i = 0; i < shots; ++i)
    {
        generator.m_Images.push_back(ShotAt(i * (shots == 2 ? 25.0 : 20.0)));
        generator.m_Bitmaps.push_back(RenderShot(generator.m_Images.back()));
        generator.m_LinkedToPrevious.push_back(false);
    }
    int offset = 0;
    for (int from = 0; from < shots; ++from)
        for (int to = 0; to < shots; ++to)
            for (double x = 1.3; x < kWidth && from != to; x += 13.7)
                for (const double y : {0.6, 2.2, 30.4, 61.9, 95.1, 117.8})
                {
                    double toX = 0;
                    double toY = 0;
                    if (!MapPoint(generator.m_Images[from], generator.m_Images[to], x + 0.5, y + 0.5, toX, toY) ||
                        toX < -3 || toX > kWidth + 3)
                        continue;
                    TvkOptimizerControlPoint point;
                    point.m_Image1 = from;
                    point.m_Image2 = to;
                    point.m_X1 = x;
                    point.m_Y1 = y;
                    point.m_X2 = std::floor(toX) + offset % 7 - 3;
                    point.m_Y2 = std::floor(toY) + offset % 5 - 2;
                    point.m_Distance = -1;
                    generator.m_ControlPoints.push_back(point);
                    ++offset;
                }
}

// The fine-tuning done one pair after another on this thread: each pair's fit, when pairwise,
// sees the points of the pairs before it fine-tuned already, its own and its reverse's not.
void FineTuneOneAfterAnother(TacpGenerator& generator, int radius, int halfSize, bool pairwise)
{
    std::map<int, std::map<int, std::vector<TvkOptimizerControlPoint*>>> groups;
    for (TvkOptimizerControlPoint& point : generator.m_ControlPoints)
        groups[point.m_Image1][point.m_Image2].push_back(&point);
    for (const auto& [a, partners] : groups)
        for (const auto& [b, points] : partners)
        {
            const TvkWarpImageParams keptA = generator.m_Images[a];
            const TvkWarpImageParams keptB = generator.m_Images[b];
            if (pairwise)
            {
                const std::set<int> pair{a, b};
                generator.OptimizePositions(false, false, false, &pair);
                generator.OptimizePositions(false, true, false, &pair);
            }
            const TvkWarpImageParams placedA = generator.m_Images[a];
            const TvkWarpImageParams placedB = generator.m_Images[b];
            for (TvkOptimizerControlPoint* point : points)
                generator.FineTuneControlPoint(*point, placedA, placedB, radius, halfSize);
            generator.m_Images[a] = keptA;
            generator.m_Images[b] = keptB;
        }
}

TEST(GeneratorFineTuneThreads, EveryWorkerCountMovesTheSecondEndsAsOnePairAfterAnother)
{
    for (const int shots : {2, 3})
        for (const bool pairwise : {false, true})
        {
            TacpGenerator sequential;
            MakeShots(sequential, 1, shots);
            const std::vector<TvkOptimizerControlPoint> before = sequential.m_ControlPoints;
            FineTuneOneAfterAnother(sequential, 3, 10, pairwise);
            const std::vector<TvkOptimizerControlPoint>& expected = sequential.m_ControlPoints;
            std::size_t moved = 0;
            for (std::size_t k = 0; k < before.size(); ++k)
                moved += expected[k].m_X2 != before[k].m_X2 || expected[k].m_Y2 != before[k].m_Y2;
            // Most points find their match; the comparison below would otherwise prove little.
            ASSERT_GT(moved * 4, before.size() * 3) << shots << " " << pairwise;
            for (const int threads : {1, 2, 3, 8})
            {
                SCOPED_TRACE(testing::Message()
                             << shots << " shots, pairwise " << pairwise << ", " << threads << " workers");
                TacpGenerator several;
                MakeShots(several, threads, shots);
                several.FineTuneControlPoints(3, 10, pairwise);
                ASSERT_EQ(several.m_ControlPoints.size(), expected.size());
                for (std::size_t k = 0; k < expected.size(); ++k)
                {
                    EXPECT_EQ(several.m_ControlPoints[k].m_X2, expected[k].m_X2) << k;
                    EXPECT_EQ(several.m_ControlPoints[k].m_Y2, expected[k].m_Y2) << k;
                    EXPECT_EQ(several.m_ControlPoints[k].m_Distance, expected[k].m_Distance) << k;
                    EXPECT_EQ(several.m_ControlPoints[k].m_Rejected, expected[k].m_Rejected) << k;
                }
                for (std::size_t i = 0; i < sequential.m_Images.size(); ++i)
                    EXPECT_EQ(several.m_Images[i].yaw, sequential.m_Images[i].yaw) << i;
            }
        }
}

// The second ends fine-tuned at every worker count.
std::vector<TvkOptimizerControlPoint> FineTuned(int threads, bool pairwise)
{
    TacpGenerator generator;
    MakeShots(generator, threads);
    generator.FineTuneControlPoints(3, 10, pairwise);
    return generator.m_ControlPoints;
}

// No read lock or write lock left on the images' records: a later write would wait forever.
void ExpectRecordsIdle(const TacpGenerator& generator)
{
    for (const TvkMemBitmap& bitmap : generator.m_Bitmaps)
    {
        const TbqReadWriteLock::Counts counts = bitmap.GetRecord().m_Lock.GetCounts();
        EXPECT_EQ(counts.activeReaders, 0);
        EXPECT_EQ(counts.writeDepth, 0);
    }
}

TEST(GeneratorFineTuneThreads, ImagesPagedOutBetweenReadsMoveTheSecondEndsAlike)
{
    // Without a budget every chunk no handle maps goes to the swap file, so the workers page
    // the shared images in and out while others read them.
    const bitmaptest::TestMemory memory(0);
    for (const bool pairwise : {false, true})
    {
        const std::vector<TvkOptimizerControlPoint> alone = FineTuned(1, pairwise);
        const std::vector<TvkOptimizerControlPoint> several = FineTuned(4, pairwise);
        ASSERT_EQ(several.size(), alone.size());
        for (std::size_t k = 0; k < alone.size(); ++k)
        {
            EXPECT_EQ(several[k].m_X2, alone[k].m_X2) << pairwise << " " << k;
            EXPECT_EQ(several[k].m_Y2, alone[k].m_Y2) << pairwise << " " << k;
        }
    }
}

TEST(GeneratorFineTuneThreads, AFailedSwapReadOrACancelReachesTheCallerAndFreesTheImages)
{
    bitmaptest::TestMemory memory(0);
    long transfers = 0;
    {
        TacpGenerator clean;
        MakeShots(clean, 4);
        const long before = memory.files->transfers.load();
        clean.FineTuneControlPoints(3, 10, false);
        transfers = memory.files->transfers.load() - before;
    }
    ASSERT_GT(transfers, 10);
    constexpr int kFailures = 8;
    for (int k = 0; k < kFailures; ++k)
    {
        TacpGenerator generator;
        MakeShots(generator, 4);
        // Within the first half: how many transfers a run makes depends on the workers' timing.
        const long failing = memory.files->transfers.load() + 1 + k * (transfers / 2) / (kFailures - 1);
        SCOPED_TRACE(testing::Message() << "failing transfer " << failing);
        memory.files->failingTransfer = failing;
        EXPECT_THROW(generator.FineTuneControlPoints(3, 10, false), TvkException);
        memory.files->failingTransfer = 0;
        ExpectRecordsIdle(generator);
    }
    for (const bool pairwise : {false, true})
    {
        TvkMultiLevelProgress progress;
        progress.SetPumpMessages(false);
        progress.Push();
        TacpGenerator generator;
        MakeShots(generator, 4);
        generator.m_Progress = &progress;
        progress.Abort();
        EXPECT_THROW(generator.FineTuneControlPoints(3, 10, pairwise), TvkAbort) << pairwise;
        ExpectRecordsIdle(generator);
        progress.Pop();
    }
}

// The most bytes of image rows that handles held mapped at once, as seen at each progress step.
struct MappedPeak
{
    TvkVirtualMemoryManagerV2* manager;
    std::int64_t bytes = 0;

    static void Record(void* peak, TvkMultiLevelProgress*, int)
    {
        auto& self = *static_cast<MappedPeak*>(peak);
        self.bytes = std::max(self.bytes, self.manager->GetStatistics().locked);
    }
};

TEST(GeneratorFineTuneThreads, OneFirstImageAtATimeStaysMapped)
{
    // A ring of blank shots with points from each to the next: every shot is a first image,
    // and all of them kept mapped at once would hold a whole project's images in memory.
    const bitmaptest::TestMemory memory;
    constexpr int kShots = 6;
    TacpGenerator generator;
    generator.m_NumThreads = 4;
    for (int i = 0; i < kShots; ++i)
    {
        generator.m_Images.push_back(ShotAt(20.0 * i));
        generator.m_Bitmaps.emplace_back();
        generator.m_Bitmaps.back().SetSizeAndFormat(kWidth, kHeight, pf24bit, false);
        generator.m_LinkedToPrevious.push_back(false);
        for (int k = 0; k < 12; ++k)
        {
            TvkOptimizerControlPoint point;
            point.m_Image1 = i;
            point.m_Image2 = (i + 1) % kShots;
            point.m_X1 = 100 + 4 * k;
            point.m_Y1 = 10 + 8 * k;
            point.m_X2 = 30 + 4 * k;
            point.m_Y2 = point.m_Y1;
            generator.m_ControlPoints.push_back(point);
        }
    }
    MappedPeak peak{memory.manager.get()};
    TvkMultiLevelProgress progress;
    progress.SetPumpMessages(false);
    progress.Push();
    progress.SetPercentCallback(&MappedPeak::Record, &peak);
    generator.m_Progress = &progress;
    generator.FineTuneControlPoints(3, 10, false);
    progress.Pop();
    const std::int64_t image = std::int64_t{kWidth} * kHeight * 3;
    EXPECT_GE(peak.bytes, image) << "sampled while no first image was mapped";
    // The first image whose points run and the second images they read, not every shot.
    EXPECT_LT(peak.bytes, 3 * image);
}
}
