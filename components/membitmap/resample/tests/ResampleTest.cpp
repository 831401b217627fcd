// Resampling a whole bitmap: what reaches the samplers, the results on ramps and peaks, and refused bitmaps.
#include "SamplerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using namespace samplertest;
using bitmaptest::ExpectIdle;
using bitmaptest::TestMemory;
using linetest::kMono32F;
using linetest::kRGB8;

// One sampler call as Record saw it. The two formats are held by value, so a test can compare them
// after ResampleFrom has returned, and member is the flat table index of the source and
// destination kinds.
struct SamplerCall
{
    std::size_t member;
    TvkPixelFormat sourceFormat;
    TvkPixelFormat destinationFormat;
    float x, y, radius, distanceScale;
    int kind;
    bool clamp;
};

// Table entries are plain function pointers with no room for a context, so the recorder and the
// tests meet in this one static log. RecordingScope empties it at the start of each case.
std::vector<SamplerCall>& Calls()
{
    static std::vector<SamplerCall> calls;
    return calls;
}

// Stands in for a real sampler. The template arguments tell which table slot was chosen, and
// nothing is written through the destination pointer, so the destination's pixels mean nothing
// after a recorded run.
template <TvkPixelKind Source, TvkPixelKind Destination>
void Record(const TvkInterpolator& interpolator, TvkMemBitmap&, const TvkPixelFormat& sourceFormat, float x, float y,
            float radius, float distanceScale, std::uint8_t*, const TvkPixelFormat& destinationFormat)
{
    Calls().push_back({TvkSamplerTable::Index(Source, Destination), sourceFormat, destinationFormat, x, y, radius,
                       distanceScale, interpolator.GetKind(), interpolator.ClampsNegativeWeights()});
}

template <std::size_t... I>
constexpr TvkSamplerTable RecordingTable(std::index_sequence<I...>)
{
    return TvkSamplerTable{{&Record<static_cast<TvkPixelKind>(I / kPixelKindCount),
                                    static_cast<TvkPixelKind>(I % kPixelKindCount)>...}};
}

constexpr TvkSamplerTable kRecording = RecordingTable(std::make_index_sequence<TvkSamplerTable::kSize>{});

// Routes every sampler choice to the recording family for the lifetime of the scope.
class RecordingScope
{
public:
    RecordingScope()
    {
        Calls().clear();
        // The override keeps a pointer, so the table has static storage and outlives each scope.
        SetSamplerTableOverride(&kRecording);
    }
    // Runs also when a failing ASSERT returns from the test early, so the override cannot leak
    // into the next test.
    ~RecordingScope() { SetSamplerTableOverride(nullptr); }
    // A copy would have its own destructor, which would lift the override while the first scope is
    // still in use.
    RecordingScope(const RecordingScope&) = delete;
    RecordingScope& operator=(const RecordingScope&) = delete;
};

