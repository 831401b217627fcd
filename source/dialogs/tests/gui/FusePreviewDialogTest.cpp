// The exposure-fusion preview dialog: its controls and limits, the exposure factors and the
// wrap its engine gets, the dialog without planes, and a bracket project of three exposures
// whose previews, from the start-up event and from the worker, equal the engine's own fusion.
#include "ConverterInputs.h"
#include "DialogTestSupport.h"
#include "FusePreviewDialog.h"
#include "Screenshot.h"
#include "TorxFusionProjection.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TvkBitmapScrollBox.h"

#include <wx/app.h>
#include <wx/gauge.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
// rowA's settings up to its first image, then three copies of IMG_100 at one orientation: the
// light times 1, 4 and 0.25 at 1/100, 1/25 and 1/400 s.
std::string MakeBracketProject(const TemporaryFolder& folder)
{
    const std::string rowA = std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/";
    // The light factor and the exposure time agree in each row: four times the light goes with
    // 1/25 s, which is four times 1/100 s. The time is given twice, as a fraction for the metadata
    // and in decimal seconds for the project text.
    const struct
    {
        const char* name;
        const char* factor;
        const char* time;
        const char* seconds;
    } shots[] = {{"b1.jpg", "1", "1/100", "0.01"}, {"b4.jpg", "4", "1/25", "0.04"}, {"b025.jpg", "0.25", "1/400", "0.0025"}};
    std::ifstream in(rowA + "rowA.orp", std::ios::binary);
    std::ostringstream text;
    for (std::string line; std::getline(in, line);)
    {
        // Written before the test for the end, so the line of the first image is still included.
        // The file is read as binary, so a carriage return stays part of the line.
        text << line << "\n";
        if (line.rfind("o w1 h1", 0) == 0)
            break;
    }
    for (const auto& shot : shots)
    {
        // Has to run before exiftool, which changes the file made here.
        EXPECT_EQ(RunTool({oracle::FindOnPath("convert"), rowA + "IMG_100.jpg", "-evaluate", "multiply", shot.factor,
                           "-quality", "95", folder.Native(shot.name)}),
                  0);
        // Without -overwrite_original exiftool would leave a backup beside each image.
        EXPECT_EQ(RunTool({oracle::FindOnPath("exiftool"), "-q", "-overwrite_original",
                           std::string("-ExposureTime=") + shot.time, folder.Native(shot.name)}),
                  0);
        // The same orientation and lens values for all three images, so their planes cover each
        // other and differ in brightness only.
        text << "#-imgfile 1200 900 \"" << shot.name << "\"\n"
             << "#-metadata -1 " << shot.seconds << " -1 0000-00-00T00:00:00 3*8 0 -1 -1 -1 * * * curve -1\n"
             << "#-viewpoint 0 0 0 0 0\n#-exposureparams 0 0 0 0\n"
             << "o f0 y0 r0 p0 v50 a=0 b=0 c=0 d=0 e=0 g=0 t=0\n";
    }
    text << "\n# 控制点:\n\n# 优化器:\n";
    const std::string path = folder.Native("brackets.orp");
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // path is returned.
    std::ofstream(path, std::ios::binary) << text.str();
    return path;
}

// The whole project as text, which lets a test compare two states with one string comparison.
std::string ProjectText(TorxProject& project)
{
    return WriteProjectFile(project, kProjectFile, "").utf8_string();
}

std::string FuseLine(TorxProject& project)
{
    std::istringstream text(ProjectText(project));
    // getline splits at the line feed only, so a carriage return before it is cut off here. A
    // project without the settings line gives an empty string.
    for (std::string line; std::getline(text, line);)
        if (line.rfind("#-fusesettings", 0) == 0)
            return line.substr(0, line.find_last_not_of('\r') + 1);
    return {};
}

// Compared through handles of their own: the view's handle is the view's.
bool SamePixels(const TvkMemBitmap& first, const TvkMemBitmap& second)
{
    TvkMemBitmap a = first;
    TvkMemBitmap b = second;
    // Equal size and format are what make the row length below valid for both bitmaps.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetPixelFormat() != b.GetPixelFormat())
        return false;
    const std::size_t bytes = static_cast<std::size_t>(a.GetWidth()) * a.GetPixelFormat().BytesPerPixel();
    a.BeginRead();
    b.BeginRead();
    bool same = true;
    // Stops at the first differing row but still passes through both EndRead calls, so the bitmaps
    // are not left open for reading.
    for (int y = 0; y < a.GetHeight() && same; ++y)
        same = std::memcmp(a.GetLine(y), b.GetLine(y), bytes) == 0;
    b.EndRead();
    a.EndRead();
    return same;
}

