// The curve lookups and the integer stores of the warp row members against numpy float32
// arithmetic with np.rint; tables hold exactly count + 1 floats, so a read past the guard
// entry shows under AddressSanitizer.
#include "OutsideProgram.h"
#include "TvkWarpRowSse2Impl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

namespace
{
// Hexadecimal notation carries every bit of the float to Python and back; widening to double is
// exact, so nothing is rounded on the way. NaN and infinities print as words that Python's
// float.fromhex also reads.
std::string Hex(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
    return text;
}

// The oracle prints values that are already float32, so narrowing the parsed double changes
// nothing.
float FromHex(const std::string& text)
{
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

// Each input line: the nearest flag, u, then the count + 1 entries; prints the looked-up value.
constexpr const char* kLookupOracle = R"(
import sys
import numpy as np
f = np.float32
for line in sys.stdin:
    words = line.split()
    nearest = words[0] == '1'
    u = f(float.fromhex(words[1]))
    entries = np.array([float.fromhex(w) for w in words[2:]], dtype=np.float32)
    count = len(entries) - 1
    v = f(0) if np.isnan(u) else u
    v = min(max(v, f(0)), f(1))
    t = f(v * f(count - 1))
    if nearest:
        result = entries[int(np.rint(t))]
    else:
        k = int(np.rint(f(t - f(0.5))))
        w = f(t - f(k))
        result = f(f(f(1) - w) * entries[k]) + f(w * entries[k + 1])
    print(float(f(result)).hex())
)";

// Each input line: the full scale, then values; prints round(min(max(v, 0) x S, S)) of each.
constexpr const char* kPackOracle = R"(
import sys
import numpy as np
f = np.float32
for line in sys.stdin:
    words = line.split()
    scale = f(float(words[0]))
    out = []
    for w in words[1:]:
        v = f(float.fromhex(w))
        v = v if v > 0 else f(0)
        p = f(v * scale)
        out.append(str(int(np.rint(min(p, scale)))))
    print(' '.join(out))
)";

