// The fill-yaw dialog: its title, size and preset step, accepted values returned and a
// cancelled dialog leaving the caller's values.
#include "FillYawDialog.h"
#include "NumberFieldRefusals.h"
#include "SettingsTestSupport.h"
#include "TorxProject.h"

#include <wx/textctrl.h>

#include <gtest/gtest.h>

namespace
{
using FillYawDialogTest = RowASettingsFixture;

// These tests check the start and step the dialog offers, and what reaches the caller's two
// variables when it closes. The preset step is 360 divided by the number of images, and the box
// shows it rounded while the dialog keeps the exact value. OK writes both variables, Cancel
// neither. The shown text is therefore compared as text and the step as a double.
struct StepCase
{
    int count;
    const char* shown;
    double step;
};

TEST_F(FillYawDialogTest, StepStartsAtAFullTurnSharedOut)
{
    // No image (the caller's empty list) takes a full turn, as one does, rather than dividing by 0.
    for (const StepCase& c :
         {StepCase{0, "360", 360}, StepCase{1, "360", 360}, StepCase{3, "120", 120}, StepCase{7, "51.43", 360.0 / 7}})
    {
        SCOPED_TRACE(c.count);
        FillYawDialog dialog(m_Top->Get(), c.count);
        EXPECT_EQ(Utf8(dialog.GetTitle()), "填充水平偏转");
        EXPECT_EQ(dialog.GetSize(), wxSize(400, 300));
        EXPECT_EQ(dialog.GetValues().step, c.step);
        EXPECT_EQ(dialog.GetValues().start, 0.0);
        const wxString shown = static_cast<wxTextCtrl*>(dialog.FindWindow(kFillYawStepId))->GetValue();
        // For seven images the text begins with 51.43, while the step compared above is the full
        // 360.0 / 7, about 51.428571.
        EXPECT_TRUE(shown.StartsWith(c.shown)) << Utf8(shown);
    }
}

TEST_F(FillYawDialogTest, OkReturnsTheEnteredValuesAndCancelLeavesThem)
{
    double start = -1;
    double step = -1;
    {
        ModalScript script({[](wxDialog& shown) {
            EXPECT_TRUE(EnterText(shown.FindWindow(kFillYawStartId), "30").empty());
            EXPECT_TRUE(EnterText(shown.FindWindow(kFillYawStepId), "45.5").empty());
            ClickButton(shown, wxID_OK);
        }});
        EXPECT_TRUE(ShowFillYawDialog(m_Top->Get(), 3, start, step));
    }
    EXPECT_EQ(start, 30.0);
    EXPECT_EQ(step, 45.5);
    {
        ModalScript script({[](wxDialog& shown) {
            EnterText(shown.FindWindow(kFillYawStartId), "10");
            ClickButton(shown, wxID_CANCEL);
        }});
        EXPECT_FALSE(ShowFillYawDialog(m_Top->Get(), 3, start, step));
    }
    // The 10 typed before Cancel is dropped, and the values from the first showing stand.
    EXPECT_EQ(start, 30.0);
    EXPECT_EQ(step, 45.5);
    // Unchanged values come back as preset.
    {
        // The variables still hold 30 and 45.5 here. The dialog does not start from them but from
        // its own preset, so a plain OK replaces them with 0 and 360 / 3 = 120.
        ModalScript script({[](wxDialog& shown) { ClickButton(shown, wxID_OK); }});
        EXPECT_TRUE(ShowFillYawDialog(m_Top->Get(), 3, start, step));
    }
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(step, 120.0);
}

// Angles of one turn either way; seven images give a step that is no short decimal.
TEST_F(FillYawDialogTest, RefusedNumbersLeaveTheValuesAsTheyWere)
{
    const NumberFieldRange ranges[] = {
        {kFillYawStartId, "", "-361", "值应该不少于 -360", "777", "值应该不大于 360"},
        {kFillYawStepId, "", "-360.5", "值应该不少于 -360", "720", "值应该不大于 360"},
    };
    for (const NumberFieldRange& range : ranges)
    {
        SCOPED_TRACE("box " + std::to_string(range.id));
        double start = -1;
        double step = -1;
        ModalScript script({[&](wxDialog& shown) {
            ExpectRefusals(shown, range);
            ClickButton(shown, wxID_OK);
        }});
        EXPECT_TRUE(ShowFillYawDialog(m_Top->Get(), 7, start, step));
        EXPECT_EQ(start, 0.0);
        // An exact comparison: had OK read the step back from its rounded text, the result would
        // be 51.43 and not 360.0 / 7.
        EXPECT_EQ(step, 360.0 / 7);
    }
}

TEST_F(FillYawDialogTest, Screenshot)
{
    // The number of images comes from the rowA project, so the step in the picture follows from
    // that project.
    auto* dialog = new FillYawDialog(m_Top->Get(), static_cast<int>(Project().images.size()));
    dialog->Show();
    TAKE_SCREENSHOT(dialog, "FillYawDialog");
    dialog->Destroy();
    PumpPending();
}
}
