// Identification of the processor's vector instruction sets.
#include "ProcessorFeatures.h"

#include <cpuid.h>

namespace platform
{
ProcessorFeatures DetectProcessorFeatures()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    ProcessorFeatures features;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return features;
    features.sse = (edx & bit_SSE) != 0;
    features.sse2 = (edx & bit_SSE2) != 0;
    return features;
}
}