TEST(ResampleFrom, PassesPositionsRadiusAndMemberToTheSamplers)
{
    TestMemory memory;
    const struct
    {
        int sourceWidth, sourceHeight, width, height;
        TvkPixelFormat sourceFormat, format;
        // Expected as 2 x max(1, hypot(sx, sy)), with sx and sy the source size over the
        // destination size. A quarter across only gives 2 x sqrt(16 + 1) = 8.246; doubling gives
        // hypot(0.5, 0.5) = 0.707, which the floor of 1 lifts to a radius of 2.
        double radius;
    } cases[] = {
        {10, 8, 10, 8, kRGB8, kRGB8, 2.8284271247461903},          // same size: 2 x sqrt(2)
        {20, 16, 10, 8, linetest::kRGBA16, kMono32F, 5.656854249492381}, // halved
        {40, 8, 10, 8, kMono32F, linetest::kRGBA8, 8.246211251235321},  // a quarter across only
        {10, 8, 20, 16, linetest::kGreyA16, TvkPixelFormat{2, vkpf32BitFloat}, 2.0}, // doubled
        {7, 5, 3, 11, linetest::kRGB32F, TvkPixelFormat{1, vkpf8BitInt}, 2 * std::hypot(7.0 / 3, 5.0 / 11)},
    };
    for (const auto& c : cases)
    {
        TvkMemBitmap source, destination;
        source.SetSizeAndFormat(c.sourceWidth, c.sourceHeight, c.sourceFormat, false);
        destination.SetSizeAndFormat(c.width, c.height, c.format, false);
        RecordingScope recording;
        destination.ResampleFrom(source);
        // One call per destination pixel. This has to be an ASSERT, because the loops below index
        // the log up to width x height.
        ASSERT_EQ(Calls().size(), static_cast<std::size_t>(c.width * c.height));
        const double sx = static_cast<double>(c.sourceWidth) / c.width;
        const double sy = static_cast<double>(c.sourceHeight) / c.height;
        // Positions are built by repeated addition in double, and the checks on x and y are exact.
        // Computing (y + 0.5) * sy instead could round differently and fail in the last bit. For 7
        // columns into 3, xs runs 1.167, 3.5, 5.833 and starts afresh in each row.
        double ys = 0.5 * sy;
        for (int y = 0, i = 0; y < c.height; ++y, ys += sy)
        {
            double xs = 0.5 * sx;
            for (int x = 0; x < c.width; ++x, xs += sx, ++i)
            {
                // i keeps counting across rows, so this also pins the order of the calls: left to
                // right, then top to bottom.
                const SamplerCall& call = Calls()[i];
                ASSERT_EQ(call.member, TvkSamplerTable::Index(KindOf(c.sourceFormat), KindOf(c.format)));
                ASSERT_EQ(call.sourceFormat, c.sourceFormat);
                ASSERT_EQ(call.destinationFormat, c.format);
                ASSERT_EQ(call.x, static_cast<float>(xs)) << x << " " << y;
                ASSERT_EQ(call.y, static_cast<float>(ys)) << x << " " << y;
                ASSERT_FLOAT_EQ(call.radius, static_cast<float>(c.radius));
                ASSERT_FLOAT_EQ(call.distanceScale, static_cast<float>(1.0 / c.radius));
                ASSERT_EQ(call.kind, vkipBicubicNormal);
                // Negative weights are clamped for float sources only; AFloatPeakDoesNotRing
                // checks what that does to the values.
                ASSERT_EQ(call.clamp, c.sourceFormat.DataType() == vkpf32BitFloat);
            }
        }
    }
}

TEST(ResampleFrom, AnEmptySideProcessesNoRow)
{
    TestMemory memory;
    TvkMemBitmap source;
    source.SetSizeAndFormat(4, 4, kRGB8, false);
    // No width with five rows, no height with five columns, and neither: none of them may reach a
    // sampler.
    for (const auto& [width, height] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}})
    {
        TvkMemBitmap destination;
        destination.SetSizeAndFormat(width, height, kRGB8, false);
        RecordingScope recording;
        destination.ResampleFrom(source);
        EXPECT_TRUE(Calls().empty());
        ExpectIdle(destination);
    }
}

TEST(ResampleFrom, AnEmptySourceGivesZeros)
{
    TestMemory memory;
    TvkMemBitmap source, destination;
    destination.SetSizeAndFormat(3, 2, linetest::kRGBA16, false);
    // Non-zero content first, so that the zeros expected below can only come from the resampling.
    // RGBA at 16 bits takes 8 bytes a pixel, hence 3 * 2 * 8 = 48 bytes.
    samplertest::FillUniform(destination, linetest::kRGBA16, 3, 2, {1, 2, 3, 4});
    destination.ResampleFrom(source);
    EXPECT_EQ(bitmaptest::ReadPixels(destination), std::vector<std::uint8_t>(3 * 2 * 8, 0));
}

TEST(ResampleFrom, RefusesTiledBitmapsAndASharedRecord)
{
    TestMemory memory;
    TvkMemBitmap plain, tiled;
    plain.SetSizeAndFormat(8, 8, kRGB8, false);
    tiled.SetSizeAndFormat(8, 8, kRGB8, false);
    tiled.SetTileWidth(4);
    TvkMemBitmap other;
    other.SetSizeAndFormat(4, 4, kRGB8, false);
    // Tiling is refused on either side, as source here and as destination in the next check.
    EXPECT_EQ(MessageOf([&] { other.ResampleFrom(tiled); }), "位图是平铺");
    EXPECT_EQ(MessageOf([&] { tiled.ResampleFrom(plain); }), "位图是平铺");
    for (TvkMemBitmap* bitmap : {&plain, &tiled, &other})
        ExpectIdle(*bitmap);
    // The copy shares its data record with plain, so source and destination would be the same
    // pixels. The message is searched rather than compared whole, as only the failed condition
    // matters.
    TvkMemBitmap sharing(plain);
    EXPECT_NE(MessageOf([&] { sharing.ResampleFrom(plain); }).find("m_Data != source.m_Data"), std::string::npos);
    ExpectIdle(plain);
}

