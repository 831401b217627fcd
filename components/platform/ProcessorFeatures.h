// Identification of the processor's vector instruction sets.
#pragma once

namespace platform
{
struct ProcessorFeatures
{
    bool sse = false;
    bool sse2 = false;
};

// Reads processor identification leaf 1 (EDX bit 25 = SSE, bit 26 = SSE2). Leaves the
// SSE control register as it is.
ProcessorFeatures DetectProcessorFeatures();
}
