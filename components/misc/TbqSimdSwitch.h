// The process-wide switch between the plain and the SSE2 forms of the numeric kernels.
#pragma once

// Reads the processor's identification and sets whether SSE2 is present. Runs by itself
// before the first query; calling it again also undoes OverrideSSE2Present.
void DetectCpuFeatures();

// Whether the processor has SSE2 (as last detected or overridden).
bool IsSSE2Present();

// The user's "DisableSIMD" option; takes effect at the next kernel dispatch.
void SetSSE2Disabled(bool disabled);
bool IsSSE2Disabled();

// The switch every dispatching kernel tests at each call, without a lock: SSE2 present
// and not disabled.
bool UseSSE2();

// Test hook: declares SSE2 present or absent regardless of the processor.
void OverrideSSE2Present(bool present);
