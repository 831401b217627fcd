// The panorama editor over rowA: it shows the fast blend of the enabled shots fitted to its
// window, where their yaws put them, and follows an edited yaw and a resize; its tools reach the
// main window's slots, the blend shows only while active, the help texts follow ToolTipMode, the
// place round-trips, the main window's shortcuts reach the main window, and the viewer tool
// writes and opens a temporary panorama, and nothing without a blend.
#include "BitmapCollectionInternals.h"
#include "EditorsTestSupport.h"
#include "FileTestSupport.h"
#include "OrvexApp.h"
#include "OutsideProgram.h"
#include "PanoramaEditorView.h"
#include "Screenshot.h"
#include "TImageParamsGridTable.h"
#include "TPanoramaEditor.h"
#include "TbqConfig.h"
#include "TbqNumberText.h"
#include "TbqViewerApps.h"
#include "TorxPanoramaInViewer.h"
#include "TvkBitmapScrollBox.h"
#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkVirtualMemoryManagerV2.h"
#include "TvkwxImprovedGrid.h"

#include <wx/toplevel.h>

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

namespace
{
class PanoramaEditorTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (IsSkipped())
            return;
        m_Unit->GetBitmaps().SetPanoCollectionCount(1);
        m_Editor = new TPanoramaEditor(m_Top->Get(), m_Unit.get(), 0);
        m_Editor->SetObserver(&m_Observer);
        m_Editor->Show(true);
        m_Editor->Raise();
        PumpPending();
    }

    void TearDown() override
    {
        if (m_Editor)
            m_Editor->Destroy();
        EditorFixture::TearDown();
    }

    // A blend of the editor's collection as the blend pool leaves it.
    void StoreBlend(int width, int height)
    {
        TvkMemBitmap blend;
        blend.CreatePlaceholder(width, height);
        TvkpbcCollectionInternals(m_Unit->GetBitmaps()).SetBlend(TPanoramaEditor::kPreviewCollection, blend);
    }

    void SendPreviewRefresh()
    {
        wxThreadEvent refresh(orxEVT_BITMAPCOLLECTION_PREVIEW_REFRESH);
        m_Unit->GetBitmaps().ProcessEvent(refresh);
    }

    TPanoramaEditor* m_Editor = nullptr;
    RecordingEditorObserver m_Observer;
    TvkMemBitmap m_Blend;
};

// The editor as the main window shows it over rowA: its preview collection keeps the whole
// panorama and blends it fast, the preview is on, and the editor is made active before it shows.
class PanoramaEditorOnRowA : public PanoramaEditorTest
{
protected:
    void SetUp() override
    {
        PanoramaEditorTest::SetUp();
        if (IsSkipped())
            return;
        TorxProjectBitmapCollection& bitmaps = m_Unit->GetBitmaps();
        bitmaps.SetPanoCollectionUncropped(TPanoramaEditor::kPreviewCollection, true);
        bitmaps.SetPanoCollectionState(TPanoramaEditor::kPreviewCollection, 1, -1);
        bitmaps.SetPreviewEnabled(true);
        // The parent frame below the editor, not over it: the pictures are read from the screen.
        m_Top->Get()->Move(0, 560);
        m_Editor->Move(0, 0);
        PumpUntil([&] { return !m_Top->Get()->GetScreenRect().Intersects(m_Editor->GetScreenRect()); },
                  "the parent frame out of the editor's way");
        m_Editor->SetActive(true);
    }

    TvkBitmapScrollBox& Canvas() { return *m_Editor->GetCanvas(); }

    // Pumps until the canvas shows a blend fitted to it whose horizon the shots of the preview
    // cover where their yaws put them: from the first one's left edge to the last one's right.
    bool WaitForTheShots(int first, int last, const char* what)
    {
        return WaitForTheHorizon(
            Canvas(),
            [&](int width) {
                return std::pair<int, int>{ExpectedHorizonSpan(Project(), first, width).first,
                                           ExpectedHorizonSpan(Project(), last, width).second};
            },
            what);
    }

