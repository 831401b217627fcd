// The sample conversions: the rule's edge cases, and every routine on every 8- and 16-bit value and float specials against numpy.
#include "OutsideProgram.h"
#include "TestPaths.h"
#include "TvkSampleConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// One channel each, so that a pixel is a single sample and the formats differ in data type alone.
constexpr TvkPixelFormat kType8{1, vkpf8BitInt}, kType16{1, vkpf16BitInt}, kTypeFloat{1, vkpf32BitFloat};
constexpr TvkPixelFormat kTypes[] = {kType8, kType16, kTypeFloat};

using Run = std::function<void(const void* source, void* destination, int count)>;
using Single = std::function<void(const void* source, int sourceIndex, void* destination, int destinationIndex)>;

// Hides the pointer types of a routine behind void pointers, so that differently typed routines
// fit in one list. From and To must match the routine's real parameters, because the casts are not
// checked; void is allowed for routines that take untyped buffers.
template <class From, class To, class F>
Run RunOf(F routine)
{
    return [routine](const void* source, void* destination, int count) {
        routine(static_cast<const From*>(source), static_cast<To*>(destination), count);
    };
}

// The same wrapping for routines that convert one sample, with an index for the source and another
// for the destination.
template <class From, class To, class F>
Single SingleOf(F routine)
{
    return [routine](const void* source, int i, void* destination, int j) {
        routine(static_cast<const From*>(source), i, static_cast<To*>(destination), j);
    };
}

// Every routine that converts from one data type into another.
struct Routines
{
    std::vector<Run> runs;
    std::vector<Single> singles;
};

// Collects the routines for one pair from four groups: methods taking any destination, methods
// named after the destination type, free functions for the exact pair, and free functions taking
// the destination as a format. The lambdas capture formats by value, because they outlive the
// parameters of this call.
Routines RoutinesFor(const TvkPixelFormat& from, const TvkPixelFormat& to)
{
    Routines routines;
    // Pushed first, so ConvertAll uses its output as the reference for the others.
    routines.runs.push_back([from, to](const void* s, void* d, int n) { from.ConvertSamplesTo(s, d, n, to); });
    routines.singles.push_back(
        [from, to](const void* s, int i, void* d, int j) { from.ConvertSampleTo(s, i, d, j, to); });
    switch (to.DataType())
    {
    case vkpf8BitInt:
        routines.runs.push_back(RunOf<void, std::uint8_t>(
            [from](const void* s, std::uint8_t* d, int n) { from.ConvertSamplesTo8(s, d, n); }));
        routines.singles.push_back(SingleOf<void, std::uint8_t>(
            [from](const void* s, int i, std::uint8_t* d, int j) { from.ConvertSampleTo8(s, i, d, j); }));
        break;
    case vkpf16BitInt:
        routines.runs.push_back(RunOf<void, std::uint16_t>(
            [from](const void* s, std::uint16_t* d, int n) { from.ConvertSamplesTo16(s, d, n); }));
        routines.singles.push_back(SingleOf<void, std::uint16_t>(
            [from](const void* s, int i, std::uint16_t* d, int j) { from.ConvertSampleTo16(s, i, d, j); }));
        break;
    default:
        routines.runs.push_back(
            RunOf<void, float>([from](const void* s, float* d, int n) { from.ConvertSamplesToFloat(s, d, n); }));
        routines.singles.push_back(SingleOf<void, float>(
            [from](const void* s, int i, float* d, int j) { from.ConvertSampleToFloat(s, i, d, j); }));
        break;
    }
    // Numbers the nine pairs as in a 3 x 3 table and relies on the data types having the values 0,
    // 1 and 2 in the order 8-bit, 16-bit, float. 16-bit to float is 1 * 3 + 2 = 5. Reordering the
    // enumeration would pick routines that read the buffers as the wrong type.
    const int pair = from.DataType() * 3 + to.DataType();
    switch (pair)
    {
    case 0:
        routines.runs.push_back(RunOf<std::uint8_t, std::uint8_t>(CopySamples));
        break;
    case 1:
        routines.runs.push_back(RunOf<std::uint8_t, std::uint16_t>(ConvertSamples8To16));
        break;
    case 2:
        routines.runs.push_back(RunOf<std::uint8_t, float>(ConvertSamples8ToFloat));
        break;
    case 3:
        routines.runs.push_back(RunOf<std::uint16_t, std::uint8_t>(ConvertSamples16To8));
        break;
    case 4:
        routines.runs.push_back(RunOf<std::uint16_t, std::uint16_t>(CopySamples16));
        break;
    case 5:
        routines.runs.push_back(RunOf<std::uint16_t, float>(ConvertSamples16ToFloat));
        break;
    case 6:
        routines.runs.push_back(RunOf<float, std::uint8_t>(ConvertSamplesFloatTo8));
        // Among the free functions, single-sample forms are listed for float sources alone.
        routines.singles.push_back(SingleOf<float, std::uint8_t>(ConvertSampleFloatTo8));
        break;
    case 7:
        routines.runs.push_back(RunOf<float, std::uint16_t>(ConvertSamplesFloatTo16));
        routines.singles.push_back(SingleOf<float, std::uint16_t>(ConvertSampleFloatTo16));
        break;
    default:
        routines.runs.push_back(RunOf<float, float>(CopySamplesFloat));
        break;
    }
    if (from.DataType() == vkpf8BitInt)
        routines.runs.push_back(RunOf<std::uint8_t, void>(
            [to](const std::uint8_t* s, void* d, int n) { ConvertSamples8To(s, d, n, to); }));
    else if (from.DataType() == vkpf16BitInt)
        routines.runs.push_back(RunOf<std::uint16_t, void>(
            [to](const std::uint16_t* s, void* d, int n) { ConvertSamples16To(s, d, n, to); }));
    else
    {
        routines.runs.push_back(
            RunOf<float, void>([to](const float* s, void* d, int n) { ConvertSamplesFloatTo(s, d, n, to); }));
        routines.singles.push_back(SingleOf<float, void>(
            [to](const float* s, int i, void* d, int j) { ConvertSampleFloatTo(s, i, d, j, to); }));
    }
    return routines;
}

