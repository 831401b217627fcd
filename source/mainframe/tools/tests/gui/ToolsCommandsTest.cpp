// The Tools and Help menus over a copy of rowA: the help pages by command and by notebook page,
// the web site, the batch stitcher running or not, the tool windows on their tabs, the modal
// tools giving the tool windows back, the options and about boxes applying the options again,
// the system information box and the developer items.
#include "ChooserPresenter.h"
#include "MainFrameTestSupport.h"
#include "ModalDialogs.h"
#include "TbqBatchStitcherLink.h"
#include "TbqConfig.h"
#include "TbqProgramInfo.h"
#include "TorxDataUnit.h"
#include "TorxHelpPageRequest.h"
#include "TorxSystemInformation.h"
#include "TvkException.h"
#include "TvkExtNotebook.h"
#include "TvkVirtualMemoryManagerV2.h"
#include "WebPageRecorder.h"

#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_HelpPages;

void RecordHelpPage(const wxString& page)
{
    g_HelpPages.push_back(page.utf8_string());
}

template <class Control>
Control* FindChild(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* found = dynamic_cast<Control*>(child))
            return found;
        if (auto* found = FindChild<Control>(child))
            return found;
    }
    return nullptr;
}

class ToolsCommandsTest : public MainFrameFixture
{
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        m_PreviousHelp = SetHelpPageFunction(&RecordHelpPage);
        g_HelpPages.clear();
    }
    void TearDown() override
    {
        SetHelpPageFunction(m_PreviousHelp);
        SetBatchStitcherSender({});
        MainFrameFixture::TearDown();
    }

    // The handler's TvkException message, empty when it returned.
    std::string Choose(int id) { return SendCommand(wxEVT_MENU, id); }

    TvkExtNotebook* Notebook() { return static_cast<TvkExtNotebook*>(m_Frame->FindWindow(kMainNotebookId)); }

    TorxHelpPageFunction m_PreviousHelp = nullptr;
};

TEST_F(ToolsCommandsTest, HelpCommandsAndF1ShowTheirPages)
{
    OpenFrame();
    const WebPageRecorder pages;
    // The project settings page shows only in the advanced mode.
    Notebook()->ShowPage(10637, true);
    struct Case
    {
        int selectedPage; // 0: leave the selection
        int command;
        const char* page;
    };
    const Case cases[] = {
        {10412, wxID_HELP_CONTEXT, "main_hdr.htm"},
        {10637, wxID_HELP_CONTEXT, "main_projectsettings.htm"},
        {10006, wxID_HELP_CONTEXT, "main_images.htm"},
        {10005, wxID_HELP_CONTEXT, "main_projectassistant.htm"},
        {0, wxID_HELP_CONTENTS, "introduction.htm"},
        {0, 10737, "quickstart.htm"},
        {0, 10046, "troubleshooting.htm"},
    };
    for (const Case& c : cases)
    {
        g_HelpPages.clear();
        if (c.selectedPage != 0)
        {
            ASSERT_TRUE(Notebook()->SelectPage(c.selectedPage)) << c.selectedPage;
        }
        EXPECT_EQ(Choose(c.command), "") << c.command;
        EXPECT_EQ(g_HelpPages, std::vector<std::string>{c.page}) << c.command << " on " << c.selectedPage;
    }
    EXPECT_TRUE(pages.Opened().empty());
    EXPECT_EQ(Choose(10047), "");
    EXPECT_EQ(pages.Opened(), std::vector<wxString>{"https://orvex.example/"});
}

// A running batch stitcher is brought forward with no job; without one a new one starts, also
// with no project.
TEST_F(ToolsCommandsTest, BatchStitcherGetsNoProject)
{
    OpenFrame();
    std::vector<std::string> sent;
    bool running = true;
    SetBatchStitcherSender([&](const wxString& commandLine, TvkMultiLevelProgress*) {
        sent.push_back(commandLine.utf8_string());
        if (!running)
            throw TvkException("none runs");
        return 0;
    });
    EXPECT_EQ(Choose(10396), "");
    EXPECT_EQ(sent, std::vector<std::string>{"-batch"});

    // The new batch stitcher is this program started again; a stand-in writes its arguments.
    running = false;
    sent.clear();
    const std::string program = m_Folder.Native("program.sh");
    const std::string arguments = m_Folder.Native("arguments.txt");
    std::ofstream(program) << "#!/bin/sh\necho \"$@\" > " << arguments << ".partial && mv " << arguments
                           << ".partial " << arguments << "\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const wxString previousProgram = GetProgramPath();
    SetProgramPath(wxString::FromUTF8(program));
    EXPECT_EQ(Choose(10396), "");
    SetProgramPath(previousProgram);
    EXPECT_EQ(sent, std::vector<std::string>{"-batch"});
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(arguments); }, "the started batch stitcher"));
    std::ifstream written(arguments);
    std::string line;
    std::getline(written, line);
    EXPECT_EQ(line, "-batch");
}