    void ShowOnlyShot(int shown)
    {
        // The project before its images, as every writer takes them.
        TbqUpdateLocker lock(&Project());
        for (int i = 0; i < Project().GetImageCount(); ++i)
            Project().images[i]->SetBool(&Project().images[i]->includeInPreview, i == shown);
    }
};

TEST_F(PanoramaEditorTest, ToolsReachTheirSlotsAndStayOnTopFollowsItsTool)
{
    EXPECT_EQ(m_Editor->GetTitle().utf8_string(), "全景图编辑器");
    wxToolBar* bar = m_Editor->GetEditorToolBar();
    wxActivateEvent activate(wxEVT_ACTIVATE, true, m_Editor->GetId());
    m_Editor->GetEventHandler()->ProcessEvent(activate);
    // Showing may have activated the editor before.
    ASSERT_FALSE(m_Observer.slots.empty());
    EXPECT_EQ(m_Observer.slots.back(), 2);
    m_Observer.slots.clear();
    PressTool(bar, kPanoramaEditorTransformToolId);
    EXPECT_EQ(m_Observer.slots, (std::vector<int>{0}));
    PressTool(bar, kPanoramaEditorOnTopToolId, true);
    EXPECT_TRUE(m_Editor->HasFlag(wxSTAY_ON_TOP));
    PressTool(bar, kPanoramaEditorOnTopToolId, false);
    EXPECT_FALSE(m_Editor->HasFlag(wxSTAY_ON_TOP));
    EXPECT_EQ(m_Observer.slots, (std::vector<int>{0, 1, 1}));
}

// Without a blend there is nothing to show in the viewer: no file is written, no viewer started;
// and the editor has no help balloon to show.
TEST_F(PanoramaEditorTest, ViewerToolWithoutABlendAndTheHelpBalloonShowNothing)
{
    ASSERT_TRUE(m_Unit->GetBitmaps().GetBitmap(TorxProjectBitmapCollection::Blended, 0,
                                               TPanoramaEditor::kPreviewCollection, m_Blend));
    ASSERT_TRUE(m_Blend.IsEmpty());
    const std::string swap = m_Folder.Native("swap");
    std::filesystem::create_directory(swap);
    TvkVirtualMemoryManagerV2::Global().SetSwapFolders({m_Folder.Path("swap") + "/"}, {true});
    m_Unit->GetConfig().SetValue("RectViewerApp", wxString("/bin/true"));
    m_Unit->GetConfig().SetValue("PTViewerAppQuickTime", false);
    const std::size_t windows = wxTopLevelWindows.size();
    wxAppConsole* const testApp = wxAppConsole::GetInstance();
    {
        OrvexApp app;
        PressTool(m_Editor->GetEditorToolBar(), kPanoramaEditorViewerToolId);
        EXPECT_TRUE(std::filesystem::is_empty(swap));
    }
    wxApp::SetInstance(testApp);
    TvkVirtualMemoryManagerV2::Global().SetSwapFolders({}, {});
    for (bool show : {true, false})
    {
        m_Editor->ShowHelpBalloon(show);
        PumpPending();
        EXPECT_EQ(wxTopLevelWindows.size(), windows) << show;
    }
}

TEST_F(PanoramaEditorTest, BlendShowsOnlyWhileActive)
{
    StoreBlend(64, 32);
    SendPreviewRefresh();
    EXPECT_TRUE(m_Editor->GetCanvas()->GetBitmap().IsEmpty());
    m_Editor->SetActive(true);
    EXPECT_EQ(m_Editor->GetCanvas()->GetBitmapSize(), wxSize(64, 32));
    StoreBlend(80, 40);
    SendPreviewRefresh();
    EXPECT_EQ(m_Editor->GetCanvas()->GetBitmapSize(), wxSize(80, 40));
    m_Editor->SetActive(false);
    StoreBlend(96, 48);
    SendPreviewRefresh();
    EXPECT_EQ(m_Editor->GetCanvas()->GetBitmapSize(), wxSize(80, 40));
    TAKE_SCREENSHOT(m_Editor, "panorama_editor");
}

