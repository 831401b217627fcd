// The data unit's long commands run in the progress window: cancelled there, the optimiser
// leaves the project and its history as they were and the stitch leaves no output behind.
#include "AnsweringPresenter.h"
#include "DataUnitCommandSupport.h"
#include "GuiTestMain.h"
#include "ModalDialogs.h"
#include "RowATestSupport.h"
#include "TbqProgressWindow.h"
#include "TorxProject.h"
#include "TvkException.h"

#include <filesystem>
#include <functional>
#include <string>

namespace
{
// "cancelled", "returned" or the failure's message.
std::string Outcome(const std::function<void()>& command)
{
    // Turning each ending into text lets a test compare it in one expectation, and an unexpected
    // failure shows its message there.
    try
    {
        command();
        return "returned";
    }
    catch (const TvkAbort&)
    {
        return "cancelled";
    }
    catch (const TvkException& failure)
    {
        return failure.GetMessage().utf8_string();
    }
}

// Each test notes or prepares a state, runs one long command while a script presses Cancel, and
// then checks that nothing of the command remains.
class DataUnitInWindowTest : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_Unit = MakeDataUnit();
        m_Unit->GetConfig().SetValue("NumThreads", 1);
    }

    // Cancel is pressed in the progress window as soon as its job runs.
    static ModalScript CancelInTheWindow()
    {
        // Returned as a temporary, the script is built directly in the caller's variable, so it
        // lasts as long as the caller's block.
        return ModalScript({[](wxDialog& shown) {
            EXPECT_EQ(shown.GetId(), kProgressWindowId);
            ClickButton(shown, kProgressCancelId);
        }});
    }

    std::unique_ptr<TorxDataUnit> m_Unit;
    AnsweringPresenter m_Presenter;
};

TEST_F(DataUnitInWindowTest, OptimiserCancelledInTheWindowChangesNothing)
{
    const std::vector<rowa::Shot> shots = rowa::ReadTruth();
    TorxProject& project = m_Unit->GetProject();
    rowa::AddShots(project, shots, rowa::kRowA);
    rowa::AddTruePoints(project, shots);
    // Loading the shots and points is preparation; the history is cleared before the text and
    // entry count are taken for comparison.
    m_Unit->GetUndoHandler().Clear(true);
    const std::string before = ProjectText(project);
    const int entries = m_Unit->GetUndoHandler().GetEntryCount();
    {
        ModalScript cancel = CancelInTheWindow();
        EXPECT_EQ(Outcome([this] { m_Unit->RunOptimizer(nullptr, false); }), "cancelled");
        // Shows that the cancel came through the window, which opened once.
        EXPECT_EQ(cancel.Started(), 1);
    }
    // A cancel is the user's own choice and must not be reported as a failure.
    EXPECT_TRUE(m_Presenter.messages.empty());
    EXPECT_EQ(ProjectText(project), before);
    EXPECT_EQ(m_Unit->GetUndoHandler().GetEntryCount(), entries);
}

TEST_F(DataUnitInWindowTest, StitchCancelledInTheWindowLeavesNoOutput)
{
    LoadRowA(*m_Unit);
    const std::string folder = m_Folder.Native("output");
    std::filesystem::create_directory(folder);
    m_Unit->GetProject().outputSettings.outputFile = wxString::FromUTF8(folder + "/pano.tif");
    {
        ModalScript cancel = CancelInTheWindow();
        EXPECT_EQ(Outcome([this] { m_Unit->CreatePanorama(nullptr, false, false); }), "cancelled");
        EXPECT_EQ(cancel.Started(), 1);
    }
    // The folder was created empty for this test, so a partial or temporary file of any name is
    // noticed too.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}
}
