// The control-point generator test dialog made by its class name over rowA: its controls, a run
// on its own copy of two images that leaves the data unit's project alone, a text that is no
// number refused before the generator runs, and a cancelled run.
#include "CPGenTestDialog.h"
#include "EditorsTestSupport.h"
#include "Screenshot.h"
#include "TbqNumberText.h"
#include "ThrownMessage.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

namespace
{
class CPGenTestDialogTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (IsSkipped())
            return;
        // Two of rowA's images; the run reads their sources from the collection.
        {
            TorxProject& project = m_Unit->GetProject();
            TbqUpdateLocker lock(&project);
            project.RemoveAllControlPoints();
            while (project.images.size() > 2)
                project.RemoveImage(static_cast<int>(project.images.size()) - 1);
        }
        m_Unit->GetConfig().SetValue("NumThreads", 2);
        m_Unit->GetBitmaps().SetPreviewOptions(true, false, false);
        m_Unit->GetBitmaps().Start();
        m_ProjectText = ProjectText(m_Unit->GetProject());
        m_Dialog = dynamic_cast<CPGenTestDialog*>(wxCreateDynamicObject("CPGenTestDialog"));
        ASSERT_NE(m_Dialog, nullptr);
        ASSERT_TRUE(m_Dialog->Create(m_Top->Get(), m_Unit.get()));
        m_Dialog->Show();
        PumpPending();
    }

    void TearDown() override
    {
        if (m_Dialog)
            m_Dialog->Destroy();
        if (m_Unit)
            m_Unit->GetBitmaps().Detach();
        EditorFixture::TearDown();
    }

    CPGenTestDialog* m_Dialog = nullptr;
    std::string m_ProjectText;
};

TEST_F(CPGenTestDialogTest, FieldsHoldTheGeneratorsDefaults)
{
    const char* const expected[CPGenTestDialog::kSettingCount][2] = {
        {"m_MaxStripAngle", "65"},      {"m_CornerThreshold", "4e-05"},
        {"m_MinResponse", "0.001"},     {"m_MaximaRadius", "8"},
        {"m_MaximaRadiusMany", "16"},   {"m_DescriptorRadius", "16"},
        {"m_MatchDistance", "0.3"},     {"m_AmbiguityDistance", "0.3"},
        {"m_MinContrast", "0.02"},      {"m_CandidateFactor", "5"},
        {"m_NumCPsPerImagePair", "15"}, {"m_MaxCornersPerImage", "0"},
    };
    for (int i = 0; i < CPGenTestDialog::kSettingCount; ++i)
    {
        EXPECT_EQ(m_Dialog->GetSettingText(i)->GetName(), expected[i][0]) << i;
        EXPECT_EQ(m_Dialog->GetSettingText(i)->GetValue(), expected[i][1]) << i;
    }
    EXPECT_EQ(m_Dialog->GetConsensusChoice()->GetSelection(), 1);
    EXPECT_TRUE(m_Dialog->GetFineTuneBox()->GetValue());
    EXPECT_NE(m_Dialog->FindWindow(kCPGenTestButtonId), nullptr);
    TAKE_SCREENSHOT(m_Dialog, "cpgen_test_dialog");
}

TEST_F(CPGenTestDialogTest, RunFindsPointsInItsOwnCopyOnly)
{
    m_Dialog->GetSettingText(10)->SetValue("6");
    TvkMultiLevelProgress progress;
    m_Dialog->RunTest(&progress);
    const TorxProject& copy = *m_Dialog->GetTestProject();
    EXPECT_GT(copy.controlPoints.size(), 0u);
    // Six per pair in each direction of the one pair, at most.
    EXPECT_LE(copy.controlPoints.size(), 12u);
    EXPECT_EQ(m_Dialog->GetResultText()->GetValue(), wxString::Format("%d", int(copy.controlPoints.size())));
    EXPECT_EQ(ProjectText(m_Unit->GetProject()), m_ProjectText);
}

TEST_F(CPGenTestDialogTest, TextThatIsNoNumberStopsBeforeTheRun)
{
    const std::vector<std::pair<int, const char*>> cases = {{0, "abc"}, {10, "abc"}, {11, "1.5"}};
    for (const auto& [field, text] : cases)
    {
        const wxString original = m_Dialog->GetSettingText(field)->GetValue();
        m_Dialog->GetSettingText(field)->SetValue(text);
        TvkMultiLevelProgress progress;
        const wxString expected = field < 10 ? ThrownMessage([&] { StringToDouble(text); })
                                             : ThrownMessage([&] { StringToInt(text); });
        EXPECT_EQ(ThrownMessage([&] { m_Dialog->RunTest(&progress); }), expected) << field;
        EXPECT_TRUE(m_Dialog->GetTestProject()->controlPoints.empty()) << field;
        EXPECT_TRUE(m_Dialog->GetResultText()->GetValue().empty()) << field;
        m_Dialog->GetSettingText(field)->SetValue(original);
    }
    EXPECT_EQ(ProjectText(m_Unit->GetProject()), m_ProjectText);
}

// Whatever a developer types, the run ends with a message or a result: a radius that is no
// whole number of pixels an int can hold is refused, a per-pair limit below 0 keeps no point.
TEST_F(CPGenTestDialogTest, HostileNumbersEndInAMessageOrAResult)
{
    struct Case
    {
        int field;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {3, "nan", "半径应该是正数"},
        {5, "-1e12", "半径应该是正数"},
        {5, "1e12", "位图尺寸太大"},
        {10, "-1", nullptr},
    };
    for (const Case& c : cases)
    {
        const wxString original = m_Dialog->GetSettingText(c.field)->GetValue();
        m_Dialog->GetSettingText(c.field)->SetValue(c.text);
        TvkMultiLevelProgress progress;
        EXPECT_EQ(MessageOf([&] { m_Dialog->RunTest(&progress); }), c.message ? c.message : "") << c.text;
        EXPECT_TRUE(m_Dialog->GetTestProject()->controlPoints.empty()) << c.text;
        m_Dialog->GetSettingText(c.field)->SetValue(original);
    }
    EXPECT_EQ(ProjectText(m_Unit->GetProject()), m_ProjectText);
}

TEST_F(CPGenTestDialogTest, CancelledRunThrowsAbortAndChangesNothing)
{
    TvkMultiLevelProgress progress;
    progress.Abort();
    EXPECT_THROW(m_Dialog->RunTest(&progress), TvkAbort);
    EXPECT_TRUE(m_Dialog->GetTestProject()->controlPoints.empty());
    EXPECT_EQ(ProjectText(m_Unit->GetProject()), m_ProjectText);
}
}