// Copies the memory as it stands, so the bytes are in the machine's own byte order.
template <class T>
std::vector<std::uint8_t> Bytes(const std::vector<T>& values)
{
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Every 8-bit and 16-bit value; for floats k/255 and k/65535 with their neighbours, signed
// zeros, NaN, infinities, denormals, 1 - ulp and values beyond the range.
std::vector<std::uint8_t> InputsOf(TvkPixelDataType type)
{
    if (type == vkpf8BitInt)
    {
        std::vector<std::uint8_t> all(256);
        // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
        // not end.
        for (int v = 0; v < 256; ++v)
            all[v] = static_cast<std::uint8_t>(v);
        return all;
    }
    if (type == vkpf16BitInt)
    {
        std::vector<std::uint16_t> all(65536);
        for (int v = 0; v < 65536; ++v)
            all[v] = static_cast<std::uint16_t>(v);
        return Bytes(all);
    }
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), inf, -inf,
                                 std::nextafter(1.0f, 0.0f), 1.2f, -0.3f, 0.5f, 0.998f, 1e-40f, -1e-40f, 2.0f};
    // Adds three floats for each of the 256 + 65536 steps, 197376 in all, beside the 13 listed
    // above. The neighbours of 0 and 1 fall just outside the range and so reach the clamping.
    for (double full : {255.0, 65535.0})
        for (int k = 0; k <= full; ++k)
        {
            const float v = static_cast<float>(k / full);
            values.insert(values.end(), {std::nextafter(v, -inf), v, std::nextafter(v, inf)});
        }
    return Bytes(values);
}

// Runs each routine over the whole input and returns the common output. Outputs are compared as
// bytes, so floats must agree bit for bit, including the sign of zero and NaN.
std::vector<std::uint8_t> ConvertAll(const Routines& routines, const std::vector<std::uint8_t>& input,
                                     const TvkPixelFormat& from, const TvkPixelFormat& to)
{
    const int count = static_cast<int>(input.size()) / from.BytesPerSample();
    std::vector<std::uint8_t> first;
    for (const Run& run : routines.runs)
    {
        // The 0xA5 filling helps to show samples that a routine leaves unwritten.
        std::vector<std::uint8_t> output(static_cast<std::size_t>(count) * to.BytesPerSample(), 0xA5);
        run(input.data(), output.data(), count);
        if (first.empty())
            first = output;
        EXPECT_EQ(output, first) << "a run routine disagrees";
    }
    // Has to follow the run routines, since it takes both the output size and the expected bytes
    // from first.
    for (const Single& single : routines.singles)
    {
        std::vector<std::uint8_t> output(first.size(), 0xA5);
        for (int i = 0; i < count; ++i)
        {
            // Reading at index i and writing at index 0 of a buffer one sample long shows that the
            // two indices are used independently.
            std::vector<std::uint8_t> one(to.BytesPerSample(), 0xA5);
            single(input.data(), i, one.data(), 0);
            std::memcpy(output.data() + static_cast<std::size_t>(i) * to.BytesPerSample(), one.data(), one.size());
        }
        EXPECT_EQ(output, first) << "a single-sample routine disagrees";
    }
    return first;
}

