// The tone-mapping dialog's live preview: runs restarted with the newest settings, no run while
// a job holds the tone mapper, closing during a run, and the project mode on the rowA example
// with its start-up event, OK and Cancel.
#include "RowAExampleCopy.h"
#include "Screenshot.h"
#include "ThrownMessage.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "ToneMappingTestSupport.h"

#include <wx/timer.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

namespace
{
class ToneMappingPreviewTest : public ToneMappingFixture
{
protected:
    // Not 2:1: a full panorama's filters round their widths at random, and no two runs would
    // agree to the bit.
    void LoadPanorama()
    {
        Load(MakeFloatTiff(m_Folder, "pano.tif", "400x250"));
        ASSERT_NE(m_Dialog->GetPreviewResult(), nullptr);
        ASSERT_TRUE(m_Dialog->GetWorker().HasResult());
    }

    void SetCompression(double value)
    {
        TorxToneMapWorkingSettings& settings = m_Dialog->GetSettings();
        settings.SetDouble(&settings.values.compressionStrength, value);
    }
};

TEST_F(ToneMappingPreviewTest, AChangeDuringARunRestartsItWithTheNewestSettings)
{
    ORVEX_REQUIRE_TOOLS("convert");
    LoadPanorama();
    TorxPreviewWorker& worker = m_Dialog->GetWorker();
    const int runs = worker.GetRunCount();
    SetCompression(1.0);
    ASSERT_TRUE(worker.IsRunning());
    EXPECT_TRUE(Control(kToneMapGaugeId)->IsShown());
    SetCompression(2.0);
    SetCompression(3.0);
    EXPECT_EQ(worker.GetRunCount(), runs + 1) << "changes during a run start no second one";
    SettleWorker();
    EXPECT_EQ(worker.GetRunCount(), runs + 2) << "the collecting tick started exactly one more";
    EXPECT_FALSE(Control(kToneMapGaugeId)->IsShown());
    TvkMemBitmap direct = DirectPreview(*m_Dialog);
    EXPECT_EQ(m_Dialog->GetSettings().values.compressionStrength, 3.0);
    EXPECT_TRUE(SamePixels(*m_Dialog->GetPreviewResult(), direct)) << "the preview of the newest settings";
}

TEST_F(ToneMappingPreviewTest, TicksDuringAJobStartNoRunAndTheFirstTickAfterItDoes)
{
    ORVEX_REQUIRE_TOOLS("convert");
    LoadPanorama();
    TorxPreviewWorker& worker = m_Dialog->GetWorker();
    const int runs = worker.GetRunCount();
    int runsDuringJob = -1;
    // Inside the progress window's loop, while the job holds the tone mapper.
    ModalScript script({[&](wxDialog&) {
        EXPECT_TRUE(worker.IsJobRunning());
        SetCompression(1.5);
        runsDuringJob = worker.GetRunCount();
    }});
    m_Dialog->RefreshPreview();
    EXPECT_EQ(script.Started(), 1);
    EXPECT_EQ(runsDuringJob, runs);
    EXPECT_EQ(worker.GetRunCount(), runs);
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_TRUE(PumpUntil([&] { return worker.GetRunCount() == runs + 1; }, "the deferred run"));
    SettleWorker();
    TvkMemBitmap direct = DirectPreview(*m_Dialog);
    EXPECT_TRUE(SamePixels(*m_Dialog->GetPreviewResult(), direct));
}

struct ThreadFailureCase
{
    bool create, run;
    const char* message;
};

TEST_F(ToneMappingPreviewTest, AThreadThatCannotStartFailsTheChangeAndTheNextChangeRuns)
{
    ORVEX_REQUIRE_TOOLS("convert");
    LoadPanorama();
    TorxPreviewWorker& worker = m_Dialog->GetWorker();
    const ThreadFailureCase cases[] = {{true, false, "未能创建线程"}, {false, true, "未能运行线程"}};
    double compression = 0;
    for (const ThreadFailureCase& c : cases)
    {
        SCOPED_TRACE(c.message);
        SetPreviewWorkerFailure(c.create, c.run);
        compression += 0.5;
        EXPECT_EQ(MessageOf([&] { SetCompression(compression); }), c.message);
        EXPECT_FALSE(worker.IsRunning());
        EXPECT_FALSE(Control(kToneMapGaugeId)->IsShown());
        EXPECT_EQ(m_Dialog->GetSettings().values.compressionStrength, compression) << "the value stays stored";
    }
    SetPreviewWorkerFailure(false, false);
    SetCompression(2.5);
    ASSERT_TRUE(worker.IsRunning());
    SettleWorker();
    TvkMemBitmap direct = DirectPreview(*m_Dialog);
    EXPECT_TRUE(SamePixels(*m_Dialog->GetPreviewResult(), direct));
}

// The run's thread has ended by the time the dialog is gone: nothing of it touches the dialog's
// inputs afterwards.
TEST_F(ToneMappingPreviewTest, ClosingDuringARunWaitsForTheWorker)
{
    ORVEX_REQUIRE_TOOLS("convert");
    LoadPanorama();
    ASSERT_EQ(GetLivePreviewThreadCount(), 0);
    SetCompression(1.0);
    ASSERT_TRUE(m_Dialog->GetWorker().IsRunning());
    DestroyDialog();
    EXPECT_EQ(GetLivePreviewThreadCount(), 0) << "the dialog went while its run's thread went on";
}

// Acts once ready holds, polled on the GUI thread: a modal dialog's own loop must be up and its
// jobs over before the test ends it.
class WhenReady : public wxTimer
{
public:
    WhenReady(std::function<bool()> ready, std::function<void()> act) : m_Ready(std::move(ready)), m_Act(std::move(act))
    {
    }

