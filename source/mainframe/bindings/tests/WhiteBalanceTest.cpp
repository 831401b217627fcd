// The three white-balance components over the project's stored red and blue: what each setter
// moves, that the three always sum to 0, and that every store is announced.
#include "TorxProject.h"
#include "TorxWhiteBalance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// These repeat the userValue numbers of the white-balance routines, whose own enum is local to
// their source file; the two must be kept the same.
constexpr int kRed = 0;
constexpr int kGreen = 1;
constexpr int kBlue = 2;

double Component(TorxProject& project, int which)
{
    // A start value no component can have here, so a getter that writes nothing is noticed.
    double value = 1e300;
    GetWhiteBalanceComponent(nullptr, which, &project, value);
    return value;
}

// The user data is the address of the test's counter, so one function serves both the red and the
// blue listener.
void CountChange(void* userData, const void*)
{
    ++*static_cast<int*>(userData);
}

// Each case starts from a fresh project and stores the pair directly, without the setter, so only
// the one call under test moves anything.
TEST(WhiteBalanceTest, EachSetterMovesItsComponentAndSharesTheDifference)
{
    struct Case
    {
        const char* what;
        double red;
        double blue;
        int which;
        double value;
        double newRed;
        double newBlue;
    };
    // Red from 0.4 to -0.6 is a change of -1, so blue gains half of it: -0.2 + 0.5 = 0.3. For
    // green at 0.2 with red 0.6 and blue -0.2, the shift is (0.6 - 0.2 + 0.2) / 2 = 0.3, taken
    // from both, which gives 0.3 and -0.5.
    const std::vector<Case> cases = {
        {"red up: blue gives half", 0.0, 0.0, kRed, 1.0, 1.0, -0.5},
        {"red down from a balance", 0.4, -0.2, kRed, -0.6, -0.6, 0.3},
        {"blue up: red gives half", 0.0, 0.0, kBlue, 1.0, -0.5, 1.0},
        {"blue from a balance", 0.25, 0.5, kBlue, -0.5, 0.75, -0.5},
        {"green to 1 from neutral", 0.0, 0.0, kGreen, 1.0, -0.5, -0.5},
        {"green to its own value changes nothing", 0.3, 0.1, kGreen, -0.4, 0.3, 0.1},
        {"green from unequal red and blue", 0.6, -0.2, kGreen, 0.2, 0.3, -0.5},
        {"red to its own value changes nothing", 0.3, 0.1, kRed, 0.3, 0.3, 0.1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TorxProject project(false);
        // The third element gets a value of its own, 0.75, so that a setter writing past the pair
        // would be caught.
        project.wbExposure = {c.red, c.blue, 0.75};
        wxString error;
        EXPECT_TRUE(SetWhiteBalanceComponent(nullptr, c.which, &project, c.value, error));
        EXPECT_TRUE(error.empty());
        EXPECT_NEAR(project.wbExposure[0], c.newRed, 1e-12);
        EXPECT_NEAR(project.wbExposure[1], c.newBlue, 1e-12);
        EXPECT_EQ(project.wbExposure[2], 0.75); // the exposure is not white balance
        EXPECT_NEAR(Component(project, c.which), c.value, 1e-12);
        // Red and blue are read straight from the store, so they must match exactly; green is
        // computed and gets a tolerance.
        EXPECT_EQ(Component(project, kRed), project.wbExposure[0]);
        EXPECT_EQ(Component(project, kBlue), project.wbExposure[1]);
        EXPECT_NEAR(Component(project, kRed) + Component(project, kGreen) + Component(project, kBlue), 0.0, 1e-12);
    }
}

// The project is kept from step to step, so an error would build up over the run. Red minus blue
// must stay at its starting 0.46 + 0.18 = 0.64 throughout.
TEST(WhiteBalanceTest, GreenStepsMoveRedAndBlueEquallyAndTheSumStaysZero)
{
    TorxProject project(false);
    project.wbExposure = {0.46, -0.18, 0.0};
    // Slider positions in steps of 0.02, as the green slider stores them.
    for (int step = -50; step <= 50; step += 7)
    {
        SCOPED_TRACE(step);
        const double red = project.wbExposure[0];
        const double blue = project.wbExposure[1];
        wxString error;
        // The first step sets green to -1: the shift is (0.28 - 1) / 2 = -0.36, so red becomes
        // 0.82 and blue 0.18.
        SetWhiteBalanceComponent(nullptr, kGreen, &project, step * 0.02, error);
        EXPECT_NEAR(project.wbExposure[0] - red, project.wbExposure[1] - blue, 1e-12);
        EXPECT_NEAR(project.wbExposure[0] - project.wbExposure[1], 0.64, 1e-12);
        EXPECT_NEAR(Component(project, kRed) + Component(project, kGreen) + Component(project, kBlue), 0.0, 1e-12);
    }
}

// Each stored element has a listener of its own, found by its address. Moving any one component
// changes both elements, so both listeners must be called, and once each.
TEST(WhiteBalanceTest, ListenersOfEachStoredComponentHearOfIt)
{
    struct Case
    {
        int which;
        double value;
        int redChanges;
        int blueChanges;
    };
    // Red to 0.5 takes blue to -0.25, and green to 0.5 takes both to -0.25, so every real move
    // touches the two elements.
    const Case cases[] = {
        {kRed, 0.5, 1, 1},
        {kBlue, 0.5, 1, 1},
        {kGreen, 0.5, 1, 1},
        {kGreen, 0.0, 0, 0}, // already 0: nothing stored, nothing told
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.which << " " << c.value);
        TorxProject project(false);
        int redChanges = 0;
        int blueChanges = 0;
        project.AddListener(&project.wbExposure[0], CountChange, &redChanges);
        project.AddListener(&project.wbExposure[1], CountChange, &blueChanges);
        wxString error;
        SetWhiteBalanceComponent(nullptr, c.which, &project, c.value, error);
        EXPECT_EQ(redChanges, c.redChanges);
        EXPECT_EQ(blueChanges, c.blueChanges);
        // Removed with the same field, function and counter as were added, while the counters
        // still exist.
        project.RemoveListener(&project.wbExposure[0], CountChange, &redChanges);
        project.RemoveListener(&project.wbExposure[1], CountChange, &blueChanges);
    }
}
}