// The engine's own fusion of the dialog's planes with the dialog's settings.
TvkMemBitmap DirectFusion(fusepreviewdialog& dialog, TorxProject& project)
{
    TvkExposureFuser fuser;
    // By reference, because the fuser is given the address of each plane, and that must be the
    // dialog's bitmap and not a loop copy.
    for (TvkMemBitmap& plane : dialog.GetPlanes())
        fuser.AddImage(&plane);
    BuildFusionParams(dialog.GetSettings().values, fuser);
    // Takes the width from the first plane, so the dialog must have at least one; the calling test
    // asserts three before it comes here.
    fuser.SetProjectionParams(FusionProjectionParams(project.outputSettings, dialog.GetPlanes().front().GetWidth()));
    TvkMemBitmap result;
    // Four channels of 8 bits are asked for before the run. SamePixels compares formats too, so
    // this has to match what the dialog shows.
    result.SetPixelFormat(4, vkpf8BitInt);
    fuser.Run(nullptr, result);
    return result;
}

// Runs body in the dialog's own modal loop once the start-up generation is over: the script's
// action may come while the progress window of that generation is still up, whose job pumps
// events, so the check waits on a timer rather than on posted events.
class WhenGenerated : public wxTimer
{
public:
    using Body = std::function<void(fusepreviewdialog&)>;
    explicit WhenGenerated(Body body) : m_Body(std::move(body)) {}

    // The returned action holds a pointer to this object, which must therefore outlive the script;
    // the tests declare it before the ModalScript.
    ModalScript::Action Action()
    {
        return [this](wxDialog& d) {
            m_Dialog = static_cast<fusepreviewdialog*>(&d);
            // Fires every 5 ms until stopped, since the first tick may well come too early.
            Start(5);
        };
    }

    void Notify() override
    {
        // Both conditions are needed: before the start-up job begins nothing is running either,
        // but there is no result yet.
        if (m_Dialog->GetWorker().IsJobRunning() || !m_Dialog->GetWorker().HasResult())
            return;
        // Must come before the body, which pumps events itself: a timer still running could fire
        // in there and start the body a second time.
        Stop();
        m_Body(*m_Dialog);
    }

private:
    Body m_Body;
    fusepreviewdialog* m_Dialog = nullptr;
};

class FusePreviewDialogTest : public ShownDialogFixture<fusepreviewdialog>
{
protected:
    // The dialog gets the fixture's data unit without any images, so the tests on this fixture see
    // controls and settings but no planes.
    fusepreviewdialog* Make(wxWindow* parent) override
    {
        auto* dialog = new fusepreviewdialog;
        dialog->Create(parent, m_Unit.get(), kFusePreviewId, "", wxDefaultPosition, wxSize(400, 300),
                       wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        return dialog;
    }

    // The cast is unchecked, so the id must belong to a text box.
    std::string Text(int id) const { return Utf8(static_cast<wxTextCtrl*>(Control(id))->GetValue()); }
    wxSlider* Slider(int id) const { return static_cast<wxSlider*>(Control(id)); }
};
}

TEST_F(FusePreviewDialogTest, ControlsShowTheProjectSettings)
{
    std::vector<std::string> labels;
    // Labels sit three levels down. They are collected in child order, so the comparison also pins
    // the order of the rows.
    for (wxWindow* page : m_Dialog->GetChildren())
        for (wxWindow* child : page->GetChildren())
            for (wxWindow* inner : child->GetChildren())
                if (inner->GetId() == wxID_STATIC)
                    labels.push_back(Utf8(inner->GetLabel()));
    EXPECT_EQ(labels, (std::vector<std::string>{"目标亮度:", "提升阴影:", "减少高光:", "∑:"}));
    const struct
    {
        int slider;
        int max;
        int position;
        int text;
        const char* shown;
    } rows[] = {{kFuseBrightnessSliderId, 100, 50, kFuseBrightnessTextId, "0.5"},
                {kFuseLiftSliderId, 40, 0, kFuseLiftTextId, "0"},
                {kFuseReduceSliderId, 40, 0, kFuseReduceTextId, "0"},
                {kFuseWidthSliderId, 100, 20, kFuseWidthTextId, "0.2"}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(Slider(row.slider)->GetMin(), 0) << row.slider;
        EXPECT_EQ(Slider(row.slider)->GetMax(), row.max) << row.slider;
        EXPECT_EQ(Slider(row.slider)->GetValue(), row.position) << row.slider;
        EXPECT_EQ(Text(row.text), row.shown) << row.text;
    }
    const std::vector<std::pair<int, const char*>> buttons = {{kFuseGenerateId, "生成新的预览"}, {kFuseDefaultsId, "默认(&D)"},
                                                              {wxID_CANCEL, "取消(&C)"}, {wxID_OK, "确定"}, {wxID_HELP, "帮助"}};
    for (const auto& [id, label] : buttons)
        EXPECT_EQ(Utf8(Control(id)->GetLabel()), label) << id;
    // View, gauge and status bar share one id, so a search by id couldn't tell them apart; they
    // are reached through the dialog's own getters.
    EXPECT_EQ(m_Dialog->GetView()->GetId(), kFuseViewId);
    EXPECT_EQ(m_Dialog->GetGauge()->GetId(), kFuseViewId);
    EXPECT_EQ(m_Dialog->GetStatusBar()->GetId(), kFuseViewId);
    EXPECT_EQ(m_Dialog->GetGauge()->GetRange(), 100);
    // The fixture has replaced the help function, so the click only records the page name.
    ClickButton(*m_Dialog, wxID_HELP);
    EXPECT_EQ(s_HelpPages, std::vector<std::string>{"fusedialog.htm"});
}

