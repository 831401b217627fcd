// The photometric settings dialog over rowA: its controls, the notes that follow the modes,
// the defaults, the camera-curve choice without a curve, the image flags, and what OK and
// Cancel leave in the project.
#include "DialogTestSupport.h"
#include "PhotometricSettingsDialog.h"
#include "Screenshot.h"
#include "TorxImage.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TvkwxImprovedGrid.h"

#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/stattext.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
// Opens the modal settings dialog over a freshly loaded example project and checks what it shows
// and what it leaves behind. In the first test a table row prepares the project, a script acts on
// the open dialog with hand-made events, the visible state is compared, and a final button closes
// it. The project is judged by its serialised text before and after, and listeners record how deep
// its write lock was at a notification. The second test checks labels, items and the image grid.
const char* const kExposureUnknown = "未知图像的曝光时间；曝光将被优化。";
const char* const kExposureKnown = "未知图像的曝光时间；曝光将不被优化。";
const char* const kWbAutomatic = "图像以自动白平衡拍摄；白平衡将被优化。";
const char* const kWbFixed = "图像以固定的白平衡拍摄；白平衡将不被优化。";

// This order is also that of the numbers in Seen::selections and in a case's expected selections,
// so moving an id means rewriting those lists. The project file has another order, with exposure
// before vignetting.
const int kModeIds[] = {kPhotometricVignettingId, kPhotometricExposureId, kPhotometricWbId, kPhotometricFlareId,
                        kPhotometricCameraCurveId};

// Builds a new project on each call, so a case that changes modes or clears the camera curve
// leaves nothing for the next one. Binary mode hands the UTF-8 bytes and line ends to the parser
// as stored.
std::unique_ptr<TorxProject> LoadRowA()
{
    const std::string path = oracle::SourcePath("examples/rowA/rowA.orp");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto project = std::make_unique<TorxProject>(false);
    ReadProjectFile(wxString::FromUTF8(text.str()), kProjectFile, *project, true, false, wxString::FromUTF8(path));
    return project;
}

std::string ProjectText(TorxProject& project)
{
    return WriteProjectFile(project, kProjectFile, "").utf8_string();
}

