// A reduce, expand or band sum whose rows are split over several workers stores the bytes one
// worker stores: every band's vertical ring and dither state start where the rows above left them,
// at band edges, for levels of one or two rows, at the poles and across the slabs of a wide
// level in 8-bit, 16-bit and float; empty levels store nothing; the bands of a pass cover its
// steps once, each inside the slab prepared for it, and a failing band's error reaches the caller.
#include "BitmapTestSupport.h"
#include "PyramidTestSupport.h"
#include "TvkException.h"
#include "TvkRowBands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <latch>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using namespace pyramidtest;

struct BandCase
{
    const char* what;
    int width, height;
    bool poles;
    bool tiledBand;
};

// Bands are 32 rows of an expand's 16 steps and of a band sum; the heights sit on both sides
// of one and several bands.
const BandCase kCases[] = {
    {"one row", 23, 1, false, false},
    {"two rows", 23, 2, false, true},
    {"odd", 37, 7, false, false},
    {"a band less one", 30, 31, false, false},
    {"a band", 30, 32, false, true},
    {"a band and one", 30, 33, false, false},
    {"four bands less one", 19, 127, false, false},
    {"four bands and one", 19, 129, false, true},
    {"six bands", 17, 192, false, false},
    {"six bands and one", 17, 193, false, true},
    {"full turn with both poles", 130, 65, true, false},
};

class PyramidRowBands : public testing::TestWithParam<BandCase>
{
protected:
    TvkPyramidProjectionParams Params() const
    {
        TvkPyramidProjectionParams params;
        if (GetParam().poles)
        {
            params.full360width = GetParam().width;
            params.northpolewrap = params.southpolewrap = true;
        }
        return params;
    }

    // A float Laplacian-like band of the level's size, tiled on request.
    TvkMemBitmap Band() const
    {
        TvkMemBitmap band = FloatImage(GetParam().width, GetParam().height, 4, [](int x, int y, int c) {
            return c == 3 ? 1.0f : 0.05f * std::sin(0.9f * x + 1.3f * y + float(c));
        });
        if (GetParam().tiledBand)
            band.SetTileWidth(8);
        return band;
    }

    static TvkMemBitmap EightBitTarget()
    {
        TvkMemBitmap target;
        target.SetSizeAndFormat(0, 0, 4, vkpf8BitInt, false);
        return target;
    }
};

TEST_P(PyramidRowBands, ExpandStoresWhatOneWorkerStores)
{
    const BandCase& c = GetParam();
    const TvkPyramidProjectionParams params = Params();
    int x = 0, y = 0, width = c.width, height = c.height;
    ReducePyramidRect(x, y, width, height, params);
    TvkPyramidProjectionParams coarseParams = params;
    HalveProjectionParams(coarseParams);
    TvkMemBitmap coarse = SmoothImage(width, height);
    TvkMemBitmap band = Band();
    for (const bool withBand : {false, true})
    {
        TvkMemBitmap serial = EightBitTarget();
        TvkGaussianPyramid::ExpandBitmap(coarse, serial, withBand ? &band : nullptr, true, {x, y}, {0, 0}, c.width,
                                         c.height, params, nullptr, 1);
        const std::vector<std::uint8_t> want = bitmaptest::ReadPixels(serial);
        for (const int threads : {2, 3, 8})
        {
            TvkMemBitmap split = EightBitTarget();
            TvkGaussianPyramid::ExpandBitmap(coarse, split, withBand ? &band : nullptr, true, {x, y}, {0, 0},
                                             c.width, c.height, params, nullptr, threads);
            EXPECT_EQ(bitmaptest::ReadPixels(split), want) << threads << " workers, band " << withBand;
        }
    }
}

// From a source at an even and an odd origin (a level reaching both poles starts at row 0),
// into 8-bit and float rows.
TEST_P(PyramidRowBands, ReduceStoresWhatOneWorkerStores)
{
    const BandCase& c = GetParam();
    const TvkPyramidProjectionParams params = Params();
    const TvkMemBitmap source = SmoothImage(c.width, c.height);
    for (const TvkPyramidOrigin origin : {TvkPyramidOrigin{0, 0}, TvkPyramidOrigin{3, c.poles ? 0 : 5}})
        for (const TvkPixelDataType type : {vkpf8BitInt, vkpf32BitFloat})
        {
            const auto reduce = [&](int threads) {
                TvkMemBitmap input = source;
                TvkMemBitmap reduced;
                reduced.SetSizeAndFormat(0, 0, 4, type, false);
                TvkPyramidOrigin reducedOrigin;
                TvkGaussianPyramid::ReduceBitmap(input, reduced, nullptr, true, nullptr, origin, reducedOrigin, params,
                                                 threads);
                return bitmaptest::ReadPixels(reduced);
            };
            const std::vector<std::uint8_t> want = reduce(1);
            for (const int threads : {2, 3, 8})
                EXPECT_EQ(reduce(threads), want) << threads << " workers, type " << type << ", origin " << origin.x;
        }
}

