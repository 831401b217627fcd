// Every function and constructor of the settings dialogs called with the argument lists the
// callers use: a changed signature stops this file from building. Each dialog is cancelled.
#include "BracketedExposuresDialog.h"
#include "CorrectDialog.h"
#include "ExifDialog.h"
#include "LensDatabaseDialog.h"
#include "OptimizerResultsDialog.h"
#include "ScriptDialog.h"
#include "SettingsTestSupport.h"
#include "TorxControlState.h"
#include "TorxLensParams.h"
#include "TorxOptimizerRating.h"
#include "TorxParamPair.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Calls the dialogs' Show functions one after another, with a script pressing Cancel in each, then
// creates the dialog classes by name and calls the remaining free functions. Compiling is half of
// the check; the expectations cover what a cancelled dialog returns.
class SettingsSignaturesTest : public SettingsFixture
{
};

TEST_F(SettingsSignaturesTest, EveryCallWithItsArgumentList)
{
    OpenRowA();
    auto cancel = [](wxDialog& dialog) { ClickButton(dialog, wxID_CANCEL); };
    // One handler for each of the six modal calls below; another Show call needs another entry
    // here and a higher count in the Started check.
    ModalScript script({cancel, cancel, cancel, cancel, cancel, cancel});
    wxWindow* window = m_Top->Get();
    TorxProject& project = m_Unit->GetProject();

    EXPECT_FALSE(ShowOptimizerResultsDialog(window, project, false));
    wxString text = "p w100 h100";
    EXPECT_FALSE(ShowScript(window, text, "caption"));
    double focalLength = 18, sensorDiagonal = 28.8, focalMultiplier = 1;
    bool fisheye = false;
    EXPECT_FALSE(ShowExifDialog(window, 1.5, focalLength, sensorDiagonal, focalMultiplier, fisheye, 15, 1.85, 15,
                                "make", "model"));
    TorxLensParams lens;
    TorxParamPair shift, shear;
    EXPECT_FALSE(ShowLensDatabaseDialog(window, lens, shift, shear, false, true));
    TvkMemBitmap source = RowAShot("IMG_100.jpg");
    TvkMemBitmap corrected = RowAShot("IMG_100.jpg");
    bool overwrite = false;
    int quality = 100;
    // Returns the id of the closing button where the other Show functions return false on cancel.
    EXPECT_EQ(ShowCorrectDialog(window, source, corrected, true, true, overwrite, quality, m_Unit->GetConfig()),
              wxID_CANCEL);
    int linkMode = 0, hdrMethod = 0;
    EXPECT_FALSE(ShowBracketedExposuresDialog(window, "text", linkMode, hdrMethod));
    // A function that returned false without opening its dialog would pass its own expectation,
    // but leave this count below 6.
    EXPECT_EQ(script.Started(), 6);
    SetControlState(window, 1, true, true, true, true);

    // Made by class name, as the program's resources make them.
    for (const char* name : {"OptimizerResultsDialog", "ScriptDialog", "ExifDialog", "LensDatabaseDialog",
                             "CorrectDialog", "BracketedExposuresDialog"})
    {
        // wxWidgets finds the class by name in its runtime class table and default-constructs it,
        // giving null for an unregistered name; the cast then stays null and the test fails with
        // that name.
        std::unique_ptr<wxObject> made(wxCreateDynamicObject(name));
        EXPECT_NE(dynamic_cast<wxDialog*>(made.get()), nullptr) << name;
    }
    // Both sides rate the same unchanged project, so the levels must agree; no particular level is
    // expected.
    EXPECT_EQ(RateOptimizerResult(MeasureOptimizerResult(project)).level,
              RateOptimizerResult(MeasureOptimizerResult(project)).level);
    EXPECT_GT(SensorDiagonalFromCropFactor(1.5), 0);
}
}