    void Notify() override
    {
        if (!m_Ready())
            return;
        Stop();
        m_Act();
    }

private:
    std::function<bool()> m_Ready;
    std::function<void()> m_Act;
};

class ToneMappingProjectTest : public ToneMappingFixture
{
protected:
    TorxProject* ProjectForDialog() override
    {
        OpenRowA();
        // As the main window sets it before it opens the dialog: a cylindrical panorama.
        m_Unit->GetProject().hdrSettings.toneMapSettings.projection = 1;
        return &m_Unit->GetProject();
    }

    void OpenRowA()
    {
        const std::string folder = m_Folder.Native("rowA");
        std::filesystem::create_directories(folder);
        oracle::CopyRowAExample(folder);
        const std::string project = folder + "/rowA.orp";
        WriteBytes(project, Replaced(ReadBytes(project), "#-hdrmethod fuse", "#-hdrmethod truehdr"));
        m_Unit->OpenProject(wxString::FromUTF8(project), false);
    }

    std::string ProjectText() { return Utf8(WriteProjectFile(m_Unit->GetProject(), kProjectFile, "")); }

    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::string Replaced(std::string text, const std::string& from, const std::string& to)
    {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    }

    void StartUp()
    {
        wxCommandEvent startup(orxEVT_TONEMAPDIALOG_STARTUP, 0);
        m_Dialog->GetEventHandler()->AddPendingEvent(startup);
        ASSERT_TRUE(PumpUntil([this] { return m_Dialog->GetPreviewResult() != nullptr; }, "the first preview"));
    }
};

TEST_F(ToneMappingProjectTest, TheStartupEventStitchesTheFirstPreview)
{
    EXPECT_EQ(m_Dialog->GetPreviewResult(), nullptr);
    for (int hidden : {kToneMapLoadSourceId, kToneMapFitId, kToneMapFullCircleId, kToneMapOutputLabelId, kToneMap8BitsId,
                       kToneMap16BitsId, kToneMapProjectionId})
        EXPECT_FALSE(Control(hidden)->IsShown()) << hidden;
    EXPECT_TRUE(Control(kToneMapGenerateId)->IsShown());
    EXPECT_EQ(Utf8(Control(wxID_OK)->GetLabel()), "确定");
    EXPECT_EQ(Utf8(Control(wxID_CANCEL)->GetLabel()), "取消(&C)");
    EXPECT_TRUE(Control(wxID_OK)->IsEnabled());
    EXPECT_EQ(m_Dialog->GetSettings().values.projection, 1) << "the project's projection drives the preview";
    StartUp();
    TvkMemBitmap& source = m_Dialog->GetPreviewSource();
    EXPECT_EQ(source.GetPixelFormat().DataType(), vkpf32BitFloat) << "the merged HDR panorama";
    const wxSize view = Control(kToneMapViewId)->GetClientSize();
    EXPECT_TRUE(source.GetWidth() == view.x || source.GetHeight() == view.y) << "fitted to the view";
    EXPECT_NEAR(static_cast<double>(source.GetWidth()) / source.GetHeight(), 2.0, 0.05) << "rowA's 2:1 panorama";
    TvkMemBitmap direct = DirectPreview(*m_Dialog);
    EXPECT_TRUE(SamePixels(*m_Dialog->GetPreviewResult(), direct));
    EXPECT_FALSE(Control(kToneMapGenerateId)->IsEnabled()) << "the preview fits the window";
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    const wxImage shot = LoadScreenshot(Screenshot(m_Dialog, "tonemapping_dialog_project"));
    const wxRect area = Control(kToneMapViewId)->GetScreenRect();
    const wxPoint origin = m_Dialog->GetScreenPosition();
    std::set<unsigned long> colours;
    for (int y = area.y; y < area.GetBottom(); y += 3)
        for (int x = area.x; x < area.GetRight(); x += 3)
            colours.insert(PixelAt(shot, x - origin.x, y - origin.y).GetRGB());
    EXPECT_GT(colours.size(), 20u) << "the preview area shows the panorama, not one colour";
}

struct EndingCase
{
    const char* name;
    int button;
    bool stored;
};

TEST_F(ToneMappingProjectTest, OkStoresTheSettingsAndCancelLeavesTheProjectAsItWas)
{
    DestroyDialog();
    const std::string before = ProjectText();
    const EndingCase cases[] = {{"Cancel", wxID_CANCEL, false}, {"OK", wxID_OK, true}};
    for (const EndingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ToneMappingDialog* shown = nullptr;
        WhenReady ready([&shown] { return shown && shown->GetPreviewResult() && !shown->GetWorker().IsJobRunning(); },
                        [&shown, &c] {
                            TorxToneMapWorkingSettings& settings = shown->GetSettings();
                            settings.SetDouble(&settings.values.compressionStrength, 1.5);
                            settings.SetDouble(&settings.values.redWeight, 0.5);
                            ClickButton(*shown, c.button);
                        });
        ModalScript script({[&shown, &ready](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetId(), kToneMappingDialogId);
            EXPECT_EQ(Utf8(dialog.GetTitle()), "色调映射");
            shown = static_cast<ToneMappingDialog*>(&dialog);
            ready.Start(5);
        }},
                           60000);
        ShowToneMappingDialog(m_Top->Get(), m_Unit.get(), &m_Unit->GetProject());
        const TorxToneMapSettings& stored = m_Unit->GetProject().hdrSettings.toneMapSettings;
        if (c.stored)
        {
            EXPECT_EQ(stored.compressionStrength, 1.5);
            EXPECT_EQ(stored.redWeight, 0.5);
            EXPECT_NEAR(stored.greenWeight, 0.4589, 1e-12);
            EXPECT_NE(ProjectText(), before);
        }
        else
            EXPECT_EQ(ProjectText(), before);
        EXPECT_TRUE(m_Unit->GetConfig().HasValue("FormPos/ToneMapper/Width"));
    }
}
}