TEST_P(PyramidRowBands, DitheredBandSumStoresWhatOneWorkerStores)
{
    const BandCase& c = GetParam();
    TvkMemBitmap band = Band();
    TvkMemBitmap expanded = SmoothImage(c.width, c.height);
    TvkMemBitmap serial = EightBitTarget();
    TvkGaussianPyramid::AddOrSubtractBitmap(band, expanded, serial, false, true, nullptr, 1);
    const std::vector<std::uint8_t> want = bitmaptest::ReadPixels(serial);
    for (const int threads : {2, 3, 8})
    {
        TvkMemBitmap split = EightBitTarget();
        TvkGaussianPyramid::AddOrSubtractBitmap(band, expanded, split, false, true, nullptr, threads);
        EXPECT_EQ(bitmaptest::ReadPixels(split), want) << threads << " workers";
    }
}

// The whole collapse with a level offset: several expands, then the dithered band sum.
TEST_P(PyramidRowBands, CollapseStoresWhatOneWorkerStores)
{
    const BandCase& c = GetParam();
    if (c.height < 8)
        GTEST_SKIP() << "a pyramid needs 8 rows";
    TvkMemBitmap input = SmoothImage(c.width, c.height);
    const auto collapse = [&](int threads) {
        TvkGaussianPyramid pyramid;
        pyramid.LevelOffset = 1;
        TvkPyramidBuildArguments arguments;
        arguments.bitmap = input;
        arguments.numLevels = 2;
        arguments.params = Params();
        pyramid.Build(arguments);
        TvkMemBitmap output = EightBitTarget();
        pyramid.Collapse(nullptr, output, &arguments.params, true, threads);
        return bitmaptest::ReadPixels(output);
    };
    const std::vector<std::uint8_t> want = collapse(1);
    ASSERT_EQ(want.size(), std::size_t(4) * c.width * c.height);
    for (const int threads : {2, 3, 8})
        EXPECT_EQ(collapse(threads), want) << threads << " workers";
}

// A level whose rows overflow the slab bytes of one, two and three workers goes in several
// slabs: the rings and dither states carry over from slab to slab into every stored format. At
// 12288 float pixels a worker's bytes hold fewer steps than a band, so the bands are cut finer.
class PyramidWideLevelSlabs : public testing::TestWithParam<std::pair<int, int>>
{
};

TEST_P(PyramidWideLevelSlabs, StoreWhatOneWorkerStoresInEveryFormat)
{
    const int width = GetParam().first, height = GetParam().second;
    TvkPyramidProjectionParams params;
    int x = 0, y = 0, coarseWidth = width, coarseHeight = height;
    ReducePyramidRect(x, y, coarseWidth, coarseHeight, params);
    TvkMemBitmap coarse = SmoothImage(coarseWidth, coarseHeight);
    TvkMemBitmap expanded = SmoothImage(width, height);
    TvkMemBitmap band = FloatImage(width, height, 4, [](int px, int py, int c) {
        return c == 3 ? 1.0f : 0.05f * std::sin(0.9f * px + 1.3f * py + float(c));
    });
    for (const TvkPixelDataType type : {vkpf8BitInt, vkpf16BitInt, vkpf32BitFloat})
    {
        const auto run = [&](int threads, bool sum) {
            TvkMemBitmap target;
            target.SetSizeAndFormat(0, 0, 4, type, false);
            if (sum)
                TvkGaussianPyramid::AddOrSubtractBitmap(band, expanded, target, false, true, nullptr, threads);
            else
                TvkGaussianPyramid::ExpandBitmap(coarse, target, &band, true, {x, y}, {0, 0}, width, height, params,
                                                 nullptr, threads);
            return bitmaptest::ReadPixels(target);
        };
        for (const bool sum : {false, true})
        {
            const std::vector<std::uint8_t> want = run(1, sum);
            for (const int threads : {2, 3, 8})
            {
                EXPECT_EQ(run(threads, sum), want) << "type " << type << ", sum " << sum << ", " << threads;
            }
        }
    }
}

