// The control-point generator test dialog made by its class name over rowA: its controls, a run
// on its own copy of two images that leaves the data unit's project alone, a text that is no
// number refused before the generator runs, and a cancelled run; its button runs the test in
// the progress window.
#include "AnsweringPresenter.h"
#include "CPGenTestDialog.h"
#include "EditorsTestSupport.h"
#include "ModalDialogs.h"
#include "Screenshot.h"
#include "TbqNumberText.h"
#include "TbqProgressWindow.h"
#include "ThrownMessage.h"
#include "TorxEventSafetyNet.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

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
        // clang 14 cannot capture a structured binding by name: text is captured by a copy.
        const wxString expected = field < 10 ? ThrownMessage([text = text] { StringToDouble(text); })
                                             : ThrownMessage([text = text] { StringToInt(text); });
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
        // "nan" is no number: the reader refuses it before the generator sees it.
        {3, "nan", "nan 是不正确的浮点值"},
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

// The button as the program's windows press it: through the safety net, with the presenter's
// message boxes recorded and the progress window real.
class CPGenTestButtonTest : public CPGenTestDialogTest
{
protected:
    // Presses the button; returns how many progress windows ran.
    int Press()
    {
        ModalScript windows;
        RunInEventSafetyNet(m_Dialog, [this] { ClickButton(*m_Dialog, kCPGenTestButtonId); });
        PumpPending();
        return windows.Started();
    }

    // The messages shown, and the dialog still open and usable.
    void ExpectQuietAndOpen()
    {
        EXPECT_TRUE(m_Presenter.messages.empty());
        EXPECT_TRUE(m_Dialog->IsShown());
        EXPECT_TRUE(m_Dialog->IsEnabled());
        EXPECT_EQ(TbqProgressWindow::GetRunning(), nullptr);
        EXPECT_EQ(ProjectText(m_Unit->GetProject()), m_ProjectText);
    }

    // Cancel clicked by the window's own first progress report: the run has begun by then and
    // cannot have ended, however fast it is.
    static void CancelFromTheProgressPump()
    {
        if (!wxThread::IsMain())
            return;
        if (TbqProgressWindow* window = TbqProgressWindow::GetRunning(); window && !s_Cancelled)
        {
            s_Cancelled = true;
            ClickButton(*window, kProgressCancelId);
        }
        // What the window's own pump does: the run's posted results still arrive.
        wxTheApp->Yield(true);
    }

    // Whether the pump has clicked Cancel; set again for each run it is to cancel.
    static inline bool s_Cancelled = false;

    AnsweringPresenter m_Presenter;
};

TEST_F(CPGenTestButtonTest, ACompleteRunShowsNoMessageAndLeavesTheDialogOpen)
{
    m_Dialog->GetSettingText(10)->SetValue("6");
    EXPECT_EQ(Press(), 1);
    ExpectQuietAndOpen();
    const std::size_t points = m_Dialog->GetTestProject()->controlPoints.size();
    EXPECT_GT(points, 0u);
    EXPECT_EQ(m_Dialog->GetResultText()->GetValue(), wxString::Format("%d", int(points)));
    TAKE_SCREENSHOT(m_Dialog, "cpgen_test_dialog_after_run");
}

TEST_F(CPGenTestButtonTest, TextThatIsNoNumberIsToldOnceAndNothingRuns)
{
    m_Dialog->GetSettingText(2)->SetValue("abc");
    EXPECT_EQ(Press(), 1);
    ASSERT_EQ(m_Presenter.messages.size(), 1u);
    EXPECT_EQ(m_Presenter.messages[0].text, ThrownMessage([] { StringToDouble("abc"); }));
    EXPECT_TRUE(m_Dialog->GetTestProject()->controlPoints.empty());
    EXPECT_TRUE(m_Dialog->GetResultText()->GetValue().empty());
    m_Presenter.messages.clear();
    ExpectQuietAndOpen();
}

TEST_F(CPGenTestButtonTest, CancelMidRunIsSilentAndTheNextRunSucceeds)
{
    m_Dialog->GetSettingText(10)->SetValue("6");
    s_Cancelled = false;
    SetProgressMessagePump(&CancelFromTheProgressPump);
    EXPECT_EQ(Press(), 1);
    SetProgressMessagePump(nullptr);
    EXPECT_TRUE(s_Cancelled) << "the run made no progress report to cancel from";
    ExpectQuietAndOpen();
    EXPECT_TRUE(m_Dialog->GetResultText()->GetValue().empty());
    EXPECT_EQ(Press(), 1);
    ExpectQuietAndOpen();
    EXPECT_GT(m_Dialog->GetTestProject()->controlPoints.size(), 0u);
}
}