// The project file's lines that begin with one of the photometric keys.
std::vector<std::string> PhotometricLines(TorxProject& project)
{
    std::vector<std::string> lines;
    std::istringstream text(ProjectText(project));
    for (std::string line; std::getline(text, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // With start position 0, rfind can match at the very beginning or not at all, which makes
        // it a prefix test.
        if (line.rfind("#-pmopt", 0) == 0 || line.rfind("#-nopmimages", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

wxChoice* Choice(wxDialog& dialog, int id)
{
    return static_cast<wxChoice*>(dialog.FindWindow(id));
}

// SetSelection changes the control without sending an event, so the dialog's handler would not
// run. The choice event is therefore built by hand, with the item in SetInt, and is handled before
// this returns.
void Select(wxDialog& dialog, int id, int item)
{
    wxChoice* choice = Choice(dialog, id);
    choice->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, id);
    event.SetEventObject(choice);
    event.SetInt(item);
    choice->GetEventHandler()->ProcessEvent(event);
}

// Rows count from 0, and so does the list in the project file: a click on row 1 is expected to
// give "#-nopmimages 1", although the grid's first cell reads 1.
void ClickImage(wxDialog& dialog, int row)
{
    auto* grid = static_cast<wxGrid*>(dialog.FindWindow(kPhotometricImageGridId));
    wxGridEvent event(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, row, 0);
    grid->GetEventHandler()->ProcessEvent(event);
}

// What one note shows: hidden, or shown with its text.
std::string Note(wxDialog& dialog, int id)
{
    wxWindow* note = dialog.FindWindow(id);
    return note->IsShown() ? Utf8(note->GetLabel()) : std::string("(hidden)");
}

struct Seen
{
    std::vector<int> selections;
    std::string exposureNote;
    std::string wbNote;
};

Seen Look(wxDialog& dialog)
{
    Seen seen;
    for (int id : kModeIds)
        seen.selections.push_back(Choice(dialog, id)->GetSelection());
    seen.exposureNote = Note(dialog, kPhotometricExposureNoteId);
    seen.wbNote = Note(dialog, kPhotometricWbNoteId);
    return seen;
}

using Step = std::function<void(wxDialog&)>;

struct PhotometricCase
{
    // Names the case in failure output and also steers a check: a name containing "unticked" makes
    // the test expect one image notification, other names none. Renaming a case can therefore
    // break it.
    const char* name;
    // May be null, which leaves rowA as loaded. It runs before the text snapshot and before the
    // listeners are added, so its changes belong to the starting state.
    std::function<void(TorxProject&)> setup;
    bool exposureDataMissing;
    bool automaticWhiteBalance;
    std::vector<Step> steps;
    // Seen after the steps: choices in the order vignetting, exposure, white balance, flare,
    // camera curve.
    std::vector<int> selections;
    const char* exposureNote;
    const char* wbNote;
    int button;
    bool result;
    // The project's photometric lines afterwards; empty: the project text is unchanged.
    std::vector<std::string> lines;
};

class PhotometricSettingsDialogTest : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so this one has to ask
        // before it creates a window.
        if (!IsSkipped())
            m_Top.emplace();
    }

    void TearDown() override
    {
        m_Top.reset();
        DialogFixture::TearDown();
    }

    std::optional<ScopedTopFrame> m_Top;
};

// Notifications of the project during OK: its write nesting at each one.
struct NestingRecorder
{
    static void Record(void* recorder, const void*)
    {
        auto* self = static_cast<NestingRecorder*>(recorder);
        self->nesting.push_back(self->project->GetWriteNesting());
    }
    TorxProject* project;
    std::vector<int> nesting;
};
}

TEST_F(PhotometricSettingsDialogTest, EdgesFromChoicesGridAndButtons)
{
    // These are rowA's own modes and equally what the Defaults button sets, so the defaults case
    // must end with them although its setup changed all five.
    const std::vector<std::string> rowALines = {
        "#-pmoptexposuremode auto", "#-pmoptvignettingmode enabled", "#-pmoptwbmode auto",
        "#-pmoptflaremode disabled", "#-pmoptcameracurvemode auto"};
    const std::vector<PhotometricCase> cases = {
        {"no curve, kept mode: only two items and code 0 stored",
         [](TorxProject& p) {
             // Without a curve the dialog has no third item for mode 2, so it shows item 0. OK
             // then stores 0 in place of 2, which counts as a change and returns true though no
             // control was touched.
             p.cameraCurveParams.clear();
             p.pmOptCameraCurveMode = 2;
         },
         true, true, {}, {1, 0, 0, 0, 0}, kExposureUnknown, kWbAutomatic, wxID_OK, true,
         {"#-pmoptexposuremode auto", "#-pmoptvignettingmode enabled", "#-pmoptwbmode auto",
          "#-pmoptflaremode disabled", "#-pmoptcameracurvemode auto"}},
        {"exposure away and back, then Cancel", nullptr, false, false,
         {[](wxDialog& d) {
              // Item 2 hides the note and item 0 brings it back. The note is read straight after
              // the selection, so the handler has to update it at once.
              Select(d, kPhotometricExposureId, 2);
              EXPECT_EQ(Note(d, kPhotometricExposureNoteId), "(hidden)");
              Select(d, kPhotometricWbId, 3);
          },
          [](wxDialog& d) { Select(d, kPhotometricExposureId, 0); }},
         {1, 0, 3, 0, 0}, kExposureKnown, "(hidden)", wxID_CANCEL, false, {}},
        {"defaults, then OK",
         [](TorxProject& p) {
             p.pmOptExposureMode = 3;
             p.pmOptVignettingMode = 0;
             p.pmOptWbMode = 2;
             p.pmOptFlareMode = 1;
             p.pmOptCameraCurveMode = 2;
         },
         true, false,
         {[](wxDialog& d) {
             EXPECT_EQ(Look(d).selections, (std::vector<int>{0, 3, 2, 1, 2}));
             ClickButton(d, kPhotometricDefaultsId);
         }},
         {1, 0, 0, 0, 0}, kExposureUnknown, kWbFixed, wxID_OK, true, rowALines},
        {"OK without a change", nullptr, true, true, {}, {1, 0, 0, 0, 0}, kExposureUnknown, kWbAutomatic, wxID_OK,
         false, {}},
        {"every choice changed, then Cancel", nullptr, true, true,
         {[](wxDialog& d) {
             for (int id : kModeIds)
                 Select(d, id, 2);
             ClickImage(d, 0);
         }},
         {2, 2, 2, 2, 2}, "(hidden)", "(hidden)", wxID_CANCEL, false, {}},
        {"image 1 unticked, then OK", nullptr, true, true, {[](wxDialog& d) { ClickImage(d, 1); }},
         {1, 0, 0, 0, 0}, kExposureUnknown, kWbAutomatic, wxID_OK, true,
         {"#-pmoptexposuremode auto", "#-pmoptvignettingmode enabled", "#-pmoptwbmode auto",
          "#-pmoptflaremode disabled", "#-pmoptcameracurvemode auto", "#-nopmimages 1"}},
        {"modes changed, then OK", nullptr, true, true,
         {[](wxDialog& d) {
             // The same item number stands for different words: item 1 is written as disabled for
             // white balance, whose item 0 is auto, but as enabled for flare, whose item 0 is
             // disabled.
             Select(d, kPhotometricVignettingId, 2);
             Select(d, kPhotometricExposureId, 3);
             Select(d, kPhotometricWbId, 1);
             Select(d, kPhotometricFlareId, 1);
             Select(d, kPhotometricCameraCurveId, 1);
         }},
         {2, 3, 1, 1, 1}, "(hidden)", "(hidden)", wxID_OK, true,
         {"#-pmoptexposuremode full", "#-pmoptvignettingmode keep", "#-pmoptwbmode disabled",
          "#-pmoptflaremode enabled", "#-pmoptcameracurvemode default"}},
    };
    for (const PhotometricCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TorxProject> project = LoadRowA();
        if (c.setup)
            c.setup(*project);
        const std::string before = ProjectText(*project);
        // The project's own setters nest inside the bracket; the images' setters run inside it.
        NestingRecorder recorder{project.get(), {}};
        NestingRecorder imageRecorder{project.get(), {}};
        project->AddListener(nullptr, &NestingRecorder::Record, &recorder);
        for (auto& image : project->images)
            image->AddListener(nullptr, &NestingRecorder::Record, &imageRecorder);
        std::vector<std::string> items;
        // Set on the script's last line. If the dialog did not open, the expectations inside the
        // script would not run, and this flag turns that into a failure.
        bool ended = false;
        ModalScript script({[&](wxDialog& d) {
            EXPECT_EQ(d.GetId(), kPhotometricSettingsId);
            EXPECT_EQ(Utf8(d.GetTitle()), "曝光和色彩调整设置");
            wxChoice* curve = Choice(d, kPhotometricCameraCurveId);
            for (unsigned i = 0; i < curve->GetCount(); ++i)
                items.push_back(Utf8(curve->GetString(i)));
            for (const Step& step : c.steps)
            {
                step(d);
                PumpPending();
            }
            const Seen seen = Look(d);
            EXPECT_EQ(seen.selections, c.selections);
            EXPECT_EQ(seen.exposureNote, c.exposureNote);
            EXPECT_EQ(seen.wbNote, c.wbNote);
            // The text shows that no value changed; the empty recorders also rule out a write that
            // was made and taken back.
            EXPECT_EQ(ProjectText(*project), before) << "nothing reaches the project before OK";
            EXPECT_TRUE(recorder.nesting.empty());
            EXPECT_TRUE(imageRecorder.nesting.empty());
            ClickButton(d, c.button);
            ended = true;
        }});
        const bool result =
            ShowPhotometricSettingsDialog(m_Top->Get(), project.get(), c.exposureDataMissing, c.automaticWhiteBalance);
        EXPECT_TRUE(ended);
        EXPECT_EQ(result, c.result);
        // Two curve values are the least that bring the third item: the case with the cleared
        // curve gives 2 items, the others 3.
        EXPECT_EQ(items.size(), project->cameraCurveParams.size() >= 2 ? 3u : 2u);
        if (c.lines.empty())
            EXPECT_EQ(ProjectText(*project), before);
        else
            EXPECT_EQ(PhotometricLines(*project), c.lines);
        // Every write of OK happened inside one hold of the project's write lock.
        for (int nesting : recorder.nesting)
            EXPECT_GE(nesting, 2);
        for (int nesting : imageRecorder.nesting)
            EXPECT_GE(nesting, 1);
        // One click on one row gives one notification on OK; the case that clicks an image and
        // then cancels has to give none.
        EXPECT_EQ(imageRecorder.nesting.size(), std::string(c.name).find("unticked") != std::string::npos ? 1u : 0u);
        // The listeners hold addresses of recorders local to this round, so they are removed with
        // the same arguments they were added with.
        project->RemoveListener(nullptr, &NestingRecorder::Record, &recorder);
        for (auto& image : project->images)
            image->RemoveListener(nullptr, &NestingRecorder::Record, &imageRecorder);
    }
}

TEST_F(PhotometricSettingsDialogTest, ControlsOnRowA)
{
    std::unique_ptr<TorxProject> project = LoadRowA();
    ModalScript script({[&](wxDialog& d) {
        const std::vector<std::pair<int, std::vector<std::string>>> choices = {
            {kPhotometricVignettingId, {"禁用", "启用", "保留当前的"}},
            {kPhotometricExposureId, {"仅如有必要的话", "禁用", "启用(仅微调)", "启用(全部)", "保留当前的"}},
            {kPhotometricWbId, {"仅如有必要的话", "禁用", "启用", "保留当前的"}},
            {kPhotometricFlareId, {"禁用", "启用", "保留当前的"}},
            {kPhotometricCameraCurveId, {"立即生成", "使用默认曲线", "保留当前的"}},
        };
        for (const auto& [id, expected] : choices)
        {
            std::vector<std::string> items;
            for (unsigned i = 0; i < Choice(d, id)->GetCount(); ++i)
                items.push_back(Utf8(Choice(d, id)->GetString(i)));
            EXPECT_EQ(items, expected) << id;
        }
        std::vector<std::string> labels;
        // The row labels share wxID_STATIC, while the images label has an id of its own and stays
        // out of this list. Children come in creation order, so the order of the labels is checked
        // too.
        for (wxWindow* child : d.GetChildren())
            if (child->GetId() == wxID_STATIC)
                labels.push_back(Utf8(child->GetLabel()));
        EXPECT_EQ(labels, (std::vector<std::string>{"优化渐晕:", "优化曝光:", "优化白平衡:", "优化耀斑:", "相机响应曲线:"}));
        EXPECT_EQ(Utf8(d.FindWindow(kPhotometricImagesLabelId)->GetLabel()), "图像:");
        const std::vector<std::pair<int, const char*>> buttons = {
            {kPhotometricDefaultsId, "默认"}, {wxID_OK, "确定"}, {wxID_CANCEL, "取消(&C)"}};
        for (const auto& [id, label] : buttons)
            EXPECT_EQ(Utf8(d.FindWindow(id)->GetLabel()), label) << id;
        auto* grid = static_cast<wxGrid*>(d.FindWindow(kPhotometricImageGridId));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetNumberRows(), static_cast<int>(project->images.size()));
        EXPECT_EQ(grid->GetNumberCols(), 1);
        EXPECT_EQ(Utf8(grid->GetCellValue(0, 0)), "1");
        EXPECT_TRUE(d.GetWindowStyle() & wxRESIZE_BORDER);
        TAKE_SCREENSHOT(&d, "photometric_rowA");
        ClickButton(d, wxID_CANCEL);
    }});
    EXPECT_FALSE(ShowPhotometricSettingsDialog(m_Top->Get(), project.get(), true, false));
}