// A reduce of float rows of this width fills the slab bytes of two workers in about 150 steps
// and of three in about 230: the rings of the 350 steps carry over from slab to slab.
TEST(PyramidRowBandSlabs, TallReducesStoreWhatOneWorkerStoresInEveryFormat)
{
    TvkMemBitmap source = FloatImage(4096, 700, 4, [](int x, int y, int c) {
        return c == 3 ? 0.5f + 0.5f * std::cos(0.01f * x) : 0.5f + 0.4f * std::sin(0.9f * x + 1.3f * y + float(c));
    });
    for (const TvkPixelDataType type : {vkpf8BitInt, vkpf16BitInt, vkpf32BitFloat})
    {
        const auto reduce = [&](int threads) {
            TvkMemBitmap reduced;
            reduced.SetSizeAndFormat(0, 0, 4, type, false);
            TvkPyramidOrigin origin;
            TvkGaussianPyramid::ReduceBitmap(source, reduced, nullptr, true, nullptr, {0, 1}, origin, {}, threads);
            return bitmaptest::ReadPixels(reduced);
        };
        const std::vector<std::uint8_t> want = reduce(1);
        for (const int threads : {2, 3})
            EXPECT_EQ(reduce(threads), want) << "type " << type << ", " << threads << " workers";
    }
}

// Sums of levels without rows or columns, tiled bands among them, come out empty at any worker
// count; an expand into no pixels is refused before any worker starts.
TEST(PyramidRowBandSlabs, EmptyLevelsStoreNothing)
{
    for (const auto& [width, height] : {std::pair{0, 0}, std::pair{5, 0}})
        for (const int threads : {1, 8})
        {
            TvkMemBitmap band = FloatImage(width, height, 4, [](int, int, int) { return 0.25f; });
            band.SetTileWidth(8);
            TvkMemBitmap other = SmoothImage(width, height);
            TvkMemBitmap sum;
            sum.SetSizeAndFormat(0, 0, 4, vkpf8BitInt, false);
            TvkGaussianPyramid::AddOrSubtractBitmap(band, other, sum, false, true, nullptr, threads);
            EXPECT_EQ(sum.GetWidth(), width) << threads << " workers";
            EXPECT_EQ(sum.GetHeight(), height) << threads << " workers";
            TvkMemBitmap coarse = SmoothImage(3, 3);
            TvkMemBitmap expanded;
            expanded.SetSizeAndFormat(0, 0, 4, vkpf8BitInt, false);
            EXPECT_THROW(TvkGaussianPyramid::ExpandBitmap(coarse, expanded, &band, true, {0, 0}, {0, 0}, width,
                                                          height, {}, nullptr, threads),
                         TvkException)
                << threads << " workers";
            EXPECT_EQ(expanded.GetHeight(), 0) << threads << " workers";
        }
}

// A band that fails stops the pass: a failure reaches the caller once every worker is back,
// on one worker as on several.
TEST(PyramidRowBandRunner, BandFailureReachesTheCaller)
{
    for (const int threads : {1, 3, 8})
    {
        std::atomic<int> ran{0};
        EXPECT_THROW(RunRowBands(
            160, 16, 1, threads, [](int, int) {},
            [&](int first, int end) {
                ++ran;
                if (first <= 48 && 48 < end)
                    throw TvkException(wxString("band failed"));
            }),
            TvkException)
            << threads << " workers";
        EXPECT_GE(ran.load(), 1);
    }
}

// A pass that fits all workers' bytes is one slab, a longer one goes in slabs of whole bands of
// 16 steps, or of a worker's share of the slab where a worker's bytes hold fewer steps than a
// band (rows so wide that a slab of 16-step bands would leave workers waiting). Every step is
// run once, by a band inside the slab prepared last (one worker runs a slab as one band), and
// the slabs follow each other over the whole pass.
TEST(PyramidRowBandRunner, BandsCoverEveryStepOnceInsideTheirSlab)
{
    for (const int stepsAWorker : {20, 6})
        for (const int count : {1, 2, 15, 16, 17, 31, 32, 33, 59, 60, 61, 95, 96, 97, 161})
            for (const int threads : {1, 3, 8})
            {
                SCOPED_TRACE(testing::Message() << stepsAWorker << " steps a worker, " << count << " steps, "
                                                << threads << " workers");
                const int fitting = stepsAWorker * threads;
                const int band = count <= fitting ? 16 : std::min(16, stepsAWorker);
                const int slab = count <= fitting ? count : fitting / band * band;
                std::mutex lock;
                std::vector<int> runs(static_cast<std::size_t>(count));
                int slabFirst = -1, slabEnd = 0;
                std::atomic<bool> outside{false};
                RunRowBands(
                    count, 16, kRowBandWorkerBytes / stepsAWorker, threads,
                    [&](int first, int end) {
                        EXPECT_EQ(first, slabEnd);
                        EXPECT_EQ(end - first, std::min(slab, count - first));
                        slabFirst = first;
                        slabEnd = end;
                    },
                    [&](int first, int end) {
                        const std::scoped_lock held(lock);
                        if (first < slabFirst || end > slabEnd || end - first > (threads == 1 ? slab : band))
                            outside = true;
                        for (int n = first; n < end; ++n)
                            ++runs[static_cast<std::size_t>(n)];
                    });
                EXPECT_EQ(slabEnd, count);
                EXPECT_FALSE(outside);
                EXPECT_EQ(runs, std::vector<int>(static_cast<std::size_t>(count), 1));
            }
}

