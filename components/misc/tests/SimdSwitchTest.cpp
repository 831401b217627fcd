// The switch between plain and SSE2 kernels: processor, user option and test override.
#include "ProcessorFeatures.h"
#include "TbqSimdSwitch.h"

#include <gtest/gtest.h>

namespace
{
class SimdSwitch : public testing::Test
{
protected:
    // The override and the option outlive a test, so both are put back here; otherwise a later
    // test would start from the last case of an earlier one.
    void TearDown() override
    {
        DetectCpuFeatures();
        SetSSE2Disabled(false);
    }
};

struct SwitchCase
{
    bool present;
    bool disabled;
    bool use;
};

TEST_F(SimdSwitch, UsesSSE2OnlyWhenPresentAndNotDisabled)
{
    const SwitchCase cases[] = {
        {false, false, false},
        {false, true, false},
        {true, false, true},
        {true, true, false},
    };
    for (const SwitchCase& c : cases)
    {
        OverrideSSE2Present(c.present);
        SetSSE2Disabled(c.disabled);
        EXPECT_EQ(UseSSE2(), c.use) << "present " << c.present << ", disabled " << c.disabled;
        // Presence and the option are read back separately: disabling SSE2 must not make it look
        // absent, as the case true, true, false shows.
        EXPECT_EQ(IsSSE2Present(), c.present);
        EXPECT_EQ(IsSSE2Disabled(), c.disabled);
    }
}

TEST_F(SimdSwitch, TogglingTakesEffectWithoutRestart)
{
    // Each call changes one input only, so UseSSE2 has to combine the current values and may not
    // keep its first answer.
    OverrideSSE2Present(true);
    SetSSE2Disabled(true);
    EXPECT_FALSE(UseSSE2());
    SetSSE2Disabled(false);
    EXPECT_TRUE(UseSSE2());
    OverrideSSE2Present(false);
    EXPECT_FALSE(UseSSE2());
    OverrideSSE2Present(true);
    EXPECT_TRUE(UseSSE2());
}

TEST_F(SimdSwitch, DetectionFollowsProcessorAndUndoesOverride)
{
    const bool processorHasSSE2 = platform::DetectProcessorFeatures().sse2;
    // Overriding with the opposite of the real answer makes DetectCpuFeatures change something on
    // processors with and without SSE2.
    OverrideSSE2Present(!processorHasSSE2);
    DetectCpuFeatures();
    EXPECT_EQ(IsSSE2Present(), processorHasSSE2);
    EXPECT_EQ(UseSSE2(), processorHasSSE2);
}
}