TEST_F(FusePreviewDialogTest, WithoutPlanesAChangeOnlyMarksThePreviewOutOfDate)
{
    EXPECT_TRUE(m_Dialog->GetView()->GetBitmap().IsEmpty());
    EXPECT_TRUE(Control(kFuseGenerateId)->IsEnabled());
    EXPECT_FALSE(m_Dialog->GetGauge()->IsShown());
    EnterText(Control(kFuseLiftTextId), "2");
    // Gives events posted by the change a chance to run; a worker started by one of them would
    // show up in the checks below.
    PumpPending();
    EXPECT_EQ(m_Dialog->GetSettings().values.brighterRange, 2);
    EXPECT_FALSE(m_Dialog->GetWorker().IsRunning());
    EXPECT_EQ(m_Dialog->GetWorker().GetRunCount(), 0);
    // The change is stored and remembered as not yet shown, and the button stays usable, so a
    // preview can still be asked for.
    EXPECT_TRUE(m_Dialog->GetWorker().IsDirty());
    EXPECT_TRUE(Control(kFuseGenerateId)->IsEnabled());
    EXPECT_TRUE(m_Dialog->GetView()->GetBitmap().IsEmpty());
}

struct TypedCase
{
    int text;
    const char* typed;
    const char* message; // empty: accepted
    // The setting after the entry. For a refused text this is the value from before it.
    double stored;
};

TEST_F(FusePreviewDialogTest, LiftAndReduceTextsAcceptZeroToFour)
{
    // The cases build on each other: the accepted 4 comes first for each box, and the two refusals
    // after it must leave that 4 in place.
    const std::vector<TypedCase> cases = {
        {kFuseLiftTextId, "4", "", 4},        {kFuseLiftTextId, "4.01", "值应该不大于 4", 4},
        {kFuseLiftTextId, "-0.1", "值应该不少于 0", 4}, {kFuseReduceTextId, "4", "", 4},
        {kFuseReduceTextId, "4.01", "值应该不大于 4", 4}, {kFuseReduceTextId, "-0.1", "值应该不少于 0", 4},
    };
    for (const TypedCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.text) + " " + c.typed);
        const std::vector<RecordedMessage> shown = EnterText(Control(c.text), c.typed);
        const TorxFuseSettings& v = m_Dialog->GetSettings().values;
        EXPECT_EQ(c.text == kFuseLiftTextId ? v.brighterRange : v.darkerRange, c.stored);
        if (*c.message)
        {
            // An assertion, since the next line reads the first element.
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(Utf8(shown[0].message), c.message);
        }
        else
            EXPECT_TRUE(shown.empty());
        // 40 is 4 divided by the step of 0.1; a refused text must not move the slider either.
        EXPECT_EQ(Slider(c.text == kFuseLiftTextId ? kFuseLiftSliderId : kFuseReduceSliderId)->GetValue(), 40);
    }
}