TEST(SampleConversion, EveryRoutineOfAPairAgreesAndNumpyRecomputesThem)
{
    // Asked for here but acted on after the loop, so the routines are still compared with one
    // another when numpy is missing.
    const std::string missing = oracle::NumpyMissingReason();
    const std::string dumpPath = std::string(ORVEX_TEST_BINARY_DIR) + "/sample_conversions.bin";
    std::ofstream dump(dumpPath, std::ios::binary | std::ios::trunc);
    for (const TvkPixelFormat& from : kTypes)
        for (const TvkPixelFormat& to : kTypes)
        {
            const auto input = InputsOf(from.DataType());
            const auto output = ConvertAll(RoutinesFor(from, to), input, from, to);
            // Each of the nine records is three 32-bit integers (source type, destination type,
            // sample count), then the input bytes, then the output bytes. The checking script
            // reads this layout, so the two must change together.
            const std::int32_t header[3] = {from.DataType(), to.DataType(),
                                            static_cast<std::int32_t>(input.size()) / from.BytesPerSample()};
            dump.write(reinterpret_cast<const char*>(header), sizeof header);
            dump.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
            dump.write(reinterpret_cast<const char*>(output.data()), static_cast<std::streamsize>(output.size()));
        }
    // Closing flushes the file, so a failed write shows in the check below and the script finds
    // complete data.
    dump.close();
    ASSERT_TRUE(dump.good());
    if (!missing.empty())
        GTEST_SKIP() << missing;
    EXPECT_EQ(oracle::RunPython({oracle::SourcePath("components/membitmap/bitmap/tests/oracles/sample_conversion_check.py"),
                                 dumpPath}),
              0);
}

TEST(SampleConversion, SingleFormsWriteOnlyTheirDestinationSample)
{
    const float source[3] = {0.25f, 0.5f, 1.0f};
    std::uint16_t destination[4] = {7, 7, 7, 7};
    ConvertSampleFloatTo16(source, 1, destination, 2);
    EXPECT_EQ(destination[0], 7);
    EXPECT_EQ(destination[1], 7);
    // Sample 1 is 0.5, and 0.5 * 65535 = 32767.5 rounds to 32768.
    EXPECT_EQ(destination[2], 32768);
    EXPECT_EQ(destination[3], 7);
}

TEST(SampleConversion, ACountOfZeroWritesNothing)
{
    const float source[1] = {0.5f};
    std::uint8_t destination[4] = {9, 9, 9, 9};
    for (const TvkPixelFormat& to : kTypes)
    {
        kTypeFloat.ConvertSamplesTo(source, destination, 0, to);
        ConvertSamplesFloatTo(source, destination, 0, to);
    }
    ConvertSamplesFloatTo8(source, destination, 0);
    CopySamples(destination, destination + 1, 0);
    // The conversions above all had a count of 0, so the four nines must have survived each of
    // them.
    for (std::uint8_t byte : destination)
        EXPECT_EQ(byte, 9);
}

TEST(SampleConversion, EdgeCasesOfTheRule)
{
    // Values are clamped to 0..1, scaled and rounded: 0.998 * 255 = 254.49 gives 254, and 0.998 *
    // 65535 = 65403.93 gives 65404.
    const struct
    {
        float value;
        int to8;
        int to16;
    } fromFloat[] = {{1.2f, 255, 65535}, {-0.3f, 0, 0}, {0.5f, 128, 32768}, {0.998f, 254, 65404}, {1.0f, 255, 65535}};
    for (const auto& c : fromFloat)
    {
        std::uint8_t byte;
        std::uint16_t word;
        ConvertSamplesFloatTo8(&c.value, &byte, 1);
        ConvertSamplesFloatTo16(&c.value, &word, 1);
        EXPECT_EQ(byte, c.to8) << c.value;
        EXPECT_EQ(word, c.to16) << c.value;
    }
    // The step from 0 to 1 lies between 127 and 128, although 128 / 257 is just under one half.
    // The float result is the 8-bit result over 255: 32768 becomes 128 and then 128 / 255 =
    // 0.5019608, not 32768 / 65535.
    const struct
    {
        std::uint16_t value;
        int to8;
        float toFloat;
    } from16[] = {{257, 1, 0.003921569f}, {65535, 255, 1.0f}, {32768, 128, 0.5019608f}, {127, 0, 0.0f}, {128, 1, 0.003921569f}};
    for (const auto& c : from16)
    {
        std::uint8_t byte;
        float value;
        ConvertSamples16To8(&c.value, &byte, 1);
        ConvertSamples16ToFloat(&c.value, &value, 1);
        EXPECT_EQ(byte, c.to8) << c.value;
        EXPECT_EQ(value, c.toFloat) << c.value;
    }
    // Widening maps full scale to full scale, 255 * 257 = 65535, and 1 becomes 1 / 255 as a float.
    const std::uint8_t full = 255, one = 1;
    std::uint16_t word;
    float value;
    ConvertSamples8To16(&full, &word, 1);
    ConvertSamples8ToFloat(&one, &value, 1);
    EXPECT_EQ(word, 65535);
    EXPECT_EQ(value, 0.003921569f);
}
}