TEST_F(ToolsCommandsTest, ToolWindowsShowOnTheirTabsAndModalToolsGiveThemBack)
{
    OpenFrame();
    ControlPointsFrame* points = m_Frame->GetControlPointsFrame();
    struct Case
    {
        int command;
        wxWindow* window;
        int tab; // -1: no tabs
    };
    const Case cases[] = {
        {10042, m_Frame->GetPanoramaEditor(), -1},
        {10044, points, 1},
        {10043, points, 0},
        {10361, m_Frame->GetNumericalTransformFrame(), -1},
    };
    for (const Case& c : cases)
    {
        c.window->Hide();
        EXPECT_EQ(Choose(c.command), "") << c.command;
        EXPECT_TRUE(c.window->IsShown()) << c.command;
        if (c.tab >= 0)
        {
            EXPECT_EQ(points->GetNotebook()->GetSelection(), c.tab) << c.command;
        }
    }
    // Whatever the dialog did to the tool windows, they are enabled when it has closed. The
    // tone-mapping tool started without a project asks for a picture first; cancelling that
    // question ends the tool.
    for (int command : {10041, 10473, 10502})
    {
        for (wxWindow* window : std::initializer_list<wxWindow*>{m_Frame->GetPanoramaEditor(), points,
                                                                 m_Frame->GetNumericalTransformFrame()})
            window->Disable();
        const ChooserPresenter chooser;
        ModalScript script;
        if (command != 10502)
            script.Add([](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
        Choose(command);
        EXPECT_EQ(script.Started(), 1) << command;
        EXPECT_EQ(chooser.requests.size(), command == 10502 ? 1u : 0u) << command;
        EXPECT_TRUE(m_Frame->GetPanoramaEditor()->IsEnabled()) << command;
        EXPECT_TRUE(points->IsEnabled()) << command;
        EXPECT_TRUE(m_Frame->GetNumericalTransformFrame()->IsEnabled()) << command;
    }
}

// The options and the about box both end by applying the stored options to the window.
TEST_F(ToolsCommandsTest, OptionsAndAboutApplyTheOptionsAgain)
{
    OpenFrame();
    for (int command : {wxID_PREFERENCES, wxID_ABOUT})
    {
        for (bool shown : {false, true})
        {
            m_Unit->GetConfig().SetValue("ShowToolBar", shown);
            ModalScript script;
            script.Add([](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
            EXPECT_EQ(Choose(command), "") << command;
            EXPECT_EQ(script.Started(), 1) << command;
            EXPECT_EQ(m_Frame->GetToolBar()->IsShown(), shown) << command;
        }
    }
}

TEST_F(ToolsCommandsTest, SystemInformationShowsTheDiagnosticText)
{
    OpenFrame();
    wxString title, label, text, expected;
    ModalScript script;
    script.Add([&](wxDialog& dialog) {
        title = dialog.GetTitle();
        label = FindChild<wxStaticText>(&dialog)->GetLabel();
        text = FindChild<wxTextCtrl>(&dialog)->GetValue();
        expected = GetSystemInfoText(*m_Unit);
        ClickButton(dialog, wxID_OK);
    });
    EXPECT_EQ(Choose(10263), "");
    EXPECT_EQ(title.utf8_string(), "系统信息");
    EXPECT_EQ(label.utf8_string(), "计算机信息:");
    // The memory figures move between two readings, and the processor's identification names
    // the core the reading ran on; the rest is the same text.
    const auto withoutMovingBlocks = [](wxString info) {
        for (const auto& [start, end] : {std::pair{"CPUInfo:", "\nSSE2:"}, {"MemoryStatus:", "Has default project:"}})
        {
            const size_t from = info.find(start);
            const size_t to = info.find(end);
            if (from == wxString::npos || to == wxString::npos || to < from)
                return wxString("(no ") + start + " block)";
            info = info.substr(0, from) + info.substr(to);
        }
        return info;
    };
    EXPECT_EQ(withoutMovingBlocks(text), withoutMovingBlocks(expected));
    EXPECT_TRUE(text.StartsWith("CPU: ")) << text;
}

// The developer items: the memory test asks its size, writes and says so; the streamer test
// leaves nothing in the swap folder; the memory and profiler windows show.
TEST_F(ToolsCommandsTest, DeveloperItemsRunTheirChecks)
{
    OpenFrame();
    wxString asked;
    {
        ModalScript script;
        script.Add([&](wxDialog& dialog) {
            auto& entry = dynamic_cast<wxTextEntryDialog&>(dialog);
            asked = entry.GetValue();
            entry.SetValue("8");
            ClickButton(entry, wxID_OK);
        });
        EXPECT_EQ(Choose(9856), "");
    }
    EXPECT_EQ(asked, "1000");
    ASSERT_EQ(m_Presenter.messages.size(), 1u);
    EXPECT_EQ(m_Presenter.messages[0].text.utf8_string(), "完成!");

    const std::filesystem::path swap =
        TvkVirtualMemoryManagerV2::Global().GetBestSwapFolder(10000000).utf8_string();
    // The swap folder is shared with every other program, tests running beside this one
    // included: only the check's own pictures count.
    const auto count = [&] {
        return std::count_if(std::filesystem::directory_iterator(swap), std::filesystem::directory_iterator(),
                             [](const std::filesystem::directory_entry& entry) {
                                 return entry.path().filename().string().starts_with("orxstream");
                             });
    };
    const auto before = count();
    EXPECT_EQ(Choose(9853), "");
    EXPECT_EQ(count(), before);

    auto* memory = m_Frame->GetMemoryStatsFrame();
    memory->Hide();
    EXPECT_EQ(Choose(9854), "");
    EXPECT_TRUE(memory->IsShown());
    // The window the main window made: its id, title, owner and frame.
    EXPECT_EQ(memory->GetId(), 10625);
    EXPECT_EQ(memory->GetTitle().utf8_string(), "内存状态");
    EXPECT_EQ(memory->GetParent(), m_Frame.get());
    const long style = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER;
    EXPECT_EQ(memory->GetWindowStyle() & (style | wxFRAME_NO_TASKBAR), style);
}
} // namespace
