// The batch stitcher's help texts applied to a frame like its window: menu items, the frame's
// own tool bar with and without labels, a second tool bar and controls at each tip level,
// restored after level 0, and rows without a window of their id skipped.
#include "GuiTestMain.h"
#include "ScopedTopFrame.h"
#include "TorxHelpTexts.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
constexpr int kAdd = 10257;      // "打开批量列表"
constexpr int kStart = 10335;    // "开启批量拼接器"
constexpr int kPause = 10258;    // "暂停当前的任务，或者在暂停后恢复"
constexpr int kClearList = 10261; // "清空任务列表"
const std::string kAddText = "打开批量列表";
const std::string kStartText = "开启批量拼接器";
const std::string kPauseText = "暂停当前的任务，或者在暂停后恢复";
const std::string kClearText = "清空任务列表";

struct LevelCase
{
    int level;
    bool ownBarLabels;
};

class BatchHelpTextsTest : public testing::TestWithParam<LevelCase>
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_Top.emplace();
        wxFrame* frame = m_Top->Get();
        auto* file = new wxMenu;
        file->Append(kAdd, "add");
        file->Append(kClearList, "clear");
        auto* bar = new wxMenuBar;
        bar->Append(file, "file");
        frame->SetMenuBar(bar);
        m_Own = frame->CreateToolBar(wxTB_HORIZONTAL | (GetParam().ownBarLabels ? wxTB_TEXT : 0));
        m_Own->AddTool(kStart, "Start", wxBitmap(16, 16));
        m_Own->Realize();
        m_Other = new wxToolBar(frame, wxID_ANY);
        m_Other->AddTool(kPause, "Pause", wxBitmap(16, 16));
        m_Other->Realize();
        m_Button = new wxButton(frame, kClearList, "clear");
    }

    void Apply(int level) { ApplyHelpTexts(m_Top->Get(), {m_Own, m_Other}, GetBatchStitcherHelpTexts(), level); }

    void ExpectLevel(int level)
    {
        const bool labels = GetParam().ownBarLabels;
        wxMenuBar* bar = m_Top->Get()->GetMenuBar();
        EXPECT_EQ(bar->GetHelpString(kAdd).utf8_string(), level >= 1 ? kAddText : "");
        EXPECT_EQ(bar->GetHelpString(kClearList).utf8_string(), level >= 1 ? kClearText : "");
        EXPECT_EQ(m_Button->GetToolTipText().utf8_string(), level >= 2 ? kClearText : "");
        EXPECT_EQ(m_Own->GetToolShortHelp(kStart).utf8_string(), level >= 1 && !labels ? "Start" : "");
        EXPECT_EQ(m_Own->GetToolLongHelp(kStart).utf8_string(), level >= 1 ? kStartText : "");
        EXPECT_EQ(m_Other->GetToolShortHelp(kPause).utf8_string(), level >= 1 ? "Pause: " + kPauseText : "");
        EXPECT_EQ(m_Other->GetToolLongHelp(kPause).utf8_string(), "");
    }

    std::optional<ScopedTopFrame> m_Top;
    wxToolBar* m_Own = nullptr;
    wxToolBar* m_Other = nullptr;
    wxButton* m_Button = nullptr;
};

TEST_P(BatchHelpTextsTest, LevelDecidesWhereTheTextsGo)
{
    // Most rows of the table name windows this frame lacks; they are passed over.
    Apply(GetParam().level);
    ExpectLevel(GetParam().level);
}

TEST_P(BatchHelpTextsTest, LevelZeroThenTheLevelRestoresTheTexts)
{
    Apply(2);
    Apply(0);
    ExpectLevel(0);
    Apply(GetParam().level);
    ExpectLevel(GetParam().level);
}

INSTANTIATE_TEST_SUITE_P(Levels, BatchHelpTextsTest,
                         testing::Values(LevelCase{0, false}, LevelCase{1, false}, LevelCase{2, false},
                                         LevelCase{0, true}, LevelCase{1, true}, LevelCase{2, true}));
}