// A float ramp whose value is the pixel's centre coordinate: inside the image, destination
// pixel x must read (x + 0.5) x sx, the source position of its centre. The clamped bicubic
// weights reproduce a ramp only approximately where positions fall between source centres:
// about 0.1 px at twice the size, where a half-pixel shift would be 0.25 px.
TEST(ResampleFrom, KeepsAFloatRampInPlace)
{
    TestMemory memory;
    const int sourceWidth = 120, sourceHeight = 40;
    std::vector<double> ramp;
    // All rows are alike, so vertical weighting cannot change a value and only a horizontal shift
    // shows.
    for (int y = 0; y < sourceHeight; ++y)
        for (int x = 0; x < sourceWidth; ++x)
            ramp.push_back(x + 0.5);
    TvkMemBitmap source;
    Fill(source, kMono32F, sourceWidth, sourceHeight, ramp);
    for (const auto& [factor, tolerance] :
         {std::pair{1.0, 0.01}, std::pair{1.0 / 2, 0.01}, std::pair{1.0 / 3, 0.01}, std::pair{0.37, 0.02},
          std::pair{2.0, 0.12}})
    {
        const int width = static_cast<int>(std::lround(sourceWidth * factor));
        const int height = static_cast<int>(std::lround(sourceHeight * factor));
        TvkMemBitmap destination;
        destination.SetSizeAndFormat(width, height, kMono32F, false);
        destination.ResampleFrom(source);
        const auto values = linetest::Unpack(kMono32F, bitmaptest::ReadPixels(destination));
        // Taken from the rounded size, not from factor: 120 x 0.37 = 44.4 gives 44 columns, so the
        // step is 120 / 44 = 2.727 and not 1 / 0.37 = 2.703.
        const double sx = static_cast<double>(sourceWidth) / width;
        const double sy = static_cast<double>(sourceHeight) / height;
        const double radius = 2 * std::max(1.0, std::hypot(sx, sy));
        // A middle row keeps the window away from the top and bottom borders.
        const int row = height / 2;
        for (int x = 0; x < width; ++x)
        {
            const double centre = (x + 0.5) * sx;
            // A window cut off at the left or right border averages one side of the ramp more than
            // the other, so such pixels are skipped. At half size the radius is 5.657: x = 2 with
            // centre 5 is left out, x = 3 with centre 7 is tested.
            if (centre - radius < 0 || centre + radius > sourceWidth)
                continue;
            EXPECT_NEAR(values[row * width + x], centre, tolerance) << factor << " " << x;
        }
    }
}

TEST(ResampleFrom, AFloatPeakDoesNotRing)
{
    TestMemory memory;
    std::vector<double> samples(15 * 15, 0.0);
    samples[7 * 15 + 7] = 100.0;
    TvkMemBitmap source, destination;
    Fill(source, kMono32F, 15, 15, samples);
    // Enlarging puts samples between source centres, where negative lobes would show as values
    // below zero beside the peak. Destination pixel 11 has its centre at 11.5 x 15 / 23 = 7.5,
    // exactly on the peak.
    destination.SetSizeAndFormat(23, 23, kMono32F, false);
    destination.ResampleFrom(source);
    for (double value : linetest::Unpack(kMono32F, bitmaptest::ReadPixels(destination)))
    {
        EXPECT_GE(value, 0.0);
        EXPECT_LE(value, 100.0);
    }
}

// What the source's handle holds mapped when a row's first pixel is sampled, so after the
// previous row, and what the manager allows it then.
struct MappedAtRowStart
{
    std::int64_t mapped;
    std::int64_t allowance;
};

// State shared between the Watched samplers and the test. The manager is borrowed and must outlive
// the sampling.
struct BudgetWatch
{
    TvkVirtualMemoryManagerV2* manager = nullptr;
    std::vector<MappedAtRowStart> rows;
    // NaN equals no position, so the first sample of a run always counts as a new row.
    float lastY = NAN;
};

BudgetWatch& Watch()
{
    static BudgetWatch watch;
    return watch;
}