TEST_F(PanoramaEditorOnRowA, ShowsTheFastBlendOfTheShotsFittedToItsWindowAndFollowsAResize)
{
    ASSERT_TRUE(WaitForTheShots(0, 3, "the four shots fitted to the editor"));
    const ShownPicture opened = ReadShownPicture(Canvas(), "panorama_editor_rowA");
    // The shots cover about three fifths of the uncropped panorama's height.
    EXPECT_GT(opened.pictureShare, 0.5) << opened.path;

    const wxSize before = Canvas().GetBitmapSize();
    m_Editor->SetSize(800, 500);
    ASSERT_TRUE(PumpUntil([&] { return Canvas().GetSize().x > before.x + 100; }, "the canvas resized"));
    ASSERT_TRUE(WaitForTheShots(0, 3, "the four shots fitted to the resized editor"));
    EXPECT_GT(Canvas().GetBitmapSize().x, before.x + 100);
    const ShownPicture resized = ReadShownPicture(Canvas(), "panorama_editor_rowA_resized");
    EXPECT_GT(resized.pictureShare, 0.5) << resized.path;
}

// Each shot alone in the preview covers the horizon between its edges; a yaw typed into the
// image-parameters grid moves them.
TEST_F(PanoramaEditorOnRowA, EachShotLiesWhereItsYawPutsItAndAnEditedYawMovesIt)
{
    auto* grid = new TvkwxImprovedGrid(m_Top->Get(), wxID_ANY, wxDefaultPosition, wxSize(480, 200));
    auto* table = new TImageParamsGridTable(&Project(), &m_Unit->GetBitmaps());
    grid->SetTable(table, true);
    table->SetUndoHandler(&m_Unit->GetUndoHandler());
    constexpr int kYawColumn = 3;
    for (int shot = 0; shot < Project().GetImageCount(); ++shot)
    {
        SCOPED_TRACE(shot);
        ShowOnlyShot(shot);
        ASSERT_TRUE(WaitForTheShots(shot, shot, "the shot alone"));
        const double yaw = Project().images[shot]->yaw;
        // Towards the middle, so that both edges stay inside the panorama and move.
        const double moved = yaw > 0 ? yaw - 10 : yaw + 10;
        const std::pair<int, int> before = HorizonSpan(Canvas().GetBitmap());
        grid->SetCellValue(shot, kYawColumn, FormatGeneral(moved, 6));
        ASSERT_EQ(Project().images[shot]->yaw, moved);
        ASSERT_TRUE(WaitForTheShots(shot, shot, "the shot at its edited yaw"));
        const std::pair<int, int> after = HorizonSpan(Canvas().GetBitmap());
        const int tenDegrees = Canvas().GetBitmapSize().x / 10;
        EXPECT_NEAR(after.first - before.first, moved > yaw ? tenDegrees : -tenDegrees, 2);
    }
    ReadShownPicture(Canvas(), "panorama_editor_rowA_last_shot_moved");
}

TEST_F(PanoramaEditorTest, HelpTextsFollowToolTipMode)
{
    wxToolBar* bar = m_Editor->GetEditorToolBar();
    for (int mode : {2, 0})
    {
        m_Unit->GetConfig().SetValue("ToolTipMode", mode);
        m_Editor->ApplyDisplaySettings();
        EXPECT_EQ(bar->GetToolLongHelp(kPanoramaEditorTransformToolId).utf8_string(),
                  mode ? "通过一个给定的角度移动或旋转全景图" : "")
            << mode;
        EXPECT_EQ(bar->GetToolLongHelp(kPanoramaEditorOnTopToolId).utf8_string(),
                  mode ? "保持全景图编辑器在其它窗口之上" : "")
            << mode;
    }
}

