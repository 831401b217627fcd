// Wall time of weftmaker per output format on the rowA script (2400 x 1200), printed against
// PTmender rendering the same script in the same run.
#include "PeerTiming.h"
#include "RowAScript.h"
#include "TestPaths.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
void StitchRowA(benchmark::State& state, const std::string& format)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/orvex-bench-XXXXXX";
    if (!mkdtemp(folder))
        return;
    const std::string script =
        rowa_script::Write(std::string(ORVEX_SOURCE_DIR) + "/examples/rowA", folder, 2400, 1200, format);
    double ours = 0;
    int status = 0;
    for (auto _ : state)
    {
        // Both the time and the status are overwritten on every pass and hold the last one only,
        // which matches the single iteration registered below.
        const auto start = std::chrono::steady_clock::now();
        status = oracle::Execute({WEFTMAKER_PROGRAM, "-q", "-o", std::string(folder) + "/A", script}).exitCode;
        ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // PTmender renders only after weftmaker has succeeded, since a ratio against a failed run
    // would mean nothing. The two write under different prefixes, A and B, in the same folder.
    if (status == 0)
        peer::PrintRatio("weftmaker rowA " + format, ours,
                         peer::TimeProcess({"PTmender", "-o", std::string(folder) + "/B", script}, 1), "PTmender");
    else
        std::printf("weftmaker rowA %s failed with status %d\n", format.c_str(), status);
    std::filesystem::remove_all(folder);
}

// One iteration means one full stitch per format, with the peer run once as well.
BENCHMARK_CAPTURE(StitchRowA, TIFF_m, std::string("TIFF_m"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StitchRowA, TIFF, std::string("TIFF"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StitchRowA, JPEG, std::string("JPEG"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StitchRowA, PSD_mask, std::string("PSD_mask"))->Iterations(1)->Unit(benchmark::kMillisecond);
}
