// The main window's optimizer and exposure commands over a copy of rowA: the buttons that change
// one project value with their undo steps, the simple panel's choices, the optimise commands
// that close an open cell editor, the photometric settings and its follow-up question, the
// tone-mapping mirror values, the curve files through the page's buttons, the show-script
// boxes, and pictures of the Optimizer and Exposure/HDR pages.
#include "ChooserPresenter.h"
#include "DataUnitCommandSupport.h"
#include "FileTestSupport.h"
#include "FusePreviewDialog.h"
#include "MainFrameTestSupport.h"
#include "ModalDialogs.h"
#include "PhotometricSettingsDialog.h"
#include "Screenshot.h"
#include "TbqConfig.h"
#include "TbqVignettingGraph.h"
#include "ToneMappingDialog.h"
#include "TorxProject.h"
#include "TvkException.h"
#include "TvkExtNotebook.h"

#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/stattext.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The project passes back the pointer given at registration, here the address of a counter's int,
// so the cast holds only while an int* is what was registered. The second argument is ignored: a
// change of one field counts the same as a change of another.
void CountChange(void* count, const void*)
{
    ++*static_cast<int*>(count);
}

// Counts every field change of the project while it lives.
class ChangeCounter
{
public:
    explicit ChangeCounter(TorxProject& project) : m_Project(project)
    {
        // What is registered is the address of the member count, so the counter must stay where it
        // was built for as long as it listens.
        m_Project.AddListener(nullptr, &CountChange, &count);
    }
    // Repeats the three arguments of the registration so that the same listener is taken off. Left
    // in place, it would count into a local variable that no longer exists at the project's next
    // change.
    ~ChangeCounter() { m_Project.RemoveListener(nullptr, &CountChange, &count); }
    // A copy would have a count that was never registered, while its destructor would still ask
    // for the removal of a listener.
    ChangeCounter(const ChangeCounter&) = delete;
    ChangeCounter& operator=(const ChangeCounter&) = delete;

    int count = 0;

private:
    // Held by reference, so the project must outlive the counter, as it does for a counter
    // declared inside a test's loop.
    TorxProject& m_Project;
};

class OptimizerCommandsTest : public MainFrameFixture
{
protected:
    // Hands on the text SendCommand returns, which the tests compare: empty when the command went
    // through, otherwise the message it ended with, such as the refusal of a malformed curve file.
    std::string Press(int id) { return SendCommand(wxEVT_BUTTON, id); }
    // Reads as an empty text when nothing was recorded since ClearSteps, which is how the tests
    // show that a command was no step.
    std::string LastStep() { return LastUndoLabel(m_Unit->GetUndoHandler()); }
    // One entry is left after clearing, so a history with a single new step counts two entries,
    // not one.
    void ClearSteps() { m_Unit->GetUndoHandler().Clear(true); }
    // An id without a window reads as not shown instead of being dereferenced. IsShown looks at
    // the window's own flag and not at its parents, so a panel can count as shown while its page
    // is not the one in front.
    bool Shown(int id) { return m_Frame->FindWindow(id) && m_Frame->FindWindow(id)->IsShown(); }
    void SelectPage(int id)
    {
        // The cast is unchecked: kMainNotebookId has to be the id of a TvkExtNotebook. The pump
        // afterwards lets the events of the page change run before the test reads the page.
        static_cast<TvkExtNotebook*>(m_Frame->FindWindow(kMainNotebookId))->SelectPage(id);
        PumpPending();
    }
};