TEST_F(FusePreviewDialogTest, SliderPositionTimesItsStep)
{
    const struct
    {
        int slider;
        int position;
        double TorxFuseSettings::*field;
        double value;
    } cases[] = {{kFuseLiftSliderId, 40, &TorxFuseSettings::brighterRange, 4},
                 {kFuseReduceSliderId, 15, &TorxFuseSettings::darkerRange, 1.5},
                 {kFuseBrightnessSliderId, 73, &TorxFuseSettings::wellExposedMean, 0.73},
                 {kFuseWidthSliderId, 5, &TorxFuseSettings::wellExposedWidth, 0.05}};
    for (const auto& c : cases)
    {
        wxSlider* slider = Slider(c.slider);
        slider->SetValue(c.position);
        // SetValue moves the slider without sending an event, so the one a user's move would cause
        // is made and sent by hand.
        wxScrollEvent event(wxEVT_SCROLL_CHANGED, c.slider, c.position);
        event.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(event);
        EXPECT_NEAR(m_Dialog->GetSettings().values.*c.field, c.value, 1e-12) << c.slider;
    }
}

struct FactorCase
{
    double lift;
    double reduce;
    std::vector<double> factors;
};

TEST_F(FusePreviewDialogTest, LiftAndReduceBecomeExposureFactors)
{
    // The factors are powers of two. A lift of 3 gives two steps, 2^1.5 = 2.83 and 2^3 = 8; a
    // reduction of 1 gives 2^-1 = 0.5 and comes after the lift. Zero for both adds no exposure at
    // all.
    const std::vector<FactorCase> cases = {
        {3, 0, {std::pow(2.0, 1.5), 8}}, {0, 1, {0.5}}, {0, 0, {}}, {3, 1, {std::pow(2.0, 1.5), 8, 0.5}}};
    for (const FactorCase& c : cases)
    {
        TorxFuseWorkingSettings& settings = m_Dialog->GetSettings();
        settings.SetDouble(&settings.values.brighterRange, c.lift);
        settings.SetDouble(&settings.values.darkerRange, c.reduce);
        // Applied again for each case to the same fuser, so the counts also show that the old
        // factors are replaced and not added to.
        m_Dialog->ApplyFusionParams(100, 50);
        const std::vector<float>& factors = m_Dialog->GetFuser().GetExtraExposures();
        // Guards the loop, which indexes both lists.
        ASSERT_EQ(factors.size(), c.factors.size()) << c.lift << " " << c.reduce;
        for (std::size_t i = 0; i < factors.size(); ++i)
            EXPECT_FLOAT_EQ(factors[i], static_cast<float>(c.factors[i])) << c.lift << " " << c.reduce << " " << i;
    }
}

struct WrapCase
{
    int projection;
    double hfov;
    double vfov;
    int mode;
    int full360width;
    bool poles;
};

TEST_F(FusePreviewDialogTest, FullPanoramasWrapTheEnginesPyramids)
{
    // Only an exact 360 degrees wraps: 359.9 leaves the mode at 0. Projection 2 wraps in mode 1,
    // and its poles too once the height is 180. Projection 1 has a mode of its own and no poles,
    // and projection 0 doesn't wrap even at 360.
    const std::vector<WrapCase> cases = {
        {2, 360, 100, 1, 1200, false}, {2, 360, 180, 1, 1200, true}, {2, 359.9, 180, 0, 0, false},
        {1, 360, 180, 2, 1200, false}, {0, 360, 180, 0, 0, false},
    };
    TorxProject& project = m_Unit->GetProject();
    for (const WrapCase& c : cases)
    {
        project.outputSettings.projection = c.projection;
        project.outputSettings.hfov = c.hfov;
        project.outputSettings.vfov = c.vfov;
        // The first argument returns as full360width wherever the image wraps; without a wrap that
        // field must be 0.
        m_Dialog->ApplyFusionParams(1200, 600);
        const TvkPyramidProjectionParams& p = m_Dialog->GetFuser().GetProjectionParams();
        SCOPED_TRACE(std::to_string(c.projection) + " " + std::to_string(c.hfov) + " " + std::to_string(c.vfov));
        EXPECT_EQ(p.horzstretchmode, c.mode);
        EXPECT_EQ(p.full360width, c.full360width);
        EXPECT_EQ(p.northpolewrap, c.poles);
        EXPECT_EQ(p.southpolewrap, c.poles);
        EXPECT_EQ(p.rowoffset, 0);
    }
}

// Doesn't use the fixture with a shown dialog, because ShowFusePreviewDialog makes and runs the
// dialog itself and needs only a project and a parent.
class FuseBracketTest : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // A skip in the base class ends just that function, so it has to be asked for here before
        // the project is used.
        if (IsSkipped())
            return;
        ORVEX_REQUIRE_TOOLS("convert", "exiftool");
        const std::string path = MakeBracketProject(m_Files);
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ReadProjectFile(wxString::FromUTF8(text.str()), kProjectFile, m_Unit->GetProject(), true, false,
                        wxString::FromUTF8(path));
        m_Top.emplace();
    }

    void TearDown() override
    {
        // The frame goes before the base class puts the help and warning functions back. After a
        // skip it was never made, and the reset does nothing.
        m_Top.reset();
        DialogFixture::TearDown();
    }

    TemporaryFolder m_Files;
    std::optional<ScopedTopFrame> m_Top;
};

