// Every pair of formats, both lookup modes and the normalised and unnormalised paths, recomputed by a numpy oracle.
#include "OutsideProgram.h"
#include "PhotometricTestSupport.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>

namespace
{
using namespace linetest;
using namespace phototest;

// Appends the raw bytes of each value in the machine's own byte order, without padding. Callers
// name T explicitly to fix the width in the dump: a bool in an int32 list takes four bytes.
template <class T>
void Append(std::vector<std::uint8_t>& out, std::initializer_list<T> values)
{
    for (T value : values)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        out.insert(out.end(), bytes, bytes + sizeof value);
    }
}

// Writes the entries and the guard entry behind them, so 1024 entries take 4100 bytes. An empty
// table writes nothing at all, not even its guard; the count stored earlier in the record tells
// the reader which case applies. The pointer must not be null.
void AppendTable(std::vector<std::uint8_t>& out, const TorxCurvePtr& table)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(table->GetValues());
    if (table->GetCount() > 0)
        out.insert(out.end(), bytes, bytes + 4 * (table->GetCount() + 1));
}

// Random samples with zeros, full scale and, for floats, values beyond 0..1, NaN and infinities.
std::vector<std::uint8_t> OracleRow(const TvkPixelFormat& format, int count, std::mt19937& generator)
{
    const double full = format.DataType() == vkpf8BitInt ? 255 : format.DataType() == vkpf16BitInt ? 65535 : 1;
    const double specials[] = {0, 1, 1.75, -0.5, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()};
    // Draws lie below 1, so for 8 bits floor(u * 256) covers 0 to 255 evenly and cannot overflow.
    // Full scale is drawn separately for about one integer sample in nine, and about one float in
    // five comes from the specials.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> samples(static_cast<std::size_t>(count) * format.NumChannels());
    for (double& sample : samples)
    {
        if (format.DataType() == vkpf32BitFloat)
            sample = generator() % 5 == 0 ? specials[generator() % std::size(specials)] : unit(generator);
        else
            sample = generator() % 9 == 0 ? full : std::floor(unit(generator) * (full + 1));
    }
    return Pack(format, samples);
}

// Two transforms: every part (normalised), and multipliers with vignetting only, which keep
// integers in their own units when the data types agree.
std::vector<TvkPhotometricTransform> OracleTransforms()
{
    TvkPhotometricTransform all;
    all.response = SampledTable(1024, [](double x) { return std::pow(x, 2.2); });
    all.inverseResponse = SampledTable(1024, [](double x) { return std::pow(x, 1 / 2.2); });
    all.vignetting = SampledTable(200, [](double r2) { return 1 + 0.5 * r2 + 0.25 * r2 * r2; });
    all.redMultiplier = 1.6f;
    all.greenMultiplier = 0.9f;
    all.blueMultiplier = 1.2f;
    all.offset = -0.02f;
    // Close to the middle of the 83-pixel row, so the radius first shrinks and then grows. With a
    // scale of 57, r2 peaks near 0.66 and stays inside the vignetting table.
    all.centerX = 41.3f;
    all.radiusScale = 57.0f;
    // Has no offset and sets no response tables, and leaves the green multiplier at its default.
    TvkPhotometricTransform units;
    units.vignetting = SampledTable(200, [](double r2) { return 1 + r2; });
    units.redMultiplier = 1.4f;
    units.blueMultiplier = 0.7f;
    // Left of the row, so the distance grows from the first pixel to the last.
    units.centerX = -3.0f;
    units.radiusScale = 120.0f;
    return {all, units};
}

// Builds the dump in memory: an eight-byte tag, the route as 0 or 1, then one record per
// combination of formats, transform and lookup mode. A record holds nine integers, seven floats,
// up to three tables, the source bytes and the corrected bytes. The checking script must read the
// same layout, so a change here needs the same change there.
std::vector<std::uint8_t> DumpCorrections(Route route)
{
    std::vector<std::uint8_t> dump{'P', 'H', 'O', 'T', 'L', 'I', 'N', '1'};
    Append<std::int32_t>(dump, {route == Route::Plain ? 0 : 1});
    // The fixed seed gives both routes identical source rows and makes failures repeatable.
    std::mt19937 generator(404);
    // 83 is twenty groups of four and three more, so code that works on four pixels at a time also
    // meets a remainder.
    const int count = 83;
    for (const auto& src : AllFormats())
        for (const auto& dst : AllFormats())
        {
            if (src.NumChannels() != dst.NumChannels())
                continue;
            for (TvkPhotometricTransform t : OracleTransforms())
                for (bool nearest : {false, true})
                {
                    t.nearestLookup = nearest;
                    const float step = 1.0f / t.radiusScale;
                    // Already in radius units, so its square, 0.1369, is passed on without
                    // scaling.
                    const float dy = 0.37f;
                    const auto source = OracleRow(src, count, generator);
                    const auto result = CorrectRow(route, source, count, src, dst, t, dy * dy, step);
                    // Table counts come before the tables because the reader needs them to find
                    // where each one ends. The source and result lengths are not stored; they
                    // follow from the pixel count, channels and data types.
                    Append<std::int32_t>(dump, {src.NumChannels(), src.DataType(), dst.NumChannels(), dst.DataType(),
                                                nearest, count, t.response->GetCount(), t.vignetting->GetCount(),
                                                t.inverseResponse->GetCount()});
                    Append<float>(dump, {t.redMultiplier, t.greenMultiplier, t.blueMultiplier, t.offset, dy * dy,
                                         step, t.centerX});
                    // The tables follow in the order of their counts: response, vignetting,
                    // inverse response.
                    AppendTable(dump, t.response);
                    AppendTable(dump, t.vignetting);
                    AppendTable(dump, t.inverseResponse);
                    dump.insert(dump.end(), source.begin(), source.end());
                    dump.insert(dump.end(), result.begin(), result.end());
                }
        }
    return dump;
}

class PhotometricOracle : public testing::TestWithParam<Route>
{
};

// Writes one route's dump to a file, has the Python script recompute it and expects the run to
// return 0. Without a usable numpy the test is skipped instead of failing.
TEST_P(PhotometricOracle, NumpyRecomputesEveryRow)
{
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    // The route in the name keeps the two instances from overwriting each other's file when they
    // run at the same time.
    const std::string dumpPath = std::string(ORVEX_TEST_BINARY_DIR) + "/photometric_" + RouteName(GetParam()) + ".bin";
    const auto dump = DumpCorrections(GetParam());
    {
        // The inner scope closes the stream, and so flushes it, before Python opens the file.
        std::ofstream file(dumpPath, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(dump.data()), static_cast<std::streamsize>(dump.size()));
        ASSERT_TRUE(file.good()) << dumpPath;
    }
    EXPECT_EQ(oracle::RunPython({oracle::SourcePath("components/membitmap/resample/tests/oracles/photometric_check.py"), dumpPath}),
              0);
    // Reached even when the check fails, since EXPECT_EQ does not leave the test.
    std::remove(dumpPath.c_str());
}

INSTANTIATE_TEST_SUITE_P(Routes, PhotometricOracle, testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(RouteName(info.param)); });
}