// Samples with the SSE2 member of the pair after noting the source's mapping at each new row.
template <TvkPixelKind Source, TvkPixelKind Destination>
void Watched(const TvkInterpolator& interpolator, TvkMemBitmap& source, const TvkPixelFormat& sourceFormat, float x,
             float y, float radius, float distanceScale, std::uint8_t* destination,
             const TvkPixelFormat& destinationFormat)
{
    BudgetWatch& watch = Watch();
    // All pixels of a row share one y and the next row has another, so a change of y marks a row's
    // first pixel.
    if (!(y == watch.lastY))
    {
        // Must be read before the real sampler runs below, since that call may map further source
        // rows.
        const std::int64_t mapped = source.GetAccessor().GetMappedBytes();
        watch.rows.push_back({mapped, watch.manager->GetMappedAllowance(mapped)});
        watch.lastY = y;
    }
    // Forwards to the same slot of the real table, because only real sampling maps the source.
    Sse2SamplerTable().members[TvkSamplerTable::Index(Source, Destination)](
        interpolator, source, sourceFormat, x, y, radius, distanceScale, destination, destinationFormat);
}

template <std::size_t... I>
constexpr TvkSamplerTable WatchingTable(std::index_sequence<I...>)
{
    return TvkSamplerTable{{&Watched<static_cast<TvkPixelKind>(I / kPixelKindCount),
                                     static_cast<TvkPixelKind>(I % kPixelKindCount)>...}};
}

constexpr TvkSamplerTable kWatching = WatchingTable(std::make_index_sequence<TvkSamplerTable::kSize>{});

class WatchingScope
{
public:
    explicit WatchingScope(TvkVirtualMemoryManagerV2* manager)
    {
        // Drops the rows of an earlier scope. The destructor leaves the watch alone, so the test
        // can still read the rows once the override is gone.
        Watch() = BudgetWatch{manager, {}, NAN};
        SetSamplerTableOverride(&kWatching);
    }
    ~WatchingScope() { SetSamplerTableOverride(nullptr); }
    WatchingScope(const WatchingScope&) = delete;
    WatchingScope& operator=(const WatchingScope&) = delete;
};

// The samplers map source rows as they go and never unmap them. The manager's allowance never
// falls below 100 MiB, so the source must hold more than that for the trimming to matter: a
// 128 MiB source, 8 times the budget, shrunk to one column so that each destination row maps
// about 128 new source rows and the sampling stays cheap.
TEST(ResampleFrom, KeepsTheSourcesMappedBytesWithinTheAllowanceAfterEveryRow)
{
    TestMemory memory(std::uint64_t{32} << 20);
    const int sourceWidth = 64, sourceHeight = 131072, height = 1024;
    TvkMemBitmap source, destination;
    source.SetSizeAndFormat(sourceWidth, sourceHeight, linetest::kRGBA32F, false);
    // 64 x 131072 pixels of 16 bytes are 128 MiB, so this holds as long as the budget is at most
    // 16 MiB.
    ASSERT_GE(std::int64_t{sourceWidth} * sourceHeight * 16, 8 * memory.manager->GetBudget());
    destination.SetSizeAndFormat(1, height, linetest::kRGBA32F, false);
    {
        WatchingScope watching(memory.manager.get());
        destination.ResampleFrom(source);
    }
    const std::vector<MappedAtRowStart>& rows = Watch().rows;
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(height));
    std::int64_t peak = 0;
    for (std::size_t y = 0; y < rows.size(); ++y)
    {
        // Entry y was noted before row y was sampled, so it shows what row y - 1 left mapped.
        ASSERT_LE(rows[y].mapped, rows[y].allowance) << "after row " << y - 1;
        // The peak guards against an empty success: if nothing were ever mapped, each comparison
        // above would pass too.
        peak = std::max(peak, rows[y].mapped);
    }
    // The rows did map memory, and the closed bracket released it.
    EXPECT_GT(peak, 0);
    EXPECT_EQ(source.GetAccessor().GetMappedBytes(), 0);
    ExpectIdle(source);
    ExpectIdle(destination);
}

TEST(ResampleFrom, ReportsEveryRow)
{
    TestMemory memory;
    TvkMemBitmap source, destination;
    source.SetSizeAndFormat(9, 9, kRGB8, false);
    destination.SetSizeAndFormat(4, 6, kRGB8, false);
    bitmaptest::CountedProgress counted;
    destination.m_Progress = counted.progress.get();
    destination.ResampleFrom(source);
    // counted is declared after destination and so is destroyed first; the pointer is cleared
    // before it can dangle.
    destination.m_Progress = nullptr;
    // One step per destination row: the height of 6 counts, not the width of 4 or the 9 source
    // rows.
    EXPECT_EQ(counted.Steps(), 6);
    EXPECT_EQ(counted.Depth(), 1u);
}
}
