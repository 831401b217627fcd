// A dump the crash handler really wrote, for the tests of what reads and sends one.
#pragma once

#include "FileTestSupport.h"
#include "OutsideProgram.h"
#include "SanitizerBuild.h"

#include <fstream>
#include <string>

// Its path in folder, named as the handler names dumps ("dump<pid>_<n>").
inline std::string RealCrashDump(const std::string& folder)
{
#if defined(ORVEX_ADDRESS_SANITIZER) || defined(ORVEX_THREAD_SANITIZER)
    // The sanitizers own the crash signals and catch the helper's fault before the handler
    // does; a complete dump the handler wrote earlier stands in.
    const std::string path = folder + "/dump1_0";
    std::ofstream(path, std::ios::binary) << ReadBytes(oracle::SourcePath("fuzz/corpus/CrashDumpFuzzer/complete"));
    return path;
#else
    // Without a display the handler names the dump on standard error instead of restarting.
    ScopedEnvironment environment;
    environment.Set("TMPDIR", folder.c_str());
    environment.Set("DISPLAY", nullptr);
    environment.Set("WAYLAND_DISPLAY", nullptr);
    const oracle::Outcome outcome = oracle::Execute({ORVEX_CRASH_HELPER, "null"});
    return outcome.errorOutput.substr(0, outcome.errorOutput.find('\n'));
#endif
}
