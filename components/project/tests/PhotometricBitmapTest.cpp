// A project image's photometric correction applied to a bitmap, against numpy working from the project's parameters alone.
#include "JsonNumbers.h"
#include "OutsideProgram.h"
#include "ProjectTestSupport.h"
#include "TbqSimdSwitch.h"
#include "TvkMemBitmap.h"
#include "TvkPhotometricTransform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using oracle::JsonNumbers;

// Corrects a synthetic picture with and without SSE2 and has a numpy script judge both results.
// Samples reads a bitmap row by row, between BeginRead and EndRead, into one flat list of channel
// values that can be written as JSON. It expects three 8-bit channels per pixel, the format the
// source bitmap is given. The script receives the parameters, the source pixels and both results
// in one JSON text and answers through its exit code.
std::vector<double> Samples(TvkMemBitmap& bitmap)
{
    const std::size_t rowBytes = static_cast<std::size_t>(bitmap.GetWidth()) * 3;
    std::vector<std::uint8_t> row(rowBytes);
    std::vector<double> samples;
    bitmap.BeginRead();
    for (int y = 0; y < bitmap.GetHeight(); ++y)
    {
        bitmap.ReadLine(y, row.data());
        samples.insert(samples.end(), row.begin(), row.end());
    }
    bitmap.EndRead();
    return samples;
}

TEST(PhotometricBitmap, ProjectCorrectionMatchesNumpy)
{
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    TorxProject p(false);
    AddImages(p, 1);
    TorxImage& image = *p.images[0];
    const int width = 64, height = 48;
    image.width = width;
    image.height = height;
    p.wbExposure = {0.0, 0.0, 1.0}; // +1 EV
    image.exposureParams = {0.1, -0.05, 0.01, 0.0};
    p.vignettingParams = {-0.35, 0.12};
    // The table must be rebuilt after the parameters are set and before the correction is fetched,
    // because the correction takes the project's table.
    p.UpdateVignettingTable();
    TvkPhotometricTransform t;
    image.GetPhotometricCorrection(t, false);

    TvkMemBitmap source;
    source.SetSizeAndFormat(width, height, 3, vkpf8BitInt, false);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    source.BeginWrite();
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Red rises across to 252 and green rises downwards to 235 without wrapping; blue
            // mixes both directions and wraps at 256, so it also has sharp jumps.
            row[x * 3] = static_cast<std::uint8_t>(x * 4);
            row[x * 3 + 1] = static_cast<std::uint8_t>(y * 5);
            row[x * 3 + 2] = static_cast<std::uint8_t>((x * 7 + y * 11) % 256);
        }
        source.WriteLine(y, row.data());
    }
    source.EndWrite();

    std::string results;
    for (bool sse2 : {false, true})
    {
        // The switch disables, hence the negation. It is turned back right after the correction so
        // that SSE2 is on again for whatever runs next.
        SetSSE2Disabled(!sse2);
        TvkMemBitmap corrected;
        corrected.ApplyPhotometricCorrection(source, false, t);
        SetSSE2Disabled(false);
        // The comma goes in front of the second entry only, which keeps the JSON valid.
        results += std::string(results.empty() ? "" : ",") + (sse2 ? "\"SSE2\":" : "\"plain\":") +
                   JsonNumbers(Samples(corrected));
    }
    // The script gets the parameters and not the finished tables, so a wrongly built table shows
    // as a difference too.
    const std::string input =
        "{\"cameraCurve\":" + JsonNumbers(p.cameraCurveParams) + ",\"vignetting\":" + JsonNumbers(p.vignettingParams) +
        ",\"projectExposure\":" + JsonNumbers(p.wbExposure) + ",\"imageExposure\":" + JsonNumbers(image.exposureParams) +
        ",\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
        ",\"pixels\":" + JsonNumbers(Samples(source)) + ",\"results\":{" + results + "}}";
    const oracle::Outcome outcome = oracle::Execute(
        {oracle::PythonPath(), oracle::SourcePath("components/project/tests/oracles/photometric_project.py")}, input);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
}
}
