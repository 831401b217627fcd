// Every settings dialog over the rowA example, captured for the developer to view; a blank
// capture fails.
#include "BracketedExposuresDialog.h"
#include "CorrectDialog.h"
#include "ExifDialog.h"
#include "LensDatabaseDialog.h"
#include "OptimizerResultsDialog.h"
#include "Screenshot.h"
#include "ScriptDialog.h"
#include "SettingsTestSupport.h"
#include "TorxCameraValues.h"
#include "TorxLensDatabase.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace
{
// Opens the rowA example once, then builds six dialogs in turn from its project, its shots or
// small made-up data, and passes each to Capture. The dialogs are shown modelessly, so no button
// has to be answered and the test runs straight through.
class SettingsDialogsScreenshotTest : public SettingsFixture
{
protected:
    // Takes over the dialog, which must come from new: Destroy deletes a top-level window later,
    // from the event loop. Pumping events afterwards lets that happen before the next dialog is
    // shown.
    void Capture(wxDialog* dialog, const std::string& name)
    {
        dialog->Show();
        Screenshot(dialog, name);
        dialog->Destroy();
        PumpPending();
    }
};

TEST_F(SettingsDialogsScreenshotTest, EveryDialogOverRowA)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    const wxString projectFile = OpenRowA();
    wxWindow* parent = m_Top->Get();
    TorxProject& project = m_Unit->GetProject();

    Capture(new OptimizerResultsDialog(parent, project, false), "OptimizerResultsDialog");

    // The script shown is the project file's own text, read whole and decoded as UTF-8; FromUTF8
    // yields an empty string for invalid bytes.
    std::ifstream file(projectFile.utf8_string());
    std::stringstream text;
    text << file.rdbuf();
    Capture(new ScriptDialog(parent, wxString::FromUTF8(text.str()),
                             wxString::FromUTF8("脚本将被发送到 Weftmaker 。只有你知道你正在做什么的情况下才编辑它...")),
            "ScriptDialog");

    TorxCameraValues camera;
    GetImageFocalLengthInfo(project.images.front()->fileName.Get(), camera);
    Capture(new ExifDialog(parent, {camera.focalLength, camera.sensorDiagonal, 1, false}, TorxFisheyeLimits(),
                           camera.make, camera.model),
            "ExifDialog");

    // The dialog is given a path, so both entries are filled in and saved before it is built.
    TorxLensDatabase database;
    database.AddOrReplace(wxString::FromUTF8("广角")).lens.hfov = 90;
    database.AddOrReplace(wxString::FromUTF8("鱼眼")).lens.lensType = 3;
    const wxString databaseFile = m_Folder.Path("lensdb.orl");
    database.SaveFile(databaseFile);
    Capture(new LensDatabaseDialog(parent, databaseFile), "LensDatabaseDialog");

    // Two different shots, so the source and corrected pictures can be told apart in the capture.
    TvkMemBitmap source = RowAShot("IMG_100.jpg");
    TvkMemBitmap corrected = RowAShot("IMG_101.jpg");
    Capture(new CorrectDialog(parent, source, corrected, true, true, {}, m_Unit->GetConfig()), "CorrectDialog");

    Capture(new BracketedExposuresDialog(parent, wxString::FromUTF8("方案似乎包含 2 组 2 包围曝光。你要做什么?"), 0, 1),
            "BracketedExposuresDialog");
}
}
