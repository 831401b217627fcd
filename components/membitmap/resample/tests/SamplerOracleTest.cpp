// Every sampler pair and kind of both routes over edge positions, radii and scales, recomputed by a numpy oracle.
#include "OutsideProgram.h"
#include "SamplerTestSupport.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>

namespace
{
using namespace samplertest;

constexpr int kWidth = 5, kHeight = 4;

// Each kind's labelled format, then the Any records: grey 8-bit, grey and alpha 16-bit and
// float, RGBA 16-bit (labelled formats in the Any slot are a caller's choice, not tested here).
std::vector<TvkPixelFormat> SlotFormats()
{
    std::vector<TvkPixelFormat> formats(std::begin(kLabelledFormats), std::end(kLabelledFormats));
    formats.insert(formats.end(), {{1, vkpf8BitInt}, {2, vkpf16BitInt}, {2, vkpf32BitFloat}, {4, vkpf16BitInt}});
    return formats;
}

struct Case
{
    float x, y, radius, distanceScale;
};

// Centres, edges, 0.4 and 0.6 around each border, far outside and non-finite positions, at
// every radius with the scales 1 / radius, 0 and NaN; the huge radius at a few positions only.
std::vector<Case> CasesOf(bool hugeRadius)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::pair<float, float>> positions;
    for (float x : {0.5f, 2.5f, 4.5f, 2.0f, -0.4f, 0.4f, -0.6f, 0.6f, 4.4f, 4.6f, 5.4f, 5.6f, -30.0f, 1e10f, inf, -inf, nan})
        positions.emplace_back(x, 1.5f);
    for (float y : {0.5f, 3.5f, 2.0f, -0.4f, 0.4f, -0.6f, 0.6f, 3.4f, 3.6f, 4.4f, 4.6f, 1e10f, -inf, nan})
        positions.emplace_back(2.5f, y);
    positions.insert(positions.end(), {{-0.4f, -0.4f}, {5.6f, 4.6f}, {1.3f, 2.7f}});
    std::vector<Case> cases;
    const std::vector<float> radii =
        hugeRadius ? std::vector<float>{1e6f} : std::vector<float>{0.3f, 1.0f, 2.0f, 2.83f, 14.99f, 15.0f, 40.0f};
    for (std::size_t p = 0; p < positions.size(); ++p)
    {
        if (hugeRadius && p % 10 != 1)
            continue;
        for (float radius : radii)
            for (float scale : {1.0f / radius, 0.0f, nan})
                cases.push_back({positions[p].first, positions[p].second, radius, scale});
    }
    return cases;
}

template <class T>
void Append(std::vector<std::uint8_t>& out, const T* values, std::size_t count)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(values);
    out.insert(out.end(), bytes, bytes + count * sizeof(T));
}

void AppendInts(std::vector<std::uint8_t>& out, std::initializer_list<std::int32_t> values)
{
    Append(out, values.begin(), values.size());
}

// The plain route's nearest and bilinear fetchers have their own table and scipy checks; its
// kernel kinds are recomputed here, with the integer table where the plain route uses it.
std::vector<std::uint8_t> DumpSamples(bitmaptest::TestMemory&, TvkSamplerRoute route)
{
    const int firstKind = route == TvkSamplerRoute::Plain ? vkipBilinear + 1 : vkipNearest;
    std::vector<std::uint8_t> dump{'S', 'A', 'M', 'P', 'L', 'E', 'R', '1'};
    const auto formats = SlotFormats();
    std::vector<TvkMemBitmap> sources(formats.size());
    AppendInts(dump, {static_cast<std::int32_t>(formats.size())});
    for (std::size_t s = 0; s < formats.size(); ++s)
    {
        const auto pixels = bitmaptest::FillRandomly(sources[s], kWidth, kHeight, formats[s], 11 + s);
        AppendInts(dump, {formats[s].NumChannels(), formats[s].DataType(), kWidth, kHeight});
        dump.insert(dump.end(), pixels.begin(), pixels.end());
    }
    const std::vector<Case> caseLists[2] = {CasesOf(false), CasesOf(true)};
    for (const auto& cases : caseLists)
    {
        AppendInts(dump, {static_cast<std::int32_t>(cases.size())});
        Append(dump, &cases.front().x, cases.size() * 4);
    }
    std::vector<TvkInterpolator> interpolators(8);
    for (int kind = 0; kind < 8; ++kind)
        interpolators[kind].SetKind(kind, false);
    for (std::size_t s = 0; s < formats.size(); ++s)
    {
        sources[s].BeginRead();
        for (const TvkPixelFormat& destination : formats)
        {
            const TvkSamplerMember member =
                SelectSampler(route, s < 7 ? KindOf(formats[s]) : TvkPixelKind::Any,
                              KindOf(destination));
            // The huge radius costs a million additions per call: its cases go through the
            // working-sample destination only.
            const int lists = destination == TvkPixelFormat{4, vkpf32BitFloat} ? 2 : 1;
            for (int kind = firstKind; kind < 8; ++kind)
                for (int list = 0; list < lists; ++list)
                {
                    AppendInts(dump, {static_cast<std::int32_t>(s), destination.NumChannels(), destination.DataType(),
                                      kind, list});
                    std::vector<std::uint8_t> pixel(destination.BytesPerPixel());
                    for (const Case& c : caseLists[list])
                    {
                        member(interpolators[kind], sources[s], formats[s], c.x, c.y, c.radius, c.distanceScale,
                               pixel.data(), destination);
                        dump.insert(dump.end(), pixel.begin(), pixel.end());
                    }
                }
        }
        sources[s].EndRead();
    }
    return dump;
}

class SamplerOracle : public ::testing::TestWithParam<TvkSamplerRoute>
{
};

TEST_P(SamplerOracle, NumpyRecomputesEveryPairAndKind)
{
    bitmaptest::TestMemory memory;
    const bool plain = GetParam() == TvkSamplerRoute::Plain;
    const auto dump = DumpSamples(memory, GetParam());
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const std::string dumpPath =
        std::string(ORVEX_TEST_BINARY_DIR) + (plain ? "/sampler_plain.bin" : "/sampler_sse2.bin");
    {
        std::ofstream file(dumpPath, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(dump.data()), static_cast<std::streamsize>(dump.size()));
        ASSERT_TRUE(file.good()) << dumpPath;
    }
    EXPECT_EQ(oracle::RunPython({oracle::SourcePath("components/membitmap/resample/tests/oracles/sampler_check.py"), dumpPath,
                                 plain ? "plain" : "sse2"}),
              0);
}

INSTANTIATE_TEST_SUITE_P(Routes, SamplerOracle, ::testing::ValuesIn(kSamplerRoutes),
                         SamplerRouteName{});
}
