// The row blurs against scipy.ndimage: explicit kernels with and without wrap, box cascades, and 8-bit boxes against an integer model.
#include "JsonNumbers.h"
#include "LineConversionSupport.h"
#include "OutsideProgram.h"
#include "Random15.h"
#include "RowBlur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace
{
using oracle::JsonNumbers;

using namespace linetest;

// A row of pixels as a JSON list of lists.
std::string Rows(const std::vector<double>& samples, int channels)
{
    // Takes the samples in groups of one pixel: {1,2,3,4,5,6} with 3 channels gives
    // [[1,2,3],[4,5,6]]. The size must be a multiple of channels, or the last group would read
    // past the end.
    std::string text = "[";
    for (std::size_t i = 0; i < samples.size(); i += channels)
        text += (i ? "," : "") +
                JsonNumbers(std::vector<double>(samples.begin() + static_cast<std::ptrdiff_t>(i),
                                            samples.begin() + static_cast<std::ptrdiff_t>(i) + channels));
    return text + "]";
}

// With full = 1 the samples are fractions, rounded to float so that packing them into a float
// format loses nothing and the script sees the same numbers as the filter. Otherwise they are
// whole numbers from 0 to full: for 255, a draw of 0.5 gives floor(0.5 * 256) = 128.
std::vector<double> RandomSamples(std::size_t n, double full, std::mt19937& generator)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> samples(n);
    for (double& s : samples)
        s = full == 1 ? static_cast<float>(unit(generator)) : std::floor(unit(generator) * (full + 1));
    return samples;
}

// The filtered row, unpacked from the destination format.
template <class Filter>
std::vector<double> Filtered(const TvkPixelFormat& format, const std::vector<double>& samples, Filter filter)
{
    const auto source = Pack(format, samples);
    // Sized like the source, so the filter must write the same format and pixel count as it reads.
    std::vector<std::uint8_t> destination(source.size());
    filter(source.data(), destination.data());
    return Unpack(format, destination);
}

// The extra text is pasted in as finished "key":value pairs and must not be empty, or the comma
// before it would leave invalid JSON. Names are not escaped, so they must hold no quotes or
// backslashes.
std::string Case(const std::string& name, const std::string& kind, const std::vector<double>& row, int channels,
                 const std::vector<double>& result, const std::string& extra)
{
    return "{\"name\":\"" + name + "\",\"kind\":\"" + kind + "\",\"row\":" + Rows(row, channels) +
           ",\"result\":" + JsonNumbers(result) + "," + extra + "}";
}

// Gives three cases per sigma: a mono and an RGB row that wrap, and an RGBA row that does not. The
// weights travel with each case, so the script filters with the kernel's own numbers.
std::vector<std::string> ExplicitCases(std::mt19937& generator)
{
    std::vector<std::string> cases;
    for (double sigma : {0.6, 1.0, 1.6})
    {
        TvkGaussKernel kernel;
        kernel.Create(sigma, 0);
        const int n = kernel.GetSize();
        const std::vector<double> weights(kernel.GetWeights(), kernel.GetWeights() + n);
        const std::string weightText = "\"weights\":" + JsonNumbers(weights);
        for (const TvkPixelFormat& format : {kMono32F, kRGB32F})
        {
            // Passing count as the period as well closes the row on itself: taps past one end read
            // from the other.
            const int count = 29, channels = format.NumChannels();
            const auto row = RandomSamples(static_cast<std::size_t>(count) * channels, 1, generator);
            const auto result = Filtered(format, row, [&](const void* src, void* dst) {
                ConvolveRow(src, dst, format, format, count, count, n, kernel.GetWeights(), false);
            });
            cases.push_back(Case("wrap sigma " + std::to_string(sigma), "wrap", row, channels, result, weightText));
        }
        const int count = 31;
        auto row = RandomSamples(static_cast<std::size_t>(count) * 4, 1, generator);
        for (int i = 0; i < count; ++i)
            if (i % 5 == 0)
                row[i * 4 + 3] = 0; // transparent pixels in between
        // Period 0 turns wrapping off, so taps beyond the ends drop out and the rest are
        // renormalised, here together with the weighting by alpha.
        const auto result = Filtered(kRGBA32F, row, [&](const void* src, void* dst) {
            ConvolveRow(src, dst, kRGBA32F, kRGBA32F, count, 0, n, kernel.GetWeights(), false);
        });
        cases.push_back(Case("alpha sigma " + std::to_string(sigma), "alpha", row, 4, result, weightText));
    }
    return cases;
}

// The mean box width per pass is width + fraction; the cascade spreads the total over whole
// widths.
struct CascadeCase
{
    int width;
    int passes;
    float fraction;
};

