// The corner pools and the matcher on several workers: the same corners as on one, and the matcher's flags across blocks.
#include "BitmapTestSupport.h"
#include "CornerTestSupport.h"
#include "RowACornerSupport.h"
#include "TacpCornerFindThreadPool.h"
#include "TacpCornerMatcher.h"
#include "TacpDescriptorTree.h"
#include "TacpGenerator.h"
#include "TacpImageCornerFinder.h"
#include "TbqProcessTimer.h"
#include "TvkMultiLevelProgress.h"
#include "TvkRowBandWorkers.h"
#include "TvkVirtualMemoryManagerV2.h"
#include "TvkWarpDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <memory>
#include <set>
#include <tuple>

namespace
{
using CornerKey = std::tuple<int, int, int, std::array<std::int16_t, kDescriptorLength>>;

struct FindingRun
{
    FindingRun(const TacpGenerator& generator, int workers)
    {
        double xs[100];
        double ys[100];
        const int count = MakeDescriptorSamples(generator.m_DescriptorRadius, xs, ys, 10);
        TvkMemBitmap bitmap;
        bitmap.SetSizeAndFormat(480, 360, 3, vkpf8BitInt, false);
        std::vector<TacpImageCornerFinder*> pointers;
        for (int i = 0; i < 5; ++i)
        {
            const TvkWarpProjection lens = i % 2 ? vkwpFullFrameFisheye : vkwpRectilinear;
            finders.push_back(std::make_unique<TacpImageCornerFinder>(
                bitmap, cornertest::Description(lens, 40 + 15 * i, 480, 360)));
            pointers.push_back(finders.back().get());
        }
        TacpCornerFindThreadPool pool(generator, pointers, count, xs, ys);
        pool.SetThreadCount(workers);
        pool.Run(nullptr);
    }

    std::vector<std::vector<CornerKey>> Corners() const
    {
        std::vector<std::vector<CornerKey>> corners;
        for (const auto& finder : finders)
        {
            corners.emplace_back();
            for (const auto& corner : finder->GetCornerList())
                corners.back().emplace_back(corner->strip, corner->stripX, corner->stripY, corner->descriptor);
        }
        return corners;
    }

    std::vector<std::unique_ptr<TacpImageCornerFinder>> finders;
};
}

TEST(CornerPoolsThreads, OneOrEightWorkersFindTheSameCorners)
{
    const cornertest::BlobFieldWarps warps;
    TacpGenerator generator;
    generator.m_MaxCornersPerImage = 100;
    const FindingRun one(generator, 1);
    const FindingRun eight(generator, 8);
    const auto corners = one.Corners();
    for (const auto& image : corners)
        EXPECT_EQ(image.size(), 100u) << "every image has more corners than the cap";
    EXPECT_EQ(eight.Corners(), corners);

    // The matcher: the copies of a corner lie in different blocks, matched on different workers, and flag each other.
    std::vector<TacpCornerEntry> entries;
    TacpDescriptorTree tree(kDescriptorLength);
    for (std::size_t image = 0; image < eight.finders.size(); ++image)
        for (const auto& corner : eight.finders[image]->GetCornerList())
        {
            TacpCornerEntry entry;
            entry.corner = corner.get();
            entry.image = static_cast<int>(image);
            tree.AddPoint(static_cast<std::int32_t>(entries.size()), corner->descriptor.data());
            entries.push_back(entry);
        }
    tree.Build(1);
    // Many blocks: match the corners three times over.
    std::vector<TacpCornerEntry> many;
    for (int copy = 0; copy < 3; ++copy)
        many.insert(many.end(), entries.begin(), entries.end());
    TacpCornerMatcher matcher(many, 0.3, 0.3, static_cast<int>(eight.finders.size()), tree);
    matcher.Run(8, nullptr);
    std::set<std::int32_t> ambiguous;
    matcher.GetAmbiguousEntries(ambiguous);
    // The second and third copies meet their first copy in their own image.
    EXPECT_GE(ambiguous.size(), 2 * entries.size());
    for (const TacpCornerEntry& entry : many)
    {
        EXPECT_EQ(entry.neighbourKeys.size(), entry.neighbourDistances.size());
    }
}

