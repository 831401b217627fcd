// The main window's life over rowA: its place, the close with the save question, iconising by
// posted events, the title, the assistant balloon, the template submenu's spacing, the
// collection's errors, dropped files, and silence once the frame is gone.
#include "MainFrameTestSupport.h"
#include "Screenshot.h"
#include "TbqBalloon.h"
#include "TbqConfig.h"
#include "TbqFileDropTarget.h"
#include "TbqLockableObservable.h"
#include "TorxImage.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxProjectStats.h"
#include "TvkBitmapScrollBox.h"

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/statusbr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
const char* const kPlaceKeys[] = {"FormPos/MainWindow/Left", "FormPos/MainWindow/Top", "FormPos/MainWindow/Width",
                                  "FormPos/MainWindow/Height"};

std::string FileBytes(const wxString& path)
{
    std::ifstream file(path.utf8_string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class MainFrameLifecycleTest : public MainFrameFixture
{
protected:
    // The four tool windows' shown and enabled states, in a fixed order.
    std::vector<std::pair<bool, bool>> ToolWindowStates() const
    {
        std::vector<std::pair<bool, bool>> states;
        for (wxWindow* window : std::initializer_list<wxWindow*>{
                 m_Frame->GetPanoramaEditor(), m_Frame->GetControlPointsFrame(),
                 m_Frame->GetNumericalTransformFrame(), m_Frame->GetMemoryStatsFrame()})
            states.emplace_back(window->IsShown(), window->IsEnabled());
        return states;
    }

    void PostIconize(bool iconized)
    {
        wxIconizeEvent event(m_Frame->GetId(), iconized);
        event.SetEventObject(m_Frame.get());
        m_Frame->GetEventHandler()->AddPendingEvent(event);
        PumpPending();
    }

    // Two pages standing for the assistant and the source images, the assistant selected.
    wxNotebook* AddTwoPages()
    {
        auto* notebook = static_cast<wxNotebook*>(m_Frame->FindWindow(kMainNotebookId));
        notebook->AddPage(new wxPanel(notebook, 10005), "assistant", true);
        notebook->AddPage(new wxPanel(notebook, 10006), "images", false);
        PumpPending();
        return notebook;
    }
};

TEST_F(MainFrameLifecycleTest, CancellingTheSaveQuestionKeepsFrameToolWindowsAndOptions)
{
    OpenFrame();
    m_Frame->GetPanoramaEditor()->Show();
    m_Unit->SetModified(true);
    PumpPending();
    TbqConfig& config = m_Unit->GetConfig();
    config.Flush();
    const std::string optionsBefore = FileBytes(config.GetFilePath());
    const auto statesBefore = ToolWindowStates();
    m_Presenter.answers = {wxID_CANCEL};

    EXPECT_FALSE(m_Frame->Close(false));
    PumpPending();

    ASSERT_TRUE(m_Frame);
    ASSERT_EQ(m_Presenter.messages.size(), 1u);
    EXPECT_EQ(m_Presenter.messages[0].text.utf8_string(), "当前方案已被改变。保存改变到 rowA.orp 吗?");
    EXPECT_EQ(ToolWindowStates(), statesBefore);
    EXPECT_TRUE(m_Frame->IsShown());
    config.Flush();
    EXPECT_EQ(FileBytes(config.GetFilePath()), optionsBefore);
    for (const char* key : kPlaceKeys)
        EXPECT_FALSE(config.HasValue(key)) << key;
}

TEST_F(MainFrameLifecycleTest, NotSavingStoresThePlaceAndDestroysTheFrame)
{
    OpenFrame();
    m_Unit->SetModified(true);
    m_Presenter.answers = {wxID_NO};

    EXPECT_TRUE(m_Frame->Close(false));
    PumpPending();

    EXPECT_FALSE(m_Frame);
    EXPECT_EQ(m_Presenter.messages.size(), 1u);
    for (const char* key : kPlaceKeys)
        EXPECT_TRUE(m_Unit->GetConfig().HasValue(key)) << key;
}

// A stored place wins over the centring; without one the frame is centred at its own size,
// which is at least the size it is made with and holds its pages (MainFrameFirstSizeTest).
TEST_F(MainFrameLifecycleTest, AStoredPlaceWinsOverTheCentring)
{
    const wxRect area = wxDisplay(0u).GetClientArea();
    TbqConfig& config = m_Unit->GetConfig();
    for (const char* key : kPlaceKeys)
        config.RemoveValue(key);
    OpenFrame();
    const wxSize own = m_Frame->GetSize();
    EXPECT_GE(own.x, 666);
    EXPECT_GE(own.y, 488);
    EXPECT_EQ(m_Frame->GetRect(),
              wxRect(area.x + (area.width - own.x) / 2, area.y + (area.height - own.y) / 2, own.x, own.y));
    m_Frame->Destroy();
    PumpPending();

    const wxRect stored(40, 50, own.x + 34, own.y + 12);
    config.SetValue(kPlaceKeys[0], TbqVariant(stored.x));
    config.SetValue(kPlaceKeys[1], TbqVariant(stored.y));
    config.SetValue(kPlaceKeys[2], TbqVariant(stored.width));
    config.SetValue(kPlaceKeys[3], TbqVariant(stored.height));
    OpenFrame();
    EXPECT_EQ(m_Frame->GetRect(), stored);
}

// Without a window manager the iconise events are posted as the toolkit would send them.
TEST_F(MainFrameLifecycleTest, IconisingDisablesTheOpenToolWindowsAndRestoringEnablesThem)
{
    OpenFrame();
    m_Frame->GetPanoramaEditor()->Show();
    m_Frame->GetControlPointsFrame()->Show();
    PumpPending();

    PostIconize(true);
    EXPECT_FALSE(m_Frame->GetPanoramaEditor()->IsEnabled());
    EXPECT_FALSE(m_Frame->GetControlPointsFrame()->IsEnabled());

    // A second iconise event changes nothing; the restore gives back exactly what was taken.
    PostIconize(true);
    PostIconize(false);
    EXPECT_TRUE(m_Frame->GetPanoramaEditor()->IsEnabled());
    EXPECT_TRUE(m_Frame->GetControlPointsFrame()->IsEnabled());
    EXPECT_TRUE(m_Frame->GetNumericalTransformFrame()->IsEnabled());

    // Activation is passed on and changes nothing here.
    wxActivateEvent activate(wxEVT_ACTIVATE, true, m_Frame->GetId());
    m_Frame->GetEventHandler()->AddPendingEvent(activate);
    PumpPending();
    EXPECT_TRUE(m_Frame->IsShown());
}

TEST_F(MainFrameLifecycleTest, TheTitleMarksAModifiedProject)
{
    OpenFrame();
    EXPECT_EQ(m_Frame->GetTitle().utf8_string(), "rowA.orp - Orvex Pro");
    m_Unit->SetModified(true);
    PumpPending();
    EXPECT_EQ(m_Frame->GetTitle().utf8_string(), "rowA.orp * - Orvex Pro");
    m_Unit->SetModified(false);
    PumpPending();
    EXPECT_EQ(m_Frame->GetTitle().utf8_string(), "rowA.orp - Orvex Pro");
}

// Leaving the assistant in simple mode shows the balloon once per run; with "ShowBalloons" off
// it never shows.
TEST_F(MainFrameLifecycleTest, TheBalloonShowsOnceWhenLeavingTheAssistant)
{
    for (const bool balloons : {true, false})
    {
        m_Unit->GetConfig().SetValue("ShowBalloons", TbqVariant(balloons));
        m_Unit->GetProject().simpleProject = true;
        OpenFrame();
        wxNotebook* notebook = AddTwoPages();
        ASSERT_FALSE(m_Frame->GetBalloon()->IsShown());
        notebook->SetSelection(1);
        PumpPending();
        EXPECT_EQ(m_Frame->GetBalloon()->IsShown(), balloons) << balloons;
        m_Frame->GetBalloon()->Hide();
        notebook->SetSelection(0);
        PumpPending();
        notebook->SetSelection(1);
        PumpPending();
        EXPECT_FALSE(m_Frame->GetBalloon()->IsShown()) << balloons;
        m_Frame->Destroy();
        PumpPending();
    }
}

// Highlighting menus rebuilds the template submenu at most once in 10001 ms of the clock.
TEST_F(MainFrameLifecycleTest, TheTemplateSubmenuIsRebuiltAtMostOncePerTenSeconds)
{
    const std::filesystem::path templates(m_Unit->GetTemplateFolder().utf8_string());
    std::filesystem::create_directories(templates);
    OpenFrame();
    std::uint64_t now = 1000000;
    m_Frame->SetTemplateMenuClock([&now] { return now; });
    wxMenu* submenu = m_Frame->GetMenuBar()->FindItem(10314)->GetSubMenu();
    struct Step
    {
        std::uint64_t time;
        const char* added;
        bool rebuilt;
    };
    const Step steps[] = {{1000000, "a", true}, {1005000, "b", false}, {1010000, "c", false}, {1010001, "d", true}};
    for (const Step& step : steps)
    {
        std::ofstream(templates / (std::string(step.added) + ".orp")) << "\n";
        now = step.time;
        wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, wxID_EXIT);
        m_Frame->GetEventHandler()->ProcessEvent(highlight);
        EXPECT_EQ(submenu->FindItem(step.added) != wxNOT_FOUND, step.rebuilt) << step.time;
    }
}

TEST_F(MainFrameLifecycleTest, CollectionErrorsQueuedTogetherShareOneBox)
{
    OpenFrame();
    m_Presenter.messages.clear();
    for (const char* text : {"第一个", "第二个"})
    {
        wxThreadEvent error(orxEVT_BITMAPCOLLECTION_ERROR);
        error.SetString(wxString::FromUTF8(text));
        m_Unit->GetBitmaps().QueueEvent(error.Clone());
    }
    PumpPending();
    ASSERT_EQ(m_Presenter.messages.size(), 1u);
    EXPECT_EQ(m_Presenter.messages[0].text.utf8_string(), "第一个\n\n第二个");
    EXPECT_EQ(m_Presenter.messages[0].iconStyle, wxICON_ERROR);
}

// An error that comes while the box of earlier ones is up waits for that box to close and then
// gets a box of its own: never two boxes at once, none lost.
TEST_F(MainFrameLifecycleTest, AnErrorArrivingWhileTheBoxIsUpGetsTheNextBox)
{
    OpenFrame();
    class LoopingPresenter : public AnsweringPresenter
    {
    public:
        explicit LoopingPresenter(TorxProjectBitmapCollection& bitmaps) : m_Bitmaps(bitmaps) {}
        int Present(const wxString& message, int iconStyle, bool modal,
                    const std::vector<TbqMessageButton>& buttons) override
        {
            ++m_Depth;
            maxDepth = std::max(maxDepth, m_Depth);
            const int answer = AnsweringPresenter::Present(message, iconStyle, modal, buttons);
            // The box's own loop runs the events that come while it is up.
            if (messages.size() == 1)
            {
                wxThreadEvent late(orxEVT_BITMAPCOLLECTION_ERROR);
                late.SetString(wxString::FromUTF8("第三个"));
                m_Bitmaps.QueueEvent(late.Clone());
                PumpPending();
            }
            --m_Depth;
            return answer;
        }
        int maxDepth = 0;

    private:
        TorxProjectBitmapCollection& m_Bitmaps;
        int m_Depth = 0;
    };
    LoopingPresenter presenter(m_Unit->GetBitmaps());
    for (const char* text : {"第一个", "第二个"})
    {
        wxThreadEvent error(orxEVT_BITMAPCOLLECTION_ERROR);
        error.SetString(wxString::FromUTF8(text));
        m_Unit->GetBitmaps().QueueEvent(error.Clone());
    }
    PumpPending();
    ASSERT_EQ(presenter.messages.size(), 2u);
    EXPECT_EQ(presenter.messages[0].text.utf8_string(), "第一个\n\n第二个");
    EXPECT_EQ(presenter.messages[1].text.utf8_string(), "第三个");
    EXPECT_EQ(presenter.maxDepth, 1);
}

// Two images dropped together are added by one call: the project gains both.
TEST_F(MainFrameLifecycleTest, DroppedImagesAreOpenedTogether)
{
    OpenFrame();
    InstallTheProgramsImageProbe();
    const std::size_t before = m_Unit->GetProject().images.size();
    const std::filesystem::path folder = m_Folder.Native("dropped");
    std::filesystem::create_directories(folder);
    wxArrayString files;
    for (const char* name : {"x1.jpg", "x2.jpg"})
    {
        std::filesystem::copy_file(RowAFolder() + "/IMG_100.jpg", folder / name);
        files.Add(wxString::FromUTF8((folder / name).string()));
    }
    auto* target = static_cast<TbqFileDropTarget*>(m_Frame->GetDropTarget());
    ASSERT_NE(target, nullptr);
    target->OnDropFiles(10, 10, files);
    PumpPending();
    EXPECT_EQ(m_Unit->GetProject().images.size(), before + 2);
}

// A project file dropped alone opens after the save question of the modified project.
TEST_F(MainFrameLifecycleTest, ADroppedProjectOpensAfterTheSaveQuestion)
{
    OpenFrame();
    const std::string other = RowAFolder() + "/other.orp";
    std::filesystem::copy_file(RowAFolder() + "/rowA.orp", other);
    m_Unit->SetModified(true);
    m_Presenter.answers = {wxID_NO};
    wxArrayString files;
    files.Add(wxString::FromUTF8(other));
    static_cast<TbqFileDropTarget*>(m_Frame->GetDropTarget())->OnDropFiles(10, 10, files);
    PumpPending();
    ASSERT_EQ(m_Presenter.messages.size(), 1u);
    EXPECT_EQ(m_Presenter.messages[0].iconStyle, wxICON_QUESTION);
    EXPECT_EQ(m_Unit->GetProjectFileName().utf8_string(), other);
    EXPECT_EQ(m_Frame->GetTitle().utf8_string(), "other.orp - Orvex Pro");
}

// After the frame is gone the project, the collection, the statistics and the data unit go on
// telling; nothing reaches the frame (the sanitizer build sees any touch of its memory).
TEST_F(MainFrameLifecycleTest, NothingReachesADestroyedFrame)
{
    OpenFrame();
    m_Frame->Destroy();
    PumpPending();
    ASSERT_FALSE(m_Frame);
    m_Presenter.messages.clear();

    m_Unit->SetModified(true);
    m_Unit->SetModified(false);
    m_Unit->GetStats().countsCallbacks.Notify(0);
    m_Unit->GetStats().typesCallbacks.Notify(0);
    m_Unit->GetRecentFilesCallbacks().Notify(0);
    m_Unit->GetUndoStateCallbacks().Notify(0);
    {
        TbqUpdateLocker change(&m_Unit->GetProject());
        m_Unit->GetProject().images.front()->yaw += 1;
    }
    wxThreadEvent error(orxEVT_BITMAPCOLLECTION_ERROR);
    error.SetString("late");
    m_Unit->GetBitmaps().QueueEvent(error.Clone());
    m_Unit->GetBitmaps().QueueEvent(new wxThreadEvent(orxEVT_BITMAPCOLLECTION_PREVIEW_REFRESH));
    PumpPending();
    EXPECT_TRUE(m_Presenter.messages.empty());
}

// A viewer's read-out goes to the status bar only with "CPScrollBoxShowStatus" on once the
// options are applied, never from the crop viewer.
TEST_F(MainFrameLifecycleTest, PixelReadOutsReachTheStatusBarFromTheControlPointViewers)
{
    struct Case
    {
        int viewer;
        bool option;
        const char* shown;
    };
    const Case cases[] = {{10113, true, "x 5"}, {10117, true, "x 5"}, {10113, false, ""}, {10101, true, ""}};
    OpenFrame();
    for (const Case& read : cases)
    {
        m_Unit->GetConfig().SetValue("CPScrollBoxShowStatus", TbqVariant(read.option));
        m_Frame->LoadSaveSettings();
        m_Frame->SetStatusText("");
        auto* viewer = new TvkBitmapScrollBox(m_Frame.get(), read.viewer);
        m_Frame->OnPixelInfo(viewer, 0, "x 5");
        EXPECT_EQ(m_Frame->GetStatusBar()->GetStatusText(0).utf8_string(), read.shown) << read.viewer;
        viewer->Destroy();
    }
}

TEST_F(MainFrameLifecycleTest, TheEditorsNumericalTransformToolShowsItsWindow)
{
    OpenFrame();
    ASSERT_FALSE(m_Frame->GetNumericalTransformFrame()->IsShown());
    m_Frame->OnNumericalTransformRequested(m_Frame->GetPanoramaEditor());
    EXPECT_TRUE(m_Frame->GetNumericalTransformFrame()->IsShown());
}

// Every window the frame makes once and shows again survives the close its title bar asks
// for (the toolkit's close request, as the window manager's close box and Alt+F4 send it): it
// hides, the frame's pointer to it stays good, its command shows the same window again, and the
// frame's later uses of it (the options, the close) find it.
TEST_F(MainFrameLifecycleTest, KeptWindowsHideOnTheWindowManagersCloseAndComeBackOnTheirCommands)
{
    OpenFrame();
    struct Case
    {
        const char* name;
        std::function<wxTopLevelWindow*(MainFrame&)> window;
        std::function<void()> open;
    };
    const auto command = [this](int id) { return [this, id] { SendCommand(wxEVT_MENU, id); }; };
    const Case cases[] = {
        {"panorama editor", [](MainFrame& f) -> wxTopLevelWindow* { return f.GetPanoramaEditor(); }, command(10042)},
        {"control points", [](MainFrame& f) -> wxTopLevelWindow* { return f.GetControlPointsFrame(); }, command(10043)},
        {"numerical transform", [](MainFrame& f) -> wxTopLevelWindow* { return f.GetNumericalTransformFrame(); },
         command(10361)},
        {"memory statistics", [](MainFrame& f) -> wxTopLevelWindow* { return f.GetMemoryStatsFrame(); },
         command(9854)},
        {"balloon", [](MainFrame& f) -> wxTopLevelWindow* { return f.GetBalloon(); },
         [this] { m_Frame->GetBalloon()->ShowFor(60000); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxWeakRef<wxTopLevelWindow> window(c.window(*m_Frame));
        for (int round = 0; round < 2; ++round)
        {
            c.open();
            ASSERT_TRUE(PumpUntil([&] { return window && window->IsShown(); }, "the window shown by its command"));
            window->Close();
            PumpPending();
            ASSERT_TRUE(window) << "the close destroyed the window the frame holds";
            EXPECT_FALSE(window->IsShown()) << round;
            EXPECT_FALSE(wxPendingDelete.Member(window.get())) << round;
            EXPECT_EQ(c.window(*m_Frame), window.get()) << round;
        }
    }
    m_Frame->LoadSaveSettings();
    m_Unit->SetModified(false);
    EXPECT_TRUE(m_Frame->Close(false));
    PumpPending();
    EXPECT_FALSE(m_Frame);
}

TEST_F(MainFrameLifecycleTest, FrameWithRowAIsCapturedForReview)
{
    OpenFrame();
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "no screenshot tools";
    const std::string path = Screenshot(m_Frame.get(), "mainframe_rowA");
    const wxImage image = LoadScreenshot(path);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetWidth(), m_Frame->GetSize().GetWidth());
}
} // namespace
