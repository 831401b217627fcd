// Identification of the processor: its identification leaves and vector instruction sets.
#pragma once

namespace platform
{
// The four registers one processor identification leaf returns.
struct CpuidLeaf
{
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
};

// Leaf (subleaf 0) as the processor reports it; all zeros for a leaf above the highest of
// its range (basic or extended) that the processor has.
CpuidLeaf ReadCpuidLeaf(unsigned leaf);

struct ProcessorFeatures
{
    bool sse = false;
    bool sse2 = false;
};

// Reads processor identification leaf 1 (EDX bit 25 = SSE, bit 26 = SSE2). Leaves the
// SSE control register as it is.
ProcessorFeatures DetectProcessorFeatures();
}