// On real shots each image keeps its capped corners whichever worker thinned them.
TEST(CornerPoolsThreads, RowAShotsKeepTheirCornersOnEightWorkers)
{
    const std::vector<rowa::Shot> shots = rowa::ReadTruth();
    std::vector<TvkMemBitmap> bitmaps;
    for (const rowa::Shot& shot : shots)
        bitmaps.push_back(rowa::LoadShot(shot));
    TacpGenerator generator;
    generator.m_MaxCornersPerImage = 100;
    std::vector<std::vector<CornerKey>> byWorkers[2];
    for (int run = 0; run < 2; ++run)
    {
        rowa::CornerRun corners(generator, bitmaps, shots);
        corners.Find(run == 0 ? 1 : 8);
        for (const auto& finder : corners.finders)
        {
            byWorkers[run].emplace_back();
            for (const auto& corner : finder->GetCornerList())
                byWorkers[run].back().emplace_back(corner->strip, corner->stripX, corner->stripY, corner->descriptor);
            EXPECT_EQ(byWorkers[run].back().size(), 100u);
        }
    }
    EXPECT_EQ(byWorkers[1], byWorkers[0]);
}

// The helpers render the rows of each strip and describe its maxima when the images are fewer
// than the threads: every strip pixel and every field of every corner must come out as one
// thread makes them, in the same order. Narrow strips give several strips, each described in
// blocks; a wide one gives one strip of several warp bands.
TEST(CornerPoolsThreads, HelpersRenderAndDescribeEveryCornerBitForBit)
{
    using Record = std::tuple<std::array<std::uint32_t, 6>, std::array<int, 3>, std::array<std::int16_t, kDescriptorLength>>;
    const rowa::Shot shot = rowa::ReadTruth()[1];
    const TvkMemBitmap bitmap = rowa::LoadShot(shot);
    TvkWarpImageParams description = rowa::FinderDescription(shot);
    description.Rescale(bitmap.GetWidth(), bitmap.GetHeight());
    const TacpGenerator generator;
    double xs[100];
    double ys[100];
    TacpCornerSearch search;
    search.pattern = {MakeDescriptorSamples(generator.m_DescriptorRadius, xs, ys, 10), xs, ys,
                      generator.m_DescriptorRadius * 2 / 10, generator.m_MinContrast};
    const struct
    {
        double maxAngle;
        int strips;
    } cases[] = {{15, 3}, {65, 1}};
    for (const auto& c : cases)
    {
        std::vector<std::vector<std::uint8_t>> strips;
        const auto corners = [&](int threads) {
            TacpImageCornerFinder finder(bitmap, description);
            finder.GenerateStrips(c.maxAngle, search.border, 1, threads);
            strips.clear();
            for (int strip = 0; strip < finder.GetStripCount(); ++strip)
                strips.push_back(bitmaptest::ReadPixels(finder.GetStrip(strip)));
            search.threads = threads;
            finder.GetCorners(search);
            std::vector<Record> records;
            for (const auto& corner : finder.GetCornerList())
                records.emplace_back(
                    std::array<std::uint32_t, 6>{std::bit_cast<std::uint32_t>(corner->response),
                                                 std::bit_cast<std::uint32_t>(corner->x),
                                                 std::bit_cast<std::uint32_t>(corner->y),
                                                 std::bit_cast<std::uint32_t>(corner->orientation),
                                                 std::bit_cast<std::uint32_t>(corner->strength),
                                                 std::bit_cast<std::uint32_t>(corner->deviation)},
                    std::array<int, 3>{corner->strip, corner->stripX, corner->stripY}, corner->descriptor);
            return records;
        };
        const std::vector<Record> one = corners(1);
        const std::vector<std::vector<std::uint8_t>> oneStrips = strips;
        EXPECT_EQ(oneStrips.size(), static_cast<std::size_t>(c.strips)) << c.maxAngle;
        EXPECT_GT(one.size(), 500u) << "enough maxima for many blocks at " << c.maxAngle;
        for (int threads : {2, 3, 8})
        {
            EXPECT_EQ(corners(threads), one) << threads << " threads at " << c.maxAngle;
            EXPECT_TRUE(strips == oneStrips) << threads << " threads at " << c.maxAngle;
        }
    }
}

