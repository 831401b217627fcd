// Processor identification against the kernel's view of the same processor.
#include "ProcessorFeatures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
// The flag words of the first processor in /proc/cpuinfo, blank-separated with blanks around.
std::string CpuInfoFlags()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.rfind("flags", 0) == 0)
            return " " + line.substr(line.find(':') + 1) + " ";
    return std::string();
}

TEST(ProcessorFeatures, AgreeWithProcCpuinfo)
{
    const std::string flags = CpuInfoFlags();
    if (flags.empty())
        GTEST_SKIP() << "/proc/cpuinfo lists no flags here";
    const platform::ProcessorFeatures features = platform::DetectProcessorFeatures();
    EXPECT_EQ(features.sse, flags.find(" sse ") != std::string::npos);
    EXPECT_EQ(features.sse2, flags.find(" sse2 ") != std::string::npos);
}
}
