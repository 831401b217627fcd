// The assistant page's commands in the main window: the question after an alignment that left
// images unconnected, the question before the simple mode, and the optimise command refused
// while a cell of the image parameters is being edited.
#include "AssistantWindowSupport.h"
#include "ChooserPresenter.h"
#include "DataUnitCommandSupport.h"
#include "TbqConfig.h"
#include "TorxProject.h"

#include <wx/grid.h>
#include <wx/notebook.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kAlignButtonId = 10061;
constexpr int kSimpleModeId = 10048;
constexpr char kWarnKey[] = "WarnAlignImagesMissingCPS";

const std::string kAlignQuestion = "Orvex Pro 已分析图像，但无法匹配它们。\n在拼接全景图之前，你需要添加一些控制点。\n这些控制点告诉 "
                                   "Orvex Pro，这部分图像应该重叠。\n\n控制点助手提供了需要附加图像控制点的详细信息。\n\n"
                                   "要立即去添加控制点吗?";

class AssistantCommandsWindowTest : public AssistantWindowFixture
{
};

// IMG_100 and IMG_103 do not overlap: the real alignment, generating but not optimising, ends
// normally with nothing connected.
TEST_F(AssistantCommandsWindowTest, AlignmentLeavingImagesUnconnectedAsksUntilToldNotTo)
{
    m_Unit->RemoveImages({1, 2});
    TorxProject& project = Project();
    project.defaults.generateControlPoints = true;
    project.defaults.optimize = false;
    OpenFrame();
    TbqConfig& config = m_Unit->GetConfig();
    ASSERT_TRUE(config.GetValue(kWarnKey).AsBool());
    {
        CommandPresenter presenter({{wxID_CANCEL, true}});
        EXPECT_EQ(PressButton(kAlignButtonId), "");
        ASSERT_EQ(presenter.asked.size(), 1u);
        EXPECT_EQ(presenter.asked[0], kAlignQuestion);
        EXPECT_EQ(presenter.shownButtons[0], (std::vector<TbqMessageButton>{{wxID_OK, wxString::FromUTF8("是(&Y)")},
                                                                             {wxID_CANCEL, wxString::FromUTF8("否(&N)")}}));
        EXPECT_EQ(presenter.labels[0], "不再询问");
        EXPECT_TRUE(project.controlPoints.empty());
        EXPECT_TRUE(project.autoControlPointsDone);
        EXPECT_FALSE(config.GetValue(kWarnKey).AsBool());
        EXPECT_FALSE(m_Frame->GetControlPointsFrame()->IsShown());
        EXPECT_TRUE(m_Frame->GetPanoramaEditor()->IsShown());

        EXPECT_EQ(PressButton(kAlignButtonId), "");
        EXPECT_EQ(presenter.asked.size(), 1u) << "the question is off";
    }
    config.SetValue(kWarnKey, true);
    {
        CommandPresenter presenter({{wxID_OK, true}});
        EXPECT_EQ(PressButton(kAlignButtonId), "");
        PumpPending();
        EXPECT_EQ(presenter.asked.size(), 1u);
        EXPECT_TRUE(config.GetValue(kWarnKey).AsBool()) << "yes stores nothing";
        EXPECT_EQ(CurrentPage(), 10011);
        EXPECT_TRUE(m_Frame->GetControlPointsFrame()->IsShown());
        EXPECT_EQ(m_Frame->GetControlPointsFrame()->GetNotebook()->GetSelection(), 1);
    }
}

TEST_F(AssistantCommandsWindowTest, SimpleModeAsksOnlyWhenAdvancedSettingsWouldBeReset)
{
    struct Row
    {
        const char* name;
        bool advancedSettings;
        int answer;
        bool asked;
        std::string outcome;
        bool simple;
    };
    const Row rows[] = {
        {"advanced settings, Cancel", true, wxID_CANCEL, true, "abort", false},
        {"advanced settings, OK", true, wxID_OK, true, "", true},
        {"no advanced settings", false, wxID_CANCEL, false, "", true},
    };
    OpenFrame();
    TorxProject& project = Project();
    for (const Row& row : rows)
    {
        {
            TbqUpdateLocker lock(&project);
            project.images[0]->SetBool(&project.images[0]->includeInPreview, !row.advancedSettings);
        }
        m_Unit->SetAdvancedMode(true);
        ASSERT_EQ(project.UsesAdvancedSettings(), row.advancedSettings) << row.name;
        CommandPresenter presenter(std::deque<CommandPresenter::Answer>{{row.answer}});
        EXPECT_EQ(PressButton(kSimpleModeId), row.outcome) << row.name;
        EXPECT_EQ(project.simpleProject, row.simple) << row.name;
        ASSERT_EQ(presenter.asked.size(), row.asked ? 1u : 0u) << row.name;
        if (row.asked)
        {
            EXPECT_EQ(presenter.asked[0], "该方案的一些高级设置已经被更改。切换到简单模式将重置所有高级设置到它们的默认值。"
                                          "是否要继续?")
                << row.name;
        }
    }
}

TEST_F(AssistantCommandsWindowTest, StepAndModeButtonsRunTheirCommands)
{
    OpenFrame();
    m_Unit->SetAdvancedMode(false);
    m_Unit->GetUndoHandler().Clear(true);
    TorxProject& project = Project();
    EXPECT_EQ(PressButton(10050), "");
    EXPECT_FALSE(project.simpleProject);
    EXPECT_EQ(LastUndoLabel(m_Unit->GetUndoHandler()), "高级");
    PumpPending();

    EXPECT_EQ(PressButton(10053), "");
    EXPECT_EQ(CurrentPage(), 10014);

    InstallTheProgramsImageProbe();
    const std::string extra = RowAFolder() + "/extra.jpg";
    std::filesystem::copy_file(RowAFolder() + "/IMG_101.jpg", extra);
    ChooserPresenter chooser;
    chooser.Choose({wxString::FromUTF8(extra)}, wxString::FromUTF8(RowAFolder()));
    EXPECT_EQ(PressButton(10324), "");
    ASSERT_EQ(project.GetImageCount(), 5);
    EXPECT_EQ(project.images[4]->fileName.Get().AfterLast('/').utf8_string(), "extra.jpg");
    EXPECT_EQ(chooser.requests.size(), 1u);
}

// The optimise link while a cell is edited ends at once, before the project is looked at.
TEST_F(AssistantCommandsWindowTest, OptimiseIsRefusedSilentlyWhileACellIsEdited)
{
    OpenFrame();
    m_Unit->SetAdvancedMode(true);
    PumpPending();
    auto* notebook = dynamic_cast<TvkExtNotebook*>(m_Frame->FindWindow(kMainNotebookId));
    ASSERT_TRUE(notebook->SelectPage(10010));
    auto* grid = dynamic_cast<wxGrid*>(m_Frame->FindWindow(10119));
    ASSERT_TRUE(grid);
    PumpUntil([grid] { return grid->IsShownOnScreen(); }, "the image parameters on screen");
    for (int column = 0; column < grid->GetNumberCols() && !grid->CanEnableCellControl(); ++column)
        grid->SetGridCursor(0, column);
    grid->EnableCellEditControl();
    ASSERT_TRUE(grid->IsCellEditControlEnabled());
    EXPECT_EQ(ClickLink(10001, "optimize"), "abort");
    grid->DisableCellEditControl();
    EXPECT_EQ(ClickLink(10001, "optimize"), "方案没有任何(激活的)控制点，所以没有任何东西被优化。");
}
} // namespace