TEST_F(PanoramaEditorTest, PlaceRoundTripsAndShortcutsReachTheMainWindow)
{
    m_Editor->SetSize(40, 50, 420, 310);
    PumpPending();
    const wxRect saved = m_Editor->GetRect();
    m_Editor->SaveSettings();
    EXPECT_EQ(m_Unit->GetConfig().GetValue("FormPos/PanoramaEditor/Width").AsInt(), saved.width);
    m_Editor->SetSize(200, 220, 300, 200);
    PumpPending();
    m_Editor->LoadSettings();
    // The window system may answer the earlier move after the restore.
    EXPECT_TRUE(PumpUntil([&] { return m_Editor->GetRect() == saved; }, "the saved place"));

    std::vector<int> reached;
    m_Top->Get()->Bind(wxEVT_MENU, [&reached](wxCommandEvent& event) { reached.push_back(event.GetId()); });
    // A main-window command that shares an id with a tool of this window stays here.
    m_Editor->SetAccelerators({wxAcceleratorEntry(wxACCEL_CTRL, 'N', 5002), wxAcceleratorEntry(wxACCEL_CTRL, 'S', 5004),
                               wxAcceleratorEntry(wxACCEL_CTRL, 'T', kPanoramaEditorOnTopToolId)});
    for (int id : {5002, 5004, static_cast<int>(kPanoramaEditorOnTopToolId)})
    {
        wxCommandEvent command(wxEVT_MENU, id);
        m_Editor->GetEventHandler()->ProcessEvent(command);
    }
    EXPECT_EQ(reached, (std::vector<int>{5002, 5004}));
}