TEST_F(FuseBracketTest, PreviewsEqualTheEnginesFusionAndOKStoresTheSettings)
{
    TorxProject& project = m_Unit->GetProject();
    ASSERT_EQ(project.GetImageCount(), 3);
    // A value no run count can have, so the test fails if the script body never got this far.
    int runsBeforeOK = -1;
    WhenGenerated generated([&](fusepreviewdialog& dialog) {
        EXPECT_EQ(dialog.GetId(), kFusePreviewId);
        EXPECT_EQ(Utf8(dialog.GetTitle()), "曝光融合");
        ASSERT_EQ(dialog.GetPlanes().size(), 3u);
        // Kept for the later comparison with the preview after the change.
        TvkMemBitmap first = DirectFusion(dialog, project);
        EXPECT_TRUE(SamePixels(first, dialog.GetView()->GetBitmap()));
        TAKE_SCREENSHOT(&dialog, "fusion_brackets");

        // A change fused in the background shows what the engine makes of the new settings.
        EnterText(dialog.FindWindow(kFuseLiftTextId), "2");
        // Already running when EnterText returns: Enter starts the fusion directly, without the
        // Generate button.
        EXPECT_TRUE(dialog.GetWorker().IsRunning());
        EXPECT_TRUE(dialog.GetGauge()->IsShown());
        ASSERT_TRUE(PumpUntil([&] { return !dialog.GetWorker().IsRunning(); }, "the fusion of lift 2"));
        EXPECT_FALSE(dialog.GetGauge()->IsShown());
        TvkMemBitmap second = DirectFusion(dialog, project);
        EXPECT_TRUE(SamePixels(second, dialog.GetView()->GetBitmap()));
        // Shows that the change mattered. If both settings gave the same image, the comparison
        // before this would prove nothing about the new ones.
        EXPECT_FALSE(SamePixels(first, second));

        dialog.SetSize(dialog.GetSize() + wxSize(40, 20));
        EXPECT_TRUE(PumpUntil([&] { return dialog.FindWindow(kFuseGenerateId)->IsEnabled(); }, "the resized dialog"));

        // OK while a fusion runs: the dialog closes once the worker stopped.
        EnterText(dialog.FindWindow(kFuseReduceTextId), "1");
        EXPECT_TRUE(dialog.GetWorker().IsRunning());
        // Two, one for each of the changed texts: the start-up generation and the resizing don't
        // count as worker runs.
        runsBeforeOK = dialog.GetWorker().GetRunCount();
        ClickButton(dialog, wxID_OK);
    });
    ModalScript script({generated.Action()});
    // Returns only when the dialog has closed, so the checks below see the final state of the
    // project.
    ShowFusePreviewDialog(m_Top->Get(), m_Unit.get());
    EXPECT_EQ(runsBeforeOK, 2);
    // Both typed values arrive at the end, lift 2 before reduce 1, although the fusion for the
    // second was still running when OK was clicked. Brightness 0.5 and width 0.2 are unchanged.
    EXPECT_EQ(FuseLine(project), "#-fusesettings 0.5 0 0.2 2 1");
}

TEST_F(FuseBracketTest, CancelLeavesTheProjectAsItWas)
{
    TorxProject& project = m_Unit->GetProject();
    // Taken before the dialog opens, and of the whole project, so a change outside the fusion
    // settings would be noticed as well.
    const std::string before = ProjectText(project);
    WhenGenerated generated([&](fusepreviewdialog& dialog) {
        EnterText(dialog.FindWindow(kFuseBrightnessTextId), "0.7");
        // Defaults between two typed changes: all three ways into the settings must stay in the
        // dialog's working copy until OK.
        ClickButton(dialog, kFuseDefaultsId);
        EnterText(dialog.FindWindow(kFuseLiftTextId), "3");
        // Comes right after a change, without waiting for the fusion that change calls for.
        ClickButton(dialog, wxID_CANCEL);
    });
    ModalScript script({generated.Action()});
    ShowFusePreviewDialog(m_Top->Get(), m_Unit.get());
    EXPECT_EQ(ProjectText(project), before);
}