// Holds the slab bytes of every processor, as a pass on all of them does, until destroyed.
class PassHoldingEveryProcessor
{
public:
    PassHoldingEveryProcessor()
        : m_Pass([this] {
              RunRowBands(
                  1, 1, 1, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())),
                  [this](int, int) {
                      std::unique_lock lock(m_Lock);
                      m_Holding = true;
                      m_Changed.notify_all();
                      m_Changed.wait(lock, [this] { return m_Ending; });
                  },
                  [](int, int) {});
          })
    {
        std::unique_lock lock(m_Lock);
        m_Changed.wait(lock, [this] { return m_Holding; });
    }
    ~PassHoldingEveryProcessor()
    {
        {
            const std::scoped_lock lock(m_Lock);
            m_Ending = true;
        }
        m_Changed.notify_all();
        m_Pass.join();
    }
    PassHoldingEveryProcessor(const PassHoldingEveryProcessor&) = delete;
    PassHoldingEveryProcessor& operator=(const PassHoldingEveryProcessor&) = delete;

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Holding = false, m_Ending = false; // m_Lock
    std::thread m_Pass;
};

// A pass of eight workers whose bands repeat two lead-in steps, as an expand's do. Alone, rows
// too wide for a band a worker are cut into a worker's share of the slab. While another pass
// holds the processors this one keeps one worker's bytes: its slab is cut for that one worker,
// not into bands of one or two steps for the eight it asked for, each computing three or two
// times its steps on processors the other pass keeps busy.
TEST(PyramidRowBandRunner, BandsAreCutForTheWorkersWhoseBytesThePassHolds)
{
    constexpr int kCount = 480, kLeadIn = 2;
    struct Case
    {
        int stepsAWorker;
        bool shared;
        int band, slab;
    };
    const Case cases[] = {{20, false, 16, 160}, {6, false, 6, 48}, {20, true, 16, 16}, {6, true, 6, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.stepsAWorker << " steps a worker, shared " << c.shared);
        std::optional<PassHoldingEveryProcessor> other;
        if (c.shared)
            other.emplace();
        std::atomic<int> widestSlab{0}, widestBand{0}, computed{0};
        RunRowBands(
            kCount, 16, kRowBandWorkerBytes / c.stepsAWorker, 8,
            [&](int first, int end) { widestSlab = std::max(widestSlab.load(), end - first); },
            [&](int first, int end) {
                int widest = widestBand.load();
                while (end - first > widest && !widestBand.compare_exchange_weak(widest, end - first))
                {
                }
                computed += end - std::max(first - kLeadIn, 0);
            });
        EXPECT_EQ(widestSlab.load(), c.slab);
        EXPECT_EQ(widestBand.load(), c.band);
        EXPECT_EQ(computed.load(), kCount + kLeadIn * (kCount / c.band - 1));
    }
}

// Eight layers' passes at once, each asking for eight workers' bytes: while all of them hold
// their first slab, the slabs together stay within one worker's bytes per processor plus the
// one worker's bytes every pass keeps (each asking alone would map eight times that).
TEST(PyramidRowBandSlabs, PassesRunningAtOnceShareTheBytesOfTheProcessors)
{
    constexpr int kCallers = 8;
    constexpr std::int64_t kStepBytes = kRowBandWorkerBytes / 20;
    std::latch allInFirstBand(kCallers);
    std::atomic<std::int64_t> mapped{0}, mostMapped{0};
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallers; ++caller)
        callers.emplace_back([&] {
            std::int64_t mine = 0;
            RunRowBands(
                2000, 16, kStepBytes, 8,
                [&](int first, int end) {
                    const std::int64_t slab = (end - first) * kStepBytes;
                    const std::int64_t now = mapped += slab - mine;
                    mine = slab;
                    std::int64_t most = mostMapped.load();
                    while (now > most && !mostMapped.compare_exchange_weak(most, now))
                    {
                    }
                },
                [&](int first, int) {
                    if (first == 0)
                        allInFirstBand.arrive_and_wait();
                });
            mapped -= mine;
        });
    for (std::thread& caller : callers)
        caller.join();
    const std::int64_t processors = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_LE(mostMapped.load(), kRowBandWorkerBytes * (processors + kCallers));
    EXPECT_EQ(mapped.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Widths, PyramidWideLevelSlabs, testing::Values(std::pair{4096, 300}, std::pair{12288, 96}));

INSTANTIATE_TEST_SUITE_P(Heights, PyramidRowBands, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BandCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });
}
