// The settings dialogs open centred on the window they belong to, as the user sees them under a
// window manager, and without one.
#include "BracketedExposuresDialog.h"
#include "CorrectDialog.h"
#include "ExifDialog.h"
#include "FillYawDialog.h"
#include "LensDatabaseDialog.h"
#include "OptimizerResultsDialog.h"
#include "ScriptDialog.h"
#include "SettingsTestSupport.h"
#include "TbqConfig.h"
#include "TorxLensDatabase.h"
#include "WindowManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct PlacedDialog
{
    const char* name;
    std::function<wxDialog*(wxWindow* parent)> make;
};

std::string Describe(const wxRect& rect)
{
    return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
           std::to_string(rect.height);
}

class DialogPlacementTest : public SettingsFixture
{
protected:
    // The first window of a kind of frame is the one a window manager may lose: the resizable and
    // the fixed ones alternate, each kind first with a dialog of a size of its own.
    std::vector<PlacedDialog> Dialogs()
    {
        TorxLensDatabase database;
        database.AddOrReplace(wxString::FromUTF8("广角")).lens.hfov = 90;
        const wxString databaseFile = m_Folder.Path("lensdb.orl");
        database.SaveFile(databaseFile);
        m_Source = std::make_shared<TvkMemBitmap>(RowAShot("IMG_100.jpg"));
        m_Corrected = std::make_shared<TvkMemBitmap>(RowAShot("IMG_101.jpg"));
        return {
            {"the camera question",
             [](wxWindow* parent) {
                 return new ExifDialog(parent, {-1, -1, 1, false}, TorxFisheyeLimits(), "Canon", "EOS 5D");
             }},
            {"the lens database",
             [databaseFile](wxWindow* parent) { return new LensDatabaseDialog(parent, databaseFile); }},
            {"fill yaw", [](wxWindow* parent) { return new FillYawDialog(parent, 4); }},
            {"the script", [](wxWindow* parent) { return new ScriptDialog(parent, "p w100 h50", "script"); }},
            {"bracketed exposures",
             [](wxWindow* parent) {
                 return new BracketedExposuresDialog(parent, wxString::FromUTF8("方案似乎包含 2 组 2 包围曝光。"), 0, 1);
             }},
            {"correct",
             [this](wxWindow* parent) {
                 return new CorrectDialog(parent, *m_Source, *m_Corrected, true, true, {}, m_Unit->GetConfig());
             }},
            {"optimiser results",
             [this](wxWindow* parent) { return new OptimizerResultsDialog(parent, m_Unit->GetProject(), false); }},
        };
    }

    // Each dialog, run modally over the top frame standing away from the screen's corner, has its
    // centre on the frame's centre once it is drawn at its size.
    void ExpectCentredOnTheirParent(bool managed)
    {
        OpenRowA();
        wxFrame* parent = m_Top->Get();
        parent->SetSize(350, 280, 640, 480);
        PumpUntil([parent] { return parent->GetScreenPosition().x >= 300; }, "the frame moved");
        PumpPending();
        for (const PlacedDialog& placed : Dialogs())
        {
            SCOPED_TRACE(placed.name);
            wxDialog* dialog = placed.make(parent);
            wxRect where;
            ModalScript script({[&where, managed](wxDialog& shown) {
                PumpUntil([&shown] { return shown.IsShownOnScreen(); }, "the dialog on screen");
                if (managed)
                    PumpUntil([&shown] { return shown.IsActive(); }, "the dialog activated by the window manager");
                // A window shown before the toolkit gave it its size reports a few pixels first.
                PumpUntil([&shown] { return shown.GetClientSize().x > 100; }, "the dialog at its size");
                PumpPending();
                where = shown.GetScreenRect();
                shown.EndModal(wxID_CANCEL);
            }});
            dialog->ShowModal();
            dialog->Destroy();
            PumpPending();
            const wxRect frame = parent->GetScreenRect();
            const wxPoint centre = where.GetPosition() + where.GetSize() / 2;
            const wxPoint frameCentre = frame.GetPosition() + frame.GetSize() / 2;
            // Within a title bar either way: the frames' decorations differ.
            const std::string placement = "dialog at " + Describe(where) + ", frame at " + Describe(frame);
            EXPECT_NEAR(centre.x, frameCentre.x, 30) << placement;
            EXPECT_NEAR(centre.y, frameCentre.y, 30) << placement;
        }
    }

    std::shared_ptr<TvkMemBitmap> m_Source;
    std::shared_ptr<TvkMemBitmap> m_Corrected;
};

TEST_F(DialogPlacementTest, DialogsOpenCentredOnTheirParent)
{
    ExpectCentredOnTheirParent(false);
}

TEST_F(DialogPlacementTest, DialogsOpenCentredOnTheirParentUnderAWindowManager)
{
    RUN_UNDER_WINDOW_MANAGER();
    ExpectCentredOnTheirParent(true);
}
} // namespace