// A newline at the end of the text adds no empty last line, so the number of lines can be compared
// with the number of lookups.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The linear lookup reads entries k and k + 1. With count 5 and u = 0.3, t is 1.2, k is rint(0.7)
// = 1 and w is 0.2, giving 0.8 of entry 1 plus 0.2 of entry 2. With u = 1, t is 4 and t - 0.5 =
// 3.5 rounds to the even 4, so w is 0 and entry 5, the guard, is read with weight zero. That is
// why a table needs one float beyond its count.
TEST(WarpRowOracle, LookupsMatchNumpy)
{
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    std::mt19937 generator(11);
    // The range passes both ends of 0 to 1, so clamping is exercised by the random values as well.
    std::uniform_real_distribution<float> uniform(-0.2f, 1.2f);
    // NaN is expected to look up like 0, plus infinity like 1 and minus infinity like 0.
    const float specials[] = {0.0f, 1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    struct Lookup
    {
        bool nearest;
        float u;
        std::vector<float> entries; // count + 1, the last 1.0
    };
    std::vector<Lookup> lookups;
    for (int count : {2, 3, 4, 5, 17, 256, 1024})
        for (bool nearest : {false, true})
        {
            // Everything starts at 1.0 and only the first count entries are overwritten, which
            // leaves the guard entry at 1.0.
            std::vector<float> entries(static_cast<std::size_t>(count) + 1, 1.0f);
            for (int i = 0; i < count; ++i)
                entries[i] = std::uniform_real_distribution<float>(0.0f, 1.0f)(generator);
            for (float u : specials)
                lookups.push_back({nearest, u, entries});
            for (int k = 0; k < 40; ++k)
                lookups.push_back({nearest, uniform(generator), entries});
        }
    std::string input;
    for (const Lookup& l : lookups)
    {
        // One line per lookup, in the order of the vector, so output line i belongs to lookups[i].
        input += l.nearest ? "1 " : "0 ";
        input += Hex(l.u);
        for (float e : l.entries)
            input += " " + Hex(e);
        input += "\n";
    }
    const std::optional<std::string> output = oracle::RunPython(kLookupOracle, input);
    ASSERT_TRUE(output.has_value());
    const std::vector<std::string> expected = Lines(*output);
    ASSERT_EQ(expected.size(), lookups.size());
    for (std::size_t i = 0; i < lookups.size(); ++i)
    {
        const Lookup& l = lookups[i];
        // Exactly count + 1 floats on the heap.
        const std::vector<float> entries(l.entries);
        TvkPhotometricTransform t;
        // Set before the Correction is built, since that is constructed from this transform.
        t.nearestLookup = l.nearest;
        const warprow::Correction c(t, 1.0f);
        // The last field is the count minus one as a float, the factor that turns u into a table
        // position: 6 entries mean count 5 and factor 4.
        const TvkCurveView table{entries.data(), static_cast<int>(entries.size()) - 1,
                                   static_cast<float>(entries.size() - 2)};
        const float want = FromHex(expected[i]);
        EXPECT_EQ(c.LookUp(table, l.u), want) << "u " << l.u << " count " << table.count << " nearest " << l.nearest;
        // _mm_store_ps requires this alignment. All four lanes get the same u, and the last one is
        // compared.
        alignas(16) float four[4];
        _mm_store_ps(four, warprow::LookUp4(c, table, _mm_set1_ps(l.u)));
        EXPECT_EQ(four[3], want) << "four at once, u " << l.u << " count " << table.count;
    }
}

// The float next to start, in either direction, whose product with scale is exactly target.
float ExactPreimage(float target, float scale)
{
    // The division rounds, so its result times scale may miss the target; the loop then moves one
    // representable float at a time towards it. It gives up after eight steps, so callers have to
    // check the product, as the assertions below do.
    float v = target / scale;
    for (int k = 0; k < 8 && v * scale != target; ++k)
        v = std::nextafter(v, v * scale < target ? 1e30f : 0.0f);
    return v;
}

TEST(WarpRowOracle, IntegerStoresMatchNumpy)
{
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const float inf = std::numeric_limits<float>::infinity();
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> uniform(-0.3f, 1.3f);
    const TvkPixelFormat formats[] = {{4, vkpf8BitInt}, {4, vkpf16BitInt}};
    for (const TvkPixelFormat& format : formats)
    {
        const float scale = format.DataType() == vkpf8BitInt ? 255.0f : 65535.0f;
        // 2.5 and 3.5 are exact ties after scaling: rounding to even gives 2 and 4, while rounding
        // halves up would give 3 and 4.
        const float exact25 = ExactPreimage(2.5f, scale), exact35 = ExactPreimage(3.5f, scale);
        ASSERT_EQ(exact25 * scale, 2.5f);
        ASSERT_EQ(exact35 * scale, 3.5f);
        std::vector<float> values = {exact25, exact35, 0.5f, 1.7f, std::numeric_limits<float>::quiet_NaN(), inf,
                                     -inf, -0.2f, 1.0f, 0.0f, 2.5f / scale, 3.5f / scale};
        // Fills up to exactly 200 values. The number must be a multiple of four, because the loop
        // below takes four values at a time as the channels of one pixel.
        while (values.size() % 4 != 0 || values.size() < 200)
            values.push_back(uniform(generator));
        // The full scale comes first and all values follow on the same line, which is how the
        // oracle tells them apart.
        std::string input = std::to_string(static_cast<int>(scale));
        for (float v : values)
            input += " " + Hex(v);
        const std::optional<std::string> output = oracle::RunPython(kPackOracle, input + "\n");
        ASSERT_TRUE(output.has_value());
        std::istringstream expected(*output);
        const TvkPlainLayout<TvkPixelKind::Any> layout(format);
        for (std::size_t i = 0; i < values.size(); i += 4)
        {
            std::uint8_t plain[16], sse2[16];
            warprow::StoreWorkingPixel(plain, values.data() + i, layout);
            warprow::StoreVector(sse2, _mm_loadu_ps(values.data() + i), layout);
            for (int k = 0; k < 4; ++k)
            {
                // If the output runs short, the extraction leaves -1 in place, which no stored
                // unsigned sample equals, so the check fails instead of passing by chance.
                int want = -1;
                expected >> want;
                EXPECT_EQ(ReadSamplePlain(plain, k, layout.type), want) << "value " << values[i + k];
                EXPECT_EQ(ReadSamplePlain(sse2, k, layout.type), want) << "SSE2, value " << values[i + k];
            }
        }
    }
    // The ties the rounding must take to even.
    const TvkPlainLayout<TvkPixelKind::Any> bytes({4, vkpf8BitInt});
    const float ties[4] = {ExactPreimage(2.5f, 255.0f), ExactPreimage(3.5f, 255.0f), 0.5f, 1.7f};
    std::uint8_t stored[16];
    warprow::StoreWorkingPixel(stored, ties, bytes);
    // 0.5 times 255 is 127.5, which goes to the even 128, and 1.7 times 255 exceeds the full scale
    // and is held at 255.
    EXPECT_EQ(std::vector<int>(stored, stored + 4), (std::vector<int>{2, 4, 128, 255}));
}
}