namespace
{
// Keeps every shared row-band worker in a job of its own until destroyed, so that a pass
// started meanwhile runs all its jobs on its calling thread, one after another.
class BusyRowBandWorkers
{
public:
    BusyRowBandWorkers()
        : m_Thread([this] {
              TvkRowBandWorkers::Shared().Run(kWorkers + 1, kWorkers, [this](int) {
                  std::unique_lock lock(m_Lock);
                  ++m_Started;
                  m_Changed.notify_all();
                  m_Changed.wait(lock, [this] { return m_Released; });
              });
          })
    {
        std::unique_lock lock(m_Lock);
        m_Changed.wait(lock, [this] { return m_Started == kWorkers + 1; });
    }
    BusyRowBandWorkers(const BusyRowBandWorkers&) = delete;
    BusyRowBandWorkers& operator=(const BusyRowBandWorkers&) = delete;
    ~BusyRowBandWorkers()
    {
        {
            std::scoped_lock lock(m_Lock);
            m_Released = true;
        }
        m_Changed.notify_all();
        m_Thread.join();
    }

private:
    // The most workers the shared set ever starts.
    static constexpr int kWorkers = 64;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    int m_Started = 0;
    bool m_Released = false;
    std::thread m_Thread;
};

std::int64_t AllocatedBitmapBytes()
{
    return TvkVirtualMemoryManagerV2::Global().GetStatistics().allocated;
}

// At every progress report of the finder: the bitmap bytes beyond its finished strips.
struct BandBytesSampler
{
    static std::int64_t ReadTimer()
    {
        static std::atomic<std::int64_t> seconds{0};
        return ++seconds * 1000;
    }
    static void Sample()
    {
        BandBytesSampler& self = *s_Current;
        std::int64_t strips = 0;
        for (int s = 0; s < self.finder.GetStripCount(); ++s)
        {
            const TvkMemBitmap& strip = self.finder.GetStrip(s);
            strips += std::int64_t{strip.GetWidth()} * strip.GetHeight() * strip.GetBytesPerPixel();
        }
        self.most = std::max(self.most, AllocatedBitmapBytes() - self.base - strips);
    }

    static inline const TbqProcessTimerSource kTimer{&ReadTimer, 1000};
    static inline BandBytesSampler* s_Current = nullptr;
    TacpImageCornerFinder& finder;
    std::int64_t base = 0;
    std::int64_t most = 0;
};
}

// A strip's warp bands are held a few per thread on top of the strip, not all of them at once
// (wide images give strips of hundreds of bands, as large together as the strip itself), and
// every round of them lands where one thread renders it.
TEST(CornerPoolsThreads, HelpersRenderManyWarpBandsAFewAtATime)
{
    constexpr int kThreads = 2;
    TvkMemBitmap bitmap;
    bitmaptest::FillRandomly(bitmap, 4000, 3000, {3, vkpf8BitInt});
    const TvkWarpImageParams description = cornertest::Description(vkwpRectilinear, 100, 4000, 3000);
    TacpImageCornerFinder finder(bitmap, description);
    BandBytesSampler sampler{finder};
    BandBytesSampler::s_Current = &sampler;
    // Set before the progress starts its clock, so that every step is due for a report.
    SetProcessTimerSource(&BandBytesSampler::kTimer);
    SetProgressMessagePump(&BandBytesSampler::Sample);
    {
        TvkMultiLevelProgress progress;
        progress.Push();
        finder.m_Progress = &progress;
        const BusyRowBandWorkers busy;
        sampler.base = AllocatedBitmapBytes();
        finder.GenerateStrips(90, 16, 1, kThreads);
        finder.m_Progress = nullptr;
    }
    SetProgressMessagePump(nullptr);
    SetProcessTimerSource(nullptr);
    BandBytesSampler::s_Current = nullptr;
    ASSERT_GT(finder.GetStripCount(), 0);
    const TvkMemBitmap& strip = finder.GetStrip(0);
    const int bandRows = WarpStripRows(strip.GetWidth(), 8);
    ASSERT_GT(WarpStripCount(strip.GetHeight(), bandRows), 8 * kThreads) << "many bands a strip";
    const std::int64_t bandBytes = std::int64_t{strip.GetWidth()} * bandRows * strip.GetBytesPerPixel();
    TacpImageCornerFinder alone(bitmap, description);
    alone.GenerateStrips(90, 16, 1, 1);
    ASSERT_EQ(alone.GetStripCount(), finder.GetStripCount());
    for (int s = 0; s < finder.GetStripCount(); ++s)
    {
        EXPECT_TRUE(bitmaptest::ReadPixels(finder.GetStrip(s)) == bitmaptest::ReadPixels(alone.GetStrip(s))) << s;
    }
    EXPECT_GT(sampler.most, 0) << "the bands were sampled";
    // A round of four bands a thread, and the rounding of their swap space.
    EXPECT_LE(sampler.most, (4 * kThreads + 1) * bandBytes) << sampler.most / bandBytes << " bands held of "
                                                      << WarpStripCount(strip.GetHeight(), bandRows);
}
