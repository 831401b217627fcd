// The process-wide switch between the plain and the SSE2 forms of the numeric kernels.
#include "TbqSimdSwitch.h"

#include "ProcessorFeatures.h"

#include <atomic>
#include <mutex>

namespace
{
// present and disabled change only on the thread that applies settings; the mutex keeps
// a concurrent override and SetSSE2Disabled from publishing a stale combination.
struct SimdState
{
    std::mutex lock;
    bool present = platform::DetectProcessorFeatures().sse2;
    bool disabled = false;
    std::atomic<bool> use{present};

    void Publish() { use.store(present && !disabled, std::memory_order_relaxed); }
};

SimdState& State()
{
    static SimdState state;
    return state;
}

template <typename Change>
void ChangeState(Change change)
{
    SimdState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    change(state);
    state.Publish();
}
}

void DetectCpuFeatures()
{
    ChangeState([](SimdState& state) { state.present = platform::DetectProcessorFeatures().sse2; });
}

bool IsSSE2Present()
{
    SimdState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.present;
}

void SetSSE2Disabled(bool disabled)
{
    ChangeState([disabled](SimdState& state) { state.disabled = disabled; });
}

bool IsSSE2Disabled()
{
    SimdState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.disabled;
}

bool UseSSE2()
{
    return State().use.load(std::memory_order_relaxed);
}

void OverrideSSE2Present(bool present)
{
    ChangeState([present](SimdState& state) { state.present = present; });
}
