// Identification of the processor: its identification leaves and vector instruction sets.
#include "ProcessorFeatures.h"

#include <cpuid.h>

namespace platform
{
CpuidLeaf ReadCpuidLeaf(unsigned leaf)
{
    CpuidLeaf registers;
    // Zero means the leaf is not supported, and the registers were then not filled in.
    if (__get_cpuid_count(leaf, 0, &registers.eax, &registers.ebx, &registers.ecx, &registers.edx) == 0)
        return CpuidLeaf{};
    return registers;
}

ProcessorFeatures DetectProcessorFeatures()
{
    const CpuidLeaf leaf1 = ReadCpuidLeaf(1);
    ProcessorFeatures features;
    // Without leaf 1 the zeroed registers make both flags false; an edx of 0x02000000 gives sse
    // alone.
    features.sse = (leaf1.edx & bit_SSE) != 0;
    features.sse2 = (leaf1.edx & bit_SSE2) != 0;
    return features;
}
}
