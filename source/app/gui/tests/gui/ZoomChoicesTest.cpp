// The zoom and projection drop-down lists: the entries, each code through select and get,
// the steps between levels and refilling only when the names change.
#include "GuiTestMain.h"
#include "ScopedTopFrame.h"
#include "TorxProjectionTable.h"
#include "TorxZoomChoices.h"

#include <wx/choice.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
// Listed in the drop-down's order: a code n above zero reads n times 100 %, so 3 is "300 %", and
// -n reads 100/n %, so -3 is "33.3 %". Fit, code 0, is no level and is left out.
const std::vector<int> kCodes = {-20, -16, -12, -10, -8, -6, -4, -3, -2, 1, 2, 3, 4, 6, 8, 10, 12, 16, 20};

class ZoomChoicesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the frame and the control, which need a display. A skip in SetUp also
        // keeps the test body from running with m_Choice still null.
        SKIP_WITHOUT_DISPLAY();
        m_Top.emplace();
        m_Choice = new wxChoice(m_Top->Get(), wxID_ANY);
    }

    // Optional because the fixture is constructed before SetUp has checked for a display.
    std::optional<ScopedTopFrame> m_Top;
    // Owned by its parent frame, which deletes it, so no test may.
    wxChoice* m_Choice = nullptr;
};

TEST_F(ZoomChoicesTest, FillsFitThenTheNineteenLevels)
{
    // An entry left from before has to go: were it kept, the count below would be 21 instead of
    // 20.
    m_Choice->Append("stale");
    FillZoomChoice(m_Choice);
    const std::vector<const char*> texts = {"适合",   "5 %",    "6.25 %", "8.33 %", "10 %",   "12.5 %", "16.7 %",
                                            "25 %",   "33.3 %", "50 %",   "100 %",  "200 %",  "300 %",  "400 %",
                                            "600 %",  "800 %",  "1000 %", "1200 %", "1600 %", "2000 %"};
    ASSERT_EQ(m_Choice->GetCount(), texts.size());
    for (unsigned i = 0; i < texts.size(); ++i)
        EXPECT_EQ(m_Choice->GetString(i).utf8_string(), texts[i]) << i;
    // Fit is entry 0 and the nine reductions are 1 to 9, so entry 10 is 100 %, code 1.
    m_Choice->SetSelection(10);
    EXPECT_EQ(GetZoomFromChoice(m_Choice), 1) << "100 %";
}

TEST_F(ZoomChoicesTest, EveryCodeRoundTripsThroughSelectAndGet)
{
    FillZoomChoice(m_Choice);
    std::vector<int> codes = kCodes;
    codes.push_back(0);
    for (int code : codes)
    {
        SelectZoomInChoice(m_Choice, code);
        EXPECT_EQ(GetZoomFromChoice(m_Choice), code) << code;
    }
    SelectZoomInChoice(m_Choice, 0);
    EXPECT_EQ(m_Choice->GetSelection(), 0);
    // A code between levels selects nothing, which reads as fit.
    SelectZoomInChoice(m_Choice, 5);
    // Entry 0 was selected just before, so an unknown code clears the selection rather than
    // leaving the old one.
    EXPECT_EQ(m_Choice->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(GetZoomFromChoice(m_Choice), 0);
}

struct StepCase
{
    int code;
    bool larger;
    int expected;
};

class ZoomStepTest : public testing::TestWithParam<StepCase>
{
};

TEST_P(ZoomStepTest, GoesToTheNextLevel)
{
    EXPECT_EQ(NextZoomStep(GetParam().code, GetParam().larger), GetParam().expected);
}

// Codes need not be levels: 5 steps to 6 or 4, and 0 lies between -2 and 1. The ends hold, and a
// code beyond them comes back to the nearest end whichever way it steps, as -100 gives -20.
INSTANTIATE_TEST_SUITE_P(Steps, ZoomStepTest,
                         testing::Values(StepCase{20, true, 20}, StepCase{-20, false, -20}, StepCase{5, true, 6},
                                         StepCase{5, false, 4}, StepCase{0, true, 1}, StepCase{0, false, -2},
                                         StepCase{1, false, -2}, StepCase{-2, true, 1}, StepCase{-100, true, -20},
                                         StepCase{100, false, 20}, StepCase{-100, false, -20},
                                         StepCase{100, true, 20}, StepCase{-7, true, -6}, StepCase{-7, false, -8}));

TEST_F(ZoomChoicesTest, ProjectionListRefillsOnlyWhenTheNamesDiffer)
{
    FillProjectionChoice(m_Choice, false);
    ASSERT_EQ(m_Choice->GetCount(), 13u);
    for (unsigned code = 0; code < 13; ++code)
        EXPECT_EQ(m_Choice->GetString(code), GetProjectionDisplayName(static_cast<int>(code), false)) << code;
    m_Choice->SetSelection(4);
    // A list that holds the names keeps its entries (a refill would post a selection change
    // and lose what the user picked).
    m_Choice->SetClientData(4, m_Choice);
    FillProjectionChoice(m_Choice, false);
    ASSERT_TRUE(m_Choice->HasClientUntypedData());
    EXPECT_EQ(m_Choice->GetClientData(4), m_Choice);
    EXPECT_EQ(m_Choice->GetSelection(), 4);

    // Emptying the list drops the entries' data.
    FillProjectionChoice(m_Choice, true);
    ASSERT_EQ(m_Choice->GetCount(), 13u);
    EXPECT_FALSE(m_Choice->HasClientUntypedData());
    for (unsigned code = 0; code < 13; ++code)
        EXPECT_EQ(m_Choice->GetString(code), GetProjectionDisplayName(static_cast<int>(code), true)) << code;
    // Emptying a list loses its selection, so the refill has to select the same position again.
    EXPECT_EQ(m_Choice->GetSelection(), 4);
}
}