// Each row starts from the same adjusted white balance and exposure, puts its own field into a
// state the button must change, clears the history and only then presses. The second press finds
// the value already in place and tells commands that record only a change from those that record
// every run.
TEST_F(OptimizerCommandsTest, ButtonsChangeTheirOwnValuesWithOneNamedStep)
{
    OpenFrame();
    TorxProject& project = Project();
    // All three values are non-zero and differ from each other, so a reset of the wrong element
    // shows: the white balance button must leave {0, 0, 1.5} and the exposure button {0.5, -0.25,
    // 0}.
    const std::array<double, 3> adjusted{0.5, -0.25, 1.5};
    struct Case
    {
        int id;
        // Must leave something for the press to change, or the row would record no step and fail
        // on its name. The two rows with an empty function rely on the adjusted values alone.
        std::function<void()> before;
        // Runs after the first press only; the second press is judged by the number of steps.
        std::function<void()> expect;
        const char* step;
        // The resets of the data unit and of the defaults record their step even when nothing changed.
        bool againIsStep = false;
    };
    const Case cases[] = {
        {10135, [&] { project.SetBool(&project.simpleOptimizer, true); },
         [&] {
             EXPECT_FALSE(project.simpleOptimizer);
             EXPECT_TRUE(Shown(10192)) << "the advanced panel";
             EXPECT_FALSE(Shown(10193));
         },
         "高级优化"},
        {10134, [&] { project.SetBool(&project.simpleOptimizer, false); },
         [&] {
             EXPECT_TRUE(project.simpleOptimizer);
             EXPECT_TRUE(Shown(10193)) << "the simple panel";
             EXPECT_FALSE(Shown(10192));
         },
         "简单优化"},
        {10578, [] {},
         [&] { EXPECT_EQ(project.wbExposure, (std::array<double, 3>{0.0, 0.0, 1.5})) << "the exposure stays"; },
         "重置白平衡"},
        {10206, [] {},
         [&] { EXPECT_EQ(project.wbExposure, (std::array<double, 3>{0.5, -0.25, 0.0})) << "the white balance stays"; },
         "重置曝光"},
        {10585, [&] { project.SetCoefficients(&project.vignettingParams, {0.3, -0.1}); },
         [&] { EXPECT_TRUE(project.vignettingParams.empty()) << "the data unit's reset of the corrections"; },
         "重置曝光和色彩校正", true},
        {10648,
         [&] {
             // Both flags are turned off so that the reset has to bring them back to true; with
             // their default values the check would prove nothing.
             project.SetBool(&project.defaults.generateControlPoints, false);
             project.SetBool(&project.defaults.optimize, false);
         },
         [&] {
             EXPECT_TRUE(project.defaults.generateControlPoints);
             EXPECT_TRUE(project.defaults.optimize);
             EXPECT_EQ(project.GetWriteNesting(), 0) << "the write lock is released";
         },
         "重置为默认", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        {
            // The array is assigned directly and not through a setter, so the lock brackets the
            // write. Its block ends before the row's own preparation, whose setters then run
            // outside it.
            TbqUpdateLocker lock(&project);
            project.wbExposure = adjusted;
        }
        c.before();
        // Whatever the preparation queued runs before the history is cleared, so none of it can be
        // counted as the button's step.
        PumpPending();
        ClearSteps();
        EXPECT_EQ(Press(c.id), "");
        c.expect();
        EXPECT_EQ(LastStep(), c.step);
        // The entry left by the clearing plus the button's own step.
        EXPECT_EQ(m_Unit->GetUndoHandler().GetEntryCount(), 2) << "exactly one step";
        EXPECT_EQ(Press(c.id), "");
        // For example, the exposure is already 0 at the second press of 10206, so the count stays
        // at 2, while 10585 records its reset again and reaches 3.
        EXPECT_EQ(m_Unit->GetUndoHandler().GetEntryCount(), c.againIsStep ? 3 : 2) << "pressed again";
    }
}

// Choice events reach the project only in the simple mode and only for another value; the
// choices then show what the project holds.
TEST_F(OptimizerCommandsTest, SimplePanelChoicesActOnlyInSimpleModeOnAChange)
{
    OpenFrame();
    TorxProject& project = Project();
    // Anchor 0 and level 1 are the starting state that the first four rows expect to find
    // untouched.
    project.SetupSimpleOptimizerVariables(0);
    project.SetLensOptimizationLevel(1);
    PumpPending();
    struct Case
    {
        const char* name;
        bool simple;
        int choice;
        int value;
        // Zero demands that no field changed at all. Any other value asks only for at least one
        // change, because one choice may set several fields of the project.
        int changes;
        int anchor;
        int level;
    };
    // The rows build on each other: the fifth moves the anchor to 2, so the sixth expects anchor 2
    // while it changes the level from 1 to 3. Reordering them means working out the expected
    // values again.
    const Case cases[] = {
        {"advanced: another anchor", false, 10140, 2, 0, 0, 1},
        {"advanced: another level", false, 10150, 3, 0, 0, 1},
        {"simple: the anchor it has", true, 10140, 0, 0, 0, 1},
        {"simple: the level it has", true, 10150, 1, 0, 0, 1},
        {"simple: another anchor", true, 10140, 2, -1, 2, 1},
        {"simple: another level", true, 10150, 3, -1, 2, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        project.SetBool(&project.simpleOptimizer, c.simple);
        PumpPending();
        // Built after the mode was set and its events were pumped, so the switch between simple
        // and advanced is not counted as an effect of the choice.
        ChangeCounter counter(project);
        EXPECT_EQ(SendCommand(wxEVT_CHOICE, c.choice, c.value), "");
        if (c.changes == 0)
        {
            EXPECT_EQ(counter.count, 0);
        }
        else
        {
            EXPECT_GT(counter.count, 0);
        }
        EXPECT_EQ(project.FindAnchorImage(), c.anchor);
        EXPECT_EQ(project.GetLensOptimizationLevel(), c.level);
        // The controls are read back as well as the project. In the first row the event carries 2
        // while the project keeps anchor 0, and the choice has to show 0.
        EXPECT_EQ(static_cast<wxChoice*>(m_Frame->FindWindow(10140))->GetSelection(), c.anchor);
        EXPECT_EQ(static_cast<wxChoice*>(m_Frame->FindWindow(10150))->GetSelection(), c.level);
    }
    // A job's thread may change the lens switches: the choice follows on the window's thread only.
    auto* level = static_cast<wxChoice*>(m_Frame->FindWindow(10150));
    // Joining waits for the write to finish but runs no events on this thread, so the next check
    // sees the choice before a queued refresh could reach it: still 3, although the project
    // already holds 1.
    std::thread([&] { project.SetLensOptimizationLevel(1); }).join();
    EXPECT_EQ(level->GetSelection(), 3) << "nothing touched from the other thread";
    // Pumping runs the queued refresh on the window's thread, which takes the choice from 3 to 1.
    PumpPending();
    EXPECT_EQ(level->GetSelection(), 1);
}

// What the cell's editor holds is stored first (PendingEditsTest); the command then runs.
TEST_F(OptimizerCommandsTest, OptimiseCommandsCloseTheCellEditorAndRun)
{
    OpenFrame();
    m_Unit->SetAdvancedMode(true);
    SelectPage(10010);
    auto* grid = dynamic_cast<wxGrid*>(m_Frame->FindWindow(10119));
    ASSERT_TRUE(grid);
    PumpUntil([grid] { return grid->IsShownOnScreen(); }, "the image parameters on screen");
    // CanEnableCellControl asks about the cell under the grid cursor, so the cursor moves along
    // row 0 until it stands on a cell that may be edited. If columns 0 and 1 are read-only, it
    // stops on column 2. When no column can be edited, the assertion on the open editor below
    // fails.
    for (int column = 0; column < grid->GetNumberCols() && !grid->CanEnableCellControl(); ++column)
        grid->SetGridCursor(0, column);
    // The project has no active control points, so each command comes back with this refusal.
    // Receiving it shows that the command went on to run and did not merely close the editor.
    const std::string noPoints = "方案没有任何(激活的)控制点，所以没有任何东西被优化。";
    struct Case
    {
        wxEventType type;
        int id;
    };
    // Two menu commands and one button, which must all end with the same message.
    const Case commands[] = {{wxEVT_MENU, 10034}, {wxEVT_MENU, 10723}, {wxEVT_BUTTON, 10153}};
    for (const Case& c : commands)
    {
        SCOPED_TRACE(c.id);
        // Opened again for each command, because the one before has closed it.
        grid->EnableCellEditControl();
        // Without an editor open at this point, the closing check after the command would pass
        // without proving anything.
        ASSERT_TRUE(grid->IsCellEditControlEnabled());
        // The data unit's optimise command runs and finds nothing to do.
        EXPECT_EQ(SendCommand(c.type, c.id), noPoints);
        EXPECT_FALSE(grid->IsCellEditControlEnabled()) << "the cell is still being edited";
    }
}

// The dialog is answered inside its own loop: a change and OK, OK alone, or Cancel; its notes
// tell what it was told of the images.
TEST_F(OptimizerCommandsTest, PhotometricSettingsRecordAStepAndOfferAnOptimisationForTwoImages)
{
    OpenFrame();
    TorxProject& project = Project();
    // Edits the copy the dialog works on, not the project, so the change arrives only through OK.
    // The mode is chosen to differ from whatever it was: 1 becomes 2, and 0 or 2 becomes 1. The
    // cast relies on button 10584 opening this class of dialog.
    const auto changeAndOk = [](wxDialog& dialog) {
        auto& settings = static_cast<photometricsettingsdialog&>(dialog);
        TorxProject& copy = settings.GetCopy();
        copy.SetInt(&copy.pmOptFlareMode, copy.pmOptFlareMode == 1 ? 2 : 1);
        ClickButton(dialog, wxID_OK);
    };
    struct Case
    {
        const char* name;
        int images;
        double exposureTime;
        int whiteBalance;
        ModalScript::Action action;
        const char* step;
        bool asked;
        const char* exposureNote;
        const char* whiteBalanceNote;
    };
    // The row with one image comes last because the loop can take images away but never adds any.
    // The changed rows otherwise differ only in the image count, which decides whether the
    // question follows.
    const Case cases[] = {
        {"two images, changed", 4, 0.01, 1, changeAndOk, "曝光和色彩调整设置", true,
         "未知图像的曝光时间；曝光将不被优化。", "图像以固定的白平衡拍摄；白平衡将不被优化。"},
        {"nothing changed", 4, -1.0, 0, [](wxDialog& dialog) { ClickButton(dialog, wxID_OK); }, "", false,
         "未知图像的曝光时间；曝光将被优化。", "图像以自动白平衡拍摄；白平衡将被优化。"},
        {"cancelled", 4, 0.01, 1, [](wxDialog& dialog) { ClickButton(dialog, wxID_CANCEL); }, "", false,
         "未知图像的曝光时间；曝光将不被优化。", "图像以固定的白平衡拍摄；白平衡将不被优化。"},
        {"one image, changed", 1, 0.01, 1, changeAndOk, "曝光和色彩调整设置", false,
         "未知图像的曝光时间；曝光将不被优化。", "图像以固定的白平衡拍摄；白平衡将不被优化。"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Takes off the last image until the wanted number is left; a row asking for more images
        // than the previous one would run with too few.
        while (project.GetImageCount() > c.images)
            m_Unit->RemoveImages({project.GetImageCount() - 1});
        {
            TbqUpdateLocker lock(&project);
            for (const auto& image : project.images)
            {
                image->metadata.exposureTime = c.exposureTime;
                image->metadata.whiteBalance = c.whiteBalance;
            }
        }
        PumpPending();
        ClearSteps();
        std::string exposureNote, whiteBalanceNote;
        // Lives outside the script's block, so that a question asked after the dialog has closed
        // is still caught and can be read below.
        CommandPresenter presenter;
        {
            ModalScript script({[&](wxDialog& dialog) {
                // Both notes are read before the row's action, since the action ends the dialog.
                exposureNote = dialog.FindWindow(kPhotometricExposureNoteId)->GetLabel().utf8_string();
                whiteBalanceNote = dialog.FindWindow(kPhotometricWbNoteId)->GetLabel().utf8_string();
                c.action(dialog);
            }});
            EXPECT_EQ(Press(10584), "");
            // Confirms that the dialog did open; otherwise nothing would have filled in the notes
            // compared below.
            EXPECT_EQ(script.Started(), 1);
        }
        EXPECT_EQ(exposureNote, c.exposureNote);
        EXPECT_EQ(whiteBalanceNote, c.whiteBalanceNote);
        // In the rows without a step this is the empty text of the cleared history, so neither OK
        // without a change nor Cancel may record anything.
        EXPECT_EQ(LastStep(), c.step);
        // Cancel to the question: no optimisation, so the settings' step stays the last.
        ASSERT_EQ(presenter.asked.size(), c.asked ? 1u : 0u);
        if (c.asked)
        {
            EXPECT_EQ(presenter.asked[0], "设置已改变。你是否愿意基于这些变化做一次新的优化?");
        }
    }
    // The optimisation itself is the data unit's: with one image it refuses, recording nothing.
    ClearSteps();
    // Depends on the last row of the table having left a single image in the project.
    EXPECT_EQ(Press(10582), "对于曝光和颜色优化方案至少应包含二个重叠的图像!");
    EXPECT_EQ(LastStep(), "");
}

// The press itself has to bring hfov and projection into the tone-mapping settings before the
// dialog shows: 360 degrees reads as a full circle, 120 does not. The values are looked at from
// inside the dialog and must not appear as an undo step.
TEST_F(OptimizerCommandsTest, ToneMappingDialogSeesTheClosedCircleAndProjectionWithoutAStep)
{
    OpenFrame();
    TorxProject& project = Project();
    struct Case
    {
        double hfov;
        int projection;
        bool fullCircle;
    };
    // The second row changes both values, so settings left over from the first run would be
    // noticed.
    const Case cases[] = {{360.0, 1, true}, {120.0, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hfov);
        {
            TbqUpdateLocker lock(&project);
            project.outputSettings.hfov = c.hfov;
            project.outputSettings.projection = c.projection;
        }
        ClearSteps();
        // Both start with values no row accepts, the opposite flag and projection -1, so a script
        // that never ran cannot pass.
        bool fullCircle = !c.fullCircle;
        int projection = -1;
        {
            // The dialog's preview job runs on this thread: a progress window's loop nested in the
            // dialog's would take the dialog's end for its own and leave the dialog open.
            CommandPresenter presenter;
            ModalScript script({[&](wxDialog& dialog) {
                fullCircle = project.hdrSettings.toneMapSettings.fullCircle;
                projection = project.hdrSettings.toneMapSettings.projection;
                // Cancelled so that no setting of the dialog is stored. A step found afterwards
                // could then only come from the mirrored values.
                dialog.EndModal(wxID_CANCEL);
            }});
            EXPECT_EQ(Press(10204), "");
            EXPECT_EQ(script.Started(), 1);
        }
        EXPECT_EQ(fullCircle, c.fullCircle);
        EXPECT_EQ(projection, c.projection);
        EXPECT_EQ(LastStep(), "");
    }
}

// A changed setting of the fusion or the tone-mapping dialog is an undo step of its own: undoing
// the edit made after it keeps the setting, undoing once more takes it back, redo brings it again.
TEST_F(OptimizerCommandsTest, FusionAndToneMappingSettingsAreAnUndoStepOfTheirOwn)
{
    OpenFrame();
    TorxProject& project = Project();
    TorxHdrSettings& hdr = project.hdrSettings;
    struct Case
    {
        const char* name;
        int button;
        ModalScript::Action changeAndOk;
        // Points into the project's own settings, so the same pointer reads the value before the
        // dialog, after it, and after each undo and redo.
        double* setting;
        double changed;
        const char* step;
    };
    const Case cases[] = {
        {"fusion", 10611,
         [](wxDialog& dialog) {
             // The change goes into the dialog's working settings; it is OK that must carry it
             // over to the project.
             TorxFuseWorkingSettings& settings = static_cast<fusepreviewdialog&>(dialog).GetSettings();
             settings.SetDouble(&settings.values.wellExposedMean, 0.07);
             ClickButton(dialog, wxID_OK);
         },
         &hdr.fuseSettings.wellExposedMean, 0.07, "融合设置"},
        {"tone mapping", 10204,
         [](wxDialog& dialog) {
             TorxToneMapWorkingSettings& settings = static_cast<ToneMappingDialog&>(dialog).GetSettings();
             settings.SetDouble(&settings.values.compressionStrength, 1.5);
             ClickButton(dialog, wxID_OK);
         },
         &hdr.toneMapSettings.compressionStrength, 1.5, "色调映射设置"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearSteps();
        const double before = *c.setting;
        const double exposure = project.wbExposure[2];
        // If the setting already had the new value, OK would change nothing and the undo checks
        // would have no step to work on.
        ASSERT_NE(before, c.changed);
        {
            // The dialogs' preview jobs run on this thread: the presenter keeps their progress
            // out of a loop of its own.
            CommandPresenter presenter;
            ModalScript script({c.changeAndOk}, 60000);
            EXPECT_EQ(Press(c.button), "");
            EXPECT_EQ(script.Started(), 1);
        }
        ASSERT_EQ(*c.setting, c.changed);
        EXPECT_EQ(LastStep(), c.step);
        // The later edit touches a different field, so the checks can tell which of the two steps
        // an undo took back.
        project.SetDouble(&project.wbExposure[2], exposure + 0.5);
        // The setter is followed by an explicit step, so the history now holds the dialog's step
        // with this one on top.
        m_Unit->GetUndoHandler().Add("曝光", 0, false);
        // First undo: the exposure returns to its earlier value while the dialog's setting keeps,
        // for the fusion row, 0.07.
        EXPECT_EQ(SendCommand(wxEVT_MENU, 10397), "");
        EXPECT_EQ(project.wbExposure[2], exposure);
        EXPECT_EQ(*c.setting, c.changed) << "the first undo takes back only the later edit";
        // Second undo: now the dialog's own step goes, and the setting returns to what it was
        // before the dialog opened.
        EXPECT_EQ(SendCommand(wxEVT_MENU, 10397), "");
        EXPECT_EQ(*c.setting, before);
        EXPECT_EQ(SendCommand(wxEVT_MENU, 10398), "");
        EXPECT_EQ(*c.setting, c.changed) << "redo brings the dialog's setting back";
    }
}

// Each curve is saved, changed, and loaded back through the page's buttons; a malformed file
// and a folder the user may not write change nothing.
TEST_F(OptimizerCommandsTest, CurveFilesGoThroughThePageButtons)
{
    OpenFrame();
    TorxProject& project = Project();
    struct Case
    {
        const char* name;
        int load;
        int save;
        // Pointers to members let one loop serve both curves: project.*c.values is the coefficient
        // list of the row and project.*c.mode the mode that belongs to it.
        std::vector<double> TorxProject::*values;
        std::int32_t TorxProject::*mode;
        std::vector<double> curve;
        const char* file;
        // Two ways of being malformed: the first breaks the version in the header, the second has
        // a proper header followed by a word where a number belongs.
        const char* wrongFile;
        const char* step;
    };
    const Case cases[] = {
        {"vignetting", 10439, 10440, &TorxProject::vignettingParams, &TorxProject::pmOptVignettingMode,
         {-0.3, 0.05}, "v.orxvignetting", "vignettingcurve Vx\r\n", "加载响应曲线"},
        {"camera response", 10599, 10600, &TorxProject::cameraCurveParams, &TorxProject::pmOptCameraCurveMode,
         {0.5, -1.25, 3.0, 0.1, 0.25}, "c.orxcurve", "cameracurve V2\r\n1 two\r\n", "加载相机曲线"},
    };
    const wxString folder = m_Folder.Path("curves");
    std::filesystem::create_directories(folder.utf8_string());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString file = folder + "/" + c.file;
        project.SetCoefficients(&(project.*c.values), c.curve);
        // Starts at 0 so that the mode 2 expected after loading must have been set by the load.
        project.SetInt(&(project.*c.mode), 0);
        ClearSteps();
        ChooserPresenter chooser;
        // The answer is queued before the press, and each chooser that opens uses one up. Every
        // further press that should pick a file therefore needs its own call.
        chooser.Choose({file}, folder);
        EXPECT_EQ(Press(c.save), "");
        EXPECT_EQ(LastStep(), "") << "saving is no step";

        // Overwrites the curve in the project so that only the file can bring back the expected
        // coefficients.
        project.SetCoefficients(&(project.*c.values), {0.0});
        chooser.Choose({file}, folder);
        EXPECT_EQ(Press(c.load), "");
        // Compared exactly, so the file has to hold enough digits for values such as -0.3 to be
        // read back as the same doubles.
        EXPECT_EQ(project.*c.values, c.curve);
        EXPECT_EQ(project.*c.mode, 2);
        EXPECT_EQ(LastStep(), c.step);
        ClearSteps();
        chooser.Choose({file}, folder);
        EXPECT_EQ(Press(c.load), "");
        EXPECT_EQ(LastStep(), "") << "the curve it has already is no step";

        // No answer is queued here, which the chooser treats as Cancel.
        EXPECT_EQ(Press(c.load), "cancelled") << "the chooser's Cancel";
        ClearSteps();
        const wxString wrong = folder + "/wrong";
        WriteBytes(wrong.utf8_string(), c.wrongFile);
        chooser.Choose({wrong}, folder);
        EXPECT_EQ(Press(c.load), "无效的文件格式");
        EXPECT_EQ(project.*c.values, c.curve);
        EXPECT_EQ(LastStep(), "");

        // The old file stays as it was when the folder refuses the new one.
        const std::string saved = ReadBytes(file.utf8_string());
        // A curve other than the saved one, so that a save which slipped through would alter the
        // file's bytes.
        project.SetCoefficients(&(project.*c.values), {0.75});
        // Leaves the folder open for reading and entering but not for writing.
        ASSERT_EQ(chmod(folder.utf8_string().c_str(), 0555), 0);
        // The parent folder must let other users pass, or the save would fail on the way to the
        // folder and not because of it.
        ASSERT_EQ(chmod(m_Folder.Native().c_str(), 0755), 0);
        std::string outcome;
        // Root is not held back by permission bits, so the save runs as an ordinary user. The
        // outcome comes back through the captured variable, separately from the returned code.
        const int code = ResultAsUnprivilegedUser([&] {
            chooser.Choose({file}, folder);
            outcome = Press(c.save);
            return 0;
        });
        // Write permission is restored before the results are checked, since the next row saves
        // its own file into the same folder.
        ASSERT_EQ(chmod(folder.utf8_string().c_str(), 0755), 0);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(outcome, "不能打开文件 " + file.utf8_string() + " 写入");
        EXPECT_EQ(ReadBytes(file.utf8_string()), saved);
        // All queued answers were used, so even the refused save went through the chooser.
        EXPECT_EQ(chooser.fileAnswers.size(), 0u);
    }
}

TEST_F(OptimizerCommandsTest, ShowScriptBoxesStoreTheirStates)
{
    OpenFrame();
    TbqConfig& config = m_Unit->GetConfig();
    struct Case
    {
        int id;
        const char* option;
    };
    const Case cases[] = {{10152, "ShowScriptOptimizer"}, {10144, "ShowScriptPreview"}, {10185, "ShowScriptStitch"}};
    for (const Case& c : cases)
    {
        for (bool ticked : {true, false})
        {
            SCOPED_TRACE(std::string(c.option) + (ticked ? " ticked" : " cleared"));
            // All three options get the opposite of the new state first, so a box that writes a
            // neighbour's key is caught. Ticking 10144, for example, must leave the optimizer and
            // stitch options false and only the preview option true.
            for (const Case& any : cases)
                config.SetValue(any.option, !ticked);
            EXPECT_EQ(SendCommand(wxEVT_CHECKBOX, c.id, ticked), "");
            for (const Case& any : cases)
            {
                EXPECT_EQ(config.GetValue(any.option).AsBool(), any.id == c.id ? ticked : !ticked) << any.option;
            }
        }
    }
}

TEST_F(OptimizerCommandsTest, PicturesOfTheOptimizerPanelsAndTheLoadedCurves)
{
    OpenFrame();
    TorxProject& project = Project();
    SelectPage(10012);
    for (bool simple : {true, false})
    {
        // The panels are not switched by hand: the project's flag changes and the pumped events
        // make the matching panel visible, which is asserted before the picture is taken.
        project.SetBool(&project.simpleOptimizer, simple);
        PumpPending();
        ASSERT_TRUE(Shown(simple ? 10193 : 10192));
        TAKE_SCREENSHOT(m_Frame.get(), simple ? "optimizer-simple" : "optimizer-advanced");
    }
    const std::vector<double> vignetting{-0.4, 0.1};
    const wxString folder = m_Folder.Path();
    // Written by hand as a header line and a line of coefficients, so this test does not depend on
    // what the save buttons produce.
    WriteBytes(m_Folder.Native("v.orxvignetting"), "vignettingcurve V1\r\n-0.4 0.1\r\n");
    WriteBytes(m_Folder.Native("c.orxcurve"), "cameracurve V2\r\n0.6 -0.3 0.2 0.1 -0.05\r\n");
    ChooserPresenter chooser;
    // Both answers are queued ahead and used in order, so the vignetting button must be pressed
    // before the camera curve's.
    chooser.Choose({m_Folder.Path("v.orxvignetting")}, folder);
    chooser.Choose({m_Folder.Path("c.orxcurve")}, folder);
    SelectPage(10412);
    EXPECT_EQ(Press(10439), "");
    EXPECT_EQ(Press(10599), "");
    auto* graph = dynamic_cast<TbqVignettingGraph*>(m_Frame->FindWindow(10209));
    ASSERT_TRUE(graph);
    // The graph plots 1 + c1 x^2 + c2 x^4 of the loaded curve.
    EXPECT_DOUBLE_EQ(graph->GetValue(1.0), 0.7);
    // At 0.5 the square is 0.25 and the fourth power 0.0625, giving 1 - 0.1 + 0.00625 = 0.90625.
    // The value at 1 depends only on the sum of the two coefficients; this second point shows that
    // each belongs to its own power.
    EXPECT_DOUBLE_EQ(graph->GetValue(0.5), 1.0 - 0.1 + 0.1 / 16);
    TAKE_SCREENSHOT(m_Frame.get(), "exposure-loaded-curves");
}
} // namespace
