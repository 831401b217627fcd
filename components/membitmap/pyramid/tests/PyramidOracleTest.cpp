// The pyramid reduce against OpenCV's pyrDown in the interior of an opaque float image.
#include "OutsideProgram.h"
#include "PyramidTestSupport.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace
{
using namespace pyramidtest;

// Writes the samples as headerless floats in host byte order, so the reader has to be told the
// width and height separately. The byte count assumes a four-byte float. The stream is a
// temporary, closed at the end of the statement, so the data is out before the script opens the
// file.
void WriteRaw(const std::string& path, const std::vector<float>& samples)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 4));
}

TEST(PyramidOracle, ReduceMatchesPyrDownInTheInterior)
{
    const std::string missing = oracle::PythonModulesMissingReason("numpy, cv2");
    if (!missing.empty())
        GTEST_SKIP() << missing;
    // One odd and one even size cover both parities of the halving.
    const int width = 97, height = 64;
    TvkMemBitmap source = FloatImage(width, height, 1, [](int x, int y, int) {
        return 0.5f + 0.4f * std::sin(0.37f * x) * std::cos(0.23f * y) + 0.05f * float((x * 7 + y * 3) % 5);
    });
    TvkMemBitmap reduced;
    TvkPyramidOrigin origin;
    TvkGaussianPyramid::ReduceBitmap(source, reduced, nullptr, false, nullptr, {0, 0}, origin, {});
    // The script is passed sizes but no origin, so a different origin has to end the test before
    // the comparison.
    ASSERT_EQ(origin, (TvkPyramidOrigin{-1, -1}));
    const std::string folder = ORVEX_TEST_BINARY_DIR;
    WriteRaw(folder + "/pyrdown_source.raw", FloatSamples(source));
    WriteRaw(folder + "/pyrdown_reduced.raw", FloatSamples(reduced));
    EXPECT_EQ(oracle::RunPython({oracle::SourcePath("components/membitmap/pyramid/tests/oracles/pyrdown_check.py"),
                                 folder + "/pyrdown_source.raw", folder + "/pyrdown_reduced.raw",
                                 std::to_string(width), std::to_string(height), std::to_string(reduced.GetWidth()),
                                 std::to_string(reduced.GetHeight())}),
              0);
}
}
