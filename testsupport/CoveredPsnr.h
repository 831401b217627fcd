// How close a rowA panorama comes to the reference rendering of the scene where the shots
// cover it, as bench/psnr_covered.py measures it; shared by the stitch tests and benchmarks.
#pragma once

#include "OutsideProgram.h"

#include <cstdio>
#include <string>
#include <vector>

namespace oracle
{
struct CoveredPsnr
{
    // dB over every covered pixel.
    double covered = 0;
    // dB where only the shots of exposure factor 1 cover.
    double unitExposure = 0;
};

// Why the measurement cannot run here; empty when Debian's Python has numpy and PIL.
inline std::string CoveredPsnrMissingReason()
{
    return PythonModulesMissingReason("numpy, PIL");
}

// Measures the panorama against the reference rendering of rowAFolder (with its truth.txt),
// or against reference when given. Empty on success, else what the script said: a panorama
// it cannot read is a failure of whatever wrote it.
inline std::string MeasureCoveredPsnr(const std::string& panorama, const std::string& rowAFolder, CoveredPsnr& psnr,
                                      const std::string& reference = {})
{
    std::vector<std::string> command{PythonPath(), SourcePath("bench/psnr_covered.py"), panorama, rowAFolder};
    if (!reference.empty())
        command.push_back(reference);
    const Outcome run = Execute(command);
    if (run.exitCode != 0 || std::sscanf(run.output.c_str(), "%lf %lf", &psnr.covered, &psnr.unitExposure) != 2)
        return "psnr_covered.py failed: " + run.output + run.errorOutput;
    return {};
}
}