std::vector<std::string> CascadeCases(std::mt19937& generator)
{
    std::vector<std::string> cases;
    const CascadeCase cascades[] = {{3, 3, 0.0f}, {3, 4, 0.0f}, {5, 4, 0.37f}, {9, 3, 0.8f}, {4, 5, 0.5f}};
    const int count = 64;
    for (const CascadeCase& c : cascades)
        for (std::uint32_t start : {1u, 77u})
        {
            // The row comes from the test's own generator, whereas SetRandomStart sets the one
            // StochasticRound draws from. Restarting the latter does not change the rows.
            const auto row = RandomSamples(count, 1, generator);
            platform::SetRandomStart(start);
            std::vector<float> scratch(count);
            const auto result = Filtered(kMono32F, row, [&](const void* src, void* dst) {
                BoxCascadeRow(src, dst, scratch.data(), kMono32F, kMono32F, count, count, c.width, c.passes,
                              c.fraction, false);
            });
            // The widths the cascade takes from the same start of the generator.
            platform::SetRandomStart(start);
            // Replays the choice of widths, which must follow the same rounding and the same
            // number of draws as BoxCascadeRow. For 5 + 0.37 in 4 passes the total is 21.48:
            // 21.48/4 gives 5, 16.48/3 gives 5, 11.48/2 gives 6, and the remaining 5.48 becomes 5
            // or 6 at random.
            std::vector<double> widths;
            double total = (c.width + static_cast<double>(c.fraction)) * c.passes;
            for (int left = c.passes; left >= 1; --left)
            {
                // Only the last pass rounds at random, so one draw settles the row and the earlier
                // widths are fixed by the remaining total.
                const int width = left == 1 ? StochasticRound(total / left)
                                            : static_cast<int>(std::floor(total / left + 0.5));
                widths.push_back(width);
                total -= width;
            }
            cases.push_back(Case("cascade " + std::to_string(c.width) + "x" + std::to_string(c.passes), "cascade", row,
                                 1, result, "\"widths\":" + JsonNumbers(widths)));
        }
    return cases;
}

// Crosses formats, widths and periods into 4 * 6 * 3 = 72 cases. The widths include the identity,
// even ones, one just below the row length of 41 and one far beyond it; the period count + 5 is
// longer than the row itself.
std::vector<std::string> ByteBoxCases(std::mt19937& generator)
{
    std::vector<std::string> cases;
    const int count = 41;
    for (const TvkPixelFormat& format : {kGrey8, kGreyA8, kRGB8, kRGBA8})
        for (int width : {1, 3, 4, 7, 40, 100})
            for (int period : {0, count, count + 5})
            {
                const int channels = format.NumChannels();
                auto row = RandomSamples(static_cast<std::size_t>(count) * channels, 255, generator);
                // Puts the extremes of alpha among the random ones: pixels 0, 6, 12 become
                // transparent and 3, 9, 15 opaque.
                if (channels == 4)
                    for (int i = 0; i < count; i += 3)
                        row[i * 4 + 3] = i % 2 ? 255 : 0;
                const auto result = Filtered(format, row, [&](const void* src, void* dst) {
                    BoxFilterRow(src, dst, format, format, count, period, width, false);
                });
                cases.push_back(Case(FormatName(format) + " width " + std::to_string(width) + " period " +
                                         std::to_string(period),
                                     "bytes", row, channels, result,
                                     "\"width\":" + std::to_string(width) + ",\"period\":" + std::to_string(period)));
            }
    return cases;
}

TEST(RowBlurOracle, ScipyAndTheIntegerModelAgree)
{
    const std::string missing = oracle::PythonMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    // A fixed seed repeats the same rows on each run, so a disagreement can be reproduced.
    std::mt19937 generator(2718);
    std::vector<std::string> cases = ExplicitCases(generator);
    // A braced list is evaluated from left to right, so the cascade rows are drawn before the byte
    // rows. Changing the order changes the numbers in both.
    for (auto more : {CascadeCases(generator), ByteBoxCases(generator)})
        cases.insert(cases.end(), more.begin(), more.end());
    std::string input = "[";
    for (std::size_t i = 0; i < cases.size(); ++i)
        input += (i ? "," : "") + cases[i];
    input += "]";
    // All cases go to one Python process as a single JSON array. Its exit code is the whole
    // verdict, and its output becomes the failure text.
    const oracle::Outcome outcome = oracle::Execute(
        {oracle::PythonPath(), oracle::SourcePath("components/membitmap/operations/tests/oracles/rowblur_check.py")}, input);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
}
}
