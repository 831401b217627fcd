// Speed of one photometric least-squares fit in each residual mode on 500 samples of a known
// camera model, beside scipy's Levenberg-Marquardt on the plain residuals of the same samples.
#include "PeerTiming.h"
#include "PhotometricTestSupport.h"
#include "TestPaths.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

namespace
{
// Has a Python script write 500 samples to a file, reads them back, and times the optimizer's fit
// on them in the residual mode given by the benchmark argument. The scipy peer then fits the same
// file, and the ratio of the two times is printed.
const std::string kInverseBasis = std::string(ORVEX_SOURCE_DIR) + "/components/misc/data/emor/invemor.txt";

// The script's outcome is not looked at here; a run that produced nothing shows up in the caller
// as an empty sample list.
std::filesystem::path SampleFile()
{
    const auto path = std::filesystem::path(ORVEX_TEST_BINARY_DIR) / "photometric_bench_samples.txt";
    oracle::RunPython({oracle::SourcePath("components/Orvex/optimizer/tests/oracles/photometric_samples.py"), kInverseBasis,
                       path.string(), "500"});
    return path;
}

void FitParameters(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const std::filesystem::path samples = SampleFile();
    const std::vector<TvkPhotometricSample> read = ReadSampleFile(samples.string());
    if (read.empty())
    {
        state.SkipWithError("no samples: the numpy model did not run");
        return;
    }
    TvkPhotometricOptimizer optimizer(nullptr, nullptr);
    const double seconds = peer::BestOf(state, [&] {
        // Images, samples, starting coefficients and flags are all set again in each iteration, so
        // that no fit starts from the result of the one before. This setup lies inside the timed
        // work.
        ResetImages(optimizer, 5, false);
        optimizer.m_Samples = read;
        optimizer.m_ResponseCoefficients.fill({3.441228, -0.551975, 0.294423, -0.095632, 0.072139});
        optimizer.m_ResidualMode = mode;
        // Mode 1 fits the curve with the exposures, mode 2 the white balance, mode 0 the exposures.
        optimizer.m_FreeResponse = mode == 1;
        optimizer.m_ResponseCount = 5;
        // Starts at 1, so image 0 keeps the flags ResetImages left it with. The others get a free
        // exposure in modes 0 and 1, and a free white balance in mode 2 instead.
        for (std::size_t i = 1; i < optimizer.m_Images.size(); ++i)
        {
            optimizer.m_Images[i].freeExposure = mode != 2;
            optimizer.m_Images[i].freeWhiteBalance = mode == 2;
        }
        optimizer.FitParameters(nullptr);
    });
    // Indexed by the mode, so an argument added to the registration below needs a name here too.
    const char* names[] = {"plain", "response", "colour ratio"};
    peer::PrintRatio(std::string("FitParameters, ") + names[mode] + " residuals, 500 samples", seconds,
                     peer::TimeInPython("import runpy, sys\nsys.argv = ['peer', '" + kInverseBasis + "', '" +
                                        samples.string() + "']\nrunpy.run_path('" +
                                        oracle::SourcePath("bench/photometric_fit_peer.py") +
                                        "', run_name='__main__')\n"),
                     "scipy least_squares (plain residuals, exposures)");
    // Only now may the file go, since the Python peer has read it as well.
    std::filesystem::remove(samples);
}

BENCHMARK(FitParameters)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