// A program that sends its name and arguments, one a line, to the pipe ORVEX_VIEWER_RECORD.
void WriteRecordingProgram(const std::string& path, const std::string& name)
{
    WriteBytes(path, "#!/bin/sh\nprintf '%s\\n' " + name + " \"$#\" \"$@\" > \"$ORVEX_VIEWER_RECORD\"\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

struct ViewerCase
{
    const char* name;
    int projection;
    bool quickTime;
    const char* program;
    const char* extension;
};

void PrintTo(const ViewerCase& c, std::ostream* out)
{
    *out << c.name;
}

class PanoramaInViewer : public PanoramaEditorTest, public testing::WithParamInterface<ViewerCase>
{
};

TEST_P(PanoramaInViewer, WritesTheTemporaryPanoramaAndOpensItUntilTheProgramEnds)
{
    const ViewerCase& c = GetParam();
    const std::string identify = oracle::FindOnPath("identify");
    if (identify.empty())
        GTEST_SKIP() << "ImageMagick's identify is missing";
    const std::string bin = m_Folder.Native("bin");
    std::filesystem::create_directory(bin);
    WriteRecordingProgram(bin + "/xdg-open", "xdg-open");
    for (const char* name : {"rectilinear", "cylindrical", "panorama"})
        WriteRecordingProgram(m_Folder.Native(name), name);
    TbqConfig& config = m_Unit->GetConfig();
    config.SetValue("RectViewerApp", m_Folder.Path("rectilinear"));
    config.SetValue("CylViewerApp", m_Folder.Path("cylindrical"));
    config.SetValue("PTViewerApp", m_Folder.Path("panorama"));
    config.SetValue("PTViewerAppQuickTime", c.quickTime);
    m_Unit->GetProject().outputSettings.projection = c.projection;
    m_Unit->GetProject().outputSettings.hfov = 360;
    StoreBlend(256, 128);
    const std::string record = m_Folder.Native("record");
    ASSERT_EQ(mkfifo(record.c_str(), 0600), 0);
    ScopedEnvironment environment;
    environment.Set("ORVEX_VIEWER_RECORD", record.c_str());
    const char* path = std::getenv("PATH");
    environment.Set("PATH", (bin + ":" + (path ? path : "")).c_str());

    // The application object makes itself the current one; the test program's comes back.
    wxAppConsole* const testApp = wxAppConsole::GetInstance();
    std::string file;
    {
        OrvexApp app;
        PressTool(m_Editor->GetEditorToolBar(), kPanoramaEditorViewerToolId);
        // Opening the pipe waits for the started program to open its end.
        const std::string lines = ReadBytes(record);
        const std::string head = std::string(c.program) + "\n1\n";
        ASSERT_EQ(lines.substr(0, head.size()), head);
        file = lines.substr(head.size(), lines.size() - head.size() - 1);
        EXPECT_EQ(std::filesystem::path(file).extension().string(), c.extension);
        EXPECT_EQ(std::filesystem::path(file).filename().string().rfind("_orxtmp_", 0), 0u) << file;
        struct stat status{};
        ASSERT_EQ(stat(file.c_str(), &status), 0) << file;
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_GT(status.st_size, 0);
        if (std::string(c.extension) == ".jpg")
        {
            const oracle::Outcome quality = oracle::Execute({identify, "-format", "%Q", file});
            EXPECT_EQ(quality.output, "95") << quality.errorOutput;
        }
        // The viewer has returned; the file stays as long as the program runs.
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    wxApp::SetInstance(testApp);
    EXPECT_FALSE(std::filesystem::exists(file));
}

INSTANTIATE_TEST_SUITE_P(
    Tool10223, PanoramaInViewer,
    testing::Values(ViewerCase{"equirectangular_movie", 2, true, "xdg-open", ".mov"},
                    ViewerCase{"equirectangular_without_quicktime", 2, false, "panorama", ".jpg"},
                    ViewerCase{"rectilinear_with_quicktime", 0, true, "rectilinear", ".jpg"},
                    ViewerCase{"cylindrical_with_quicktime", 1, true, "cylindrical", ".jpg"}),
    [](const auto& info) { return std::string(info.param.name); });
}

namespace
{
// The writer's progress goes back to what the bitmap had, and the progress level is closed,
// whether the viewer starts or not.
TEST_F(EditorFixture, ViewerLeavesTheProgressAndTheBitmapAsTheyWere)
{
    const std::vector<std::pair<const char*, bool>> viewers = {{"/bin/true", false}, {"missing-viewer", true}};
    for (const auto& [program, fails] : viewers)
    {
        TbqViewerApps apps;
        apps.rectilinearViewer = program == std::string("/bin/true") ? wxString(program) : m_Folder.Path(program);
        TvkMemBitmap bitmap;
        bitmap.CreatePlaceholder(32, 16);
        TvkMultiLevelProgress earlier;
        bitmap.m_Progress = &earlier;
        TvkMultiLevelProgress progress;
        const std::size_t levels = progress.GetLevels().size();
        wxAppConsole* const testApp = wxAppConsole::GetInstance();
        {
            OrvexApp app;
            if (fails)
                EXPECT_THROW(ShowPanoramaInViewer(apps, bitmap, 0, 90, &progress), TvkException) << program;
            else
                EXPECT_NO_THROW(ShowPanoramaInViewer(apps, bitmap, 0, 90, &progress)) << program;
        }
        wxApp::SetInstance(testApp);
        EXPECT_EQ(bitmap.m_Progress, &earlier) << program;
        EXPECT_EQ(progress.GetLevels().size(), levels) << program;
    }
}

// The name is reserved before anything is written: a writer that fails leaves the reserved file,
// which still goes when the program ends.
TEST_F(EditorFixture, ReservedFileGoesAtTheEndAlsoWhenTheWriterFails)
{
    const std::string swap = m_Folder.Native("swap");
    std::filesystem::create_directory(swap);
    TvkVirtualMemoryManagerV2::Global().SetSwapFolders({m_Folder.Path("swap") + "/"}, {true});
    TbqViewerApps apps;
    apps.rectilinearViewer = "/bin/true";
    TvkMemBitmap bitmap;
    // Wider than a JPEG can be.
    bitmap.CreatePlaceholder(70000, 1);
    wxAppConsole* const testApp = wxAppConsole::GetInstance();
    {
        OrvexApp app;
        EXPECT_THROW(ShowPanoramaInViewer(apps, bitmap, 0, 90, nullptr), TvkException);
        EXPECT_FALSE(std::filesystem::is_empty(swap));
    }
    wxApp::SetInstance(testApp);
    TvkVirtualMemoryManagerV2::Global().SetSwapFolders({}, {});
    EXPECT_TRUE(std::filesystem::is_empty(swap));
}
}
