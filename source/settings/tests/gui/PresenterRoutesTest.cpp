// The settings dialogs reached through the presenter the windowed start installs: the data
// unit's lens from EXIF data, its optimiser, its Weftmaker stitch with the script shown, its
// lens database and the bracketed exposures question.
#include "BracketedExposuresDialog.h"
#include "ExifDialog.h"
#include "LensDatabaseDialog.h"
#include "OptimizerResultsDialog.h"
#include "OrvexApp.h"
#include "OrvexWindowedStart.h"
#include "ScriptDialog.h"
#include "SettingsTestSupport.h"
#include "TbqConfig.h"
#include "TorxControlPoint.h"
#include "TorxLensDatabase.h"
#include "TorxOptimizerRating.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TorxUserFolders.h"
#include "TvkException.h"
#include "TvkPositionOptimizer.h"
#include "TbqUndoHandler.h"
#include "TvkwxStaticHtml.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace
{
TEST(SettingsPresenterInstallTest, TheWindowedStartInstallsTheProgramsPresenter)
{
    SKIP_WITHOUT_DISPLAY();
    // The setter hands back the presenter it replaces, so this both saves the current one and
    // clears the place. The warning function is saved in the same way.
    TbqMessagePresenter* const before = SetMessagePresenter(nullptr);
    const TorxWarningFunction previousWarning = SetWarningFunction(nullptr);
    SetWindowedPresenterFactory(&CreateSettingsPresenter);
    GetOrvexWindowedStart().install();
    // Putting the saved presenter back returns the one that install() had set, which is how the
    // test gets hold of it.
    TbqMessagePresenter* const installed = SetMessagePresenter(before);
    EXPECT_NE(dynamic_cast<TorxSettingsPresenter*>(installed), nullptr);
    // Without a factory the plain windowed presenter, as before.
    SetWindowedPresenterFactory(nullptr);
    GetOrvexWindowedStart().install();
    TbqMessagePresenter* const plain = SetMessagePresenter(before);
    EXPECT_NE(dynamic_cast<TorxWindowedPresenter*>(plain), nullptr);
    // The check above would also accept a settings presenter if that is a kind of windowed one, so
    // this second cast rules it out.
    EXPECT_EQ(dynamic_cast<TorxSettingsPresenter*>(plain), nullptr);
    // These hooks are global to the process, so they are put back or cleared for the tests that
    // run afterwards.
    SetWarningFunction(previousWarning);
    SetConfigMessageHook(nullptr);
}

class PresenterRoutesTest : public SettingsFixture
{
protected:
    std::vector<double> Yaws()
    {
        std::vector<double> yaws;
        TbqReadLocker lock(&m_Unit->GetProject());
        for (const auto& image : m_Unit->GetProject().images)
            yaws.push_back(image->yaw);
        return yaws;
    }

    // Collects the names only, so a file rewritten under its old name would not be noticed. The
    // set makes the result independent of the order in which the directory is read.
    std::set<std::string> Files(const std::string& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder.Native(folder)))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(PresenterRoutesTest, LensFromAJpegWithoutFocalLengthOpensTheExifDialog)
{
    OpenRowA();
    // The first shot again without its EXIF data: the toolkit's writer adds none.
    wxInitAllImageHandlers();
    // The picture is saved over itself under the same name, so the project opened above still
    // finds its first image.
    wxImage plain(m_Folder.Path("rowA/IMG_100.jpg"));
    ASSERT_TRUE(plain.IsOk());
    ASSERT_TRUE(plain.SaveFile(m_Folder.Path("rowA/IMG_100.jpg"), wxBITMAP_TYPE_JPEG));
    // Cancel comes first and must leave useExif false. The true found in the second round is then
    // the work of OK.
    for (const bool ok : {false, true})
    {
        SCOPED_TRACE(ok);
        ModalScript script({[&](wxDialog& dialog) {
            EXPECT_NE(dynamic_cast<ExifDialog*>(&dialog), nullptr) << dialog.GetTitle();
            // The empty box shows that no focal length was found in the picture, which is the
            // reason for asking.
            EXPECT_TRUE(Named<wxTextCtrl>(&dialog, "focalLength")->GetValue().empty());
            Type(&dialog, "focalLength", "20");
            Type(&dialog, "cropFactor", "1.5");
            ClickButton(dialog, ok ? wxID_OK : wxID_CANCEL);
        }});
        EXPECT_EQ(m_Unit->LoadLensFromExif(nullptr, true), ok);
        EXPECT_EQ(script.Started(), 1);
        // The lock is taken after the dialog has closed and goes at the end of the round, before
        // the next call may change the project.
        TbqReadLocker lock(&m_Unit->GetProject());
        EXPECT_EQ(m_Unit->GetProject().useExif, ok);
        if (ok)
        {
            EXPECT_NEAR(m_Unit->GetProject().lens.focalLengthMultiplier, 1.5, 1e-12);
        }
    }
}

// The EXIF... button of the lens page asks to confirm the camera's values: every way out of the
// dialog but OK leaves the project as it was, "use EXIF" included.
TEST_F(PresenterRoutesTest, LeavingTheExifDialogWithoutOkChangesNothing)
{
    OpenRowA();
    TorxProject& project = m_Unit->GetProject();
    // The written project file serves as the measure of \"nothing changed\": it covers whatever
    // the project stores, not just the lens values typed below.
    const std::string before = WriteProjectFile(project, kProjectFile, "").utf8_string();
    // \"Use EXIF\" has to be on at the start. Otherwise an exit that switched it off would go
    // unnoticed.
    ASSERT_NE(before.find("#-useexif1"), std::string::npos);
    const std::pair<const char*, ModalScript::Action> exits[] = {
        {"取消", [](wxDialog& dialog) { ClickButton(dialog, wxID_CANCEL); }},
        {"the close box", [](wxDialog& dialog) { dialog.Close(); }},
    };
    for (const auto& exit : exits)
    {
        SCOPED_TRACE(exit.first);
        const ModalScript::Action& leave = exit.second;
        // Every box is edited before leaving, so that a value taken over too early would show in
        // the project text.
        ModalScript script({[&leave](wxDialog& dialog) {
            EXPECT_NE(dynamic_cast<ExifDialog*>(&dialog), nullptr) << dialog.GetTitle();
            Type(&dialog, "focalLength", "20");
            Type(&dialog, "cropFactor", "1.5");
            Named<wxCheckBox>(&dialog, "fisheye")->SetValue(true);
            leave(dialog);
        }});
        // The second argument is false here. In the test above it is true, and there a cancelled
        // dialog leaves useExif false.
        EXPECT_FALSE(m_Unit->LoadLensFromExif(nullptr, false));
        EXPECT_EQ(script.Started(), 1);
        EXPECT_EQ(WriteProjectFile(project, kProjectFile, "").utf8_string(), before);
    }
}

TEST_F(PresenterRoutesTest, TheOptimiserShowsItsRatingAndCancelKeepsTheProject)
{
    // The optimiser's run leaves every point 3 pixels apart.
    TorxDataUnitServices services = Services();
    // Stands in for the real calculation, so that the result is known: with every distance at 3
    // the mean is 3 as well, whatever the images hold.
    services.runPositionOptimizer = [](TvkPositionOptimizer& optimizer, bool) {
        for (auto& point : optimizer.m_Model.m_ControlPoints)
            point.m_Distance = 3;
        optimizer.m_Error = 0;
    };
    // The services are handed over in the constructor, so the fixture's unit has to be replaced,
    // and that before the project is opened in it.
    m_Unit = std::make_unique<TorxDataUnit>(false, services);
    OpenRowA();
    {
        // The points join images 0 and 1, 1 and 2, 2 and 3, so the project needs at least four
        // images. The block ends the update lock before the optimiser runs.
        TbqUpdateLocker lock(&m_Unit->GetProject());
        for (int i = 0; i < 3; ++i)
        {
            auto point = std::make_unique<TorxControlPoint>();
            point->image1 = i;
            point->image2 = i + 1;
            m_Unit->GetProject().controlPoints.push_back(std::move(point));
        }
    }
    // The mean distance 3 rates "好的".
    const wxString rating = FormatOptimizerRating(RateOptimizerResult(3));
    for (const bool ok : {false, true})
    {
        SCOPED_TRACE(ok);
        wxString shownRating;
        int resultsDialogs = 0;
        // The same action serves every dialog of the run and picks out the results dialog by its
        // type. It captures by reference, so the copies in the script share one counter.
        ModalScript::Action action = [&](wxDialog& dialog) {
            // The progress window of the optimiser's job ends by itself.
            if (!dynamic_cast<OptimizerResultsDialog*>(&dialog))
                return;
            ++resultsDialogs;
            shownRating = Named<TvkwxStaticHtml>(&dialog, "rating")->GetPage();
            ClickButton(dialog, ok ? wxID_OK : wxID_CANCEL);
        };
        // More actions are given than results dialogs are expected, to leave room for progress
        // windows. For that reason resultsDialogs is checked and not the script's own count.
        ModalScript script({action, action, action, action});
        // The count is taken anew in each round: OK must add exactly one undo step, and Cancel
        // none.
        const int stepsBefore = m_Unit->GetUndoHandler().GetEntryCount();
        m_Unit->RunOptimizer(nullptr, false);
        EXPECT_EQ(resultsDialogs, 1);
        EXPECT_NE(shownRating.Find(rating), wxNOT_FOUND) << shownRating;
        EXPECT_EQ(m_Unit->GetUndoHandler().GetEntryCount(), stepsBefore + (ok ? 1 : 0)) << "a rejected result adds no step";
    }
}

TEST_F(PresenterRoutesTest, WeftmakerScriptIsShownAndCancelWritesNothing)
{
    OpenRowA();
    const std::string stitcher = m_Folder.Native("stitcher");
    // A small shell script plays the stitcher and leaves the file \"ran\" as its trace. The
    // temporary stream closes at the end of the statement, so the script is complete on disk
    // before it could be started.
    std::ofstream(stitcher) << "#!/bin/sh\necho ran > \"" << m_Folder.Native("ran") << "\"\n";
    // Without the right to execute, the script could not run at all, and the missing trace at the
    // end would prove nothing.
    std::filesystem::permissions(stitcher, std::filesystem::perms::owner_all);
    m_Unit->GetConfig().SetValue("WeftmakerApp", wxString::FromUTF8(stitcher));
    {
        TbqUpdateLocker lock(&m_Unit->GetProject());
        m_Unit->GetProject().stitcher = kWeftmaker;
    }
    const std::set<std::string> before = Files("rowA");
    wxString shown;
    ModalScript script({[&](wxDialog& dialog) {
        EXPECT_NE(dynamic_cast<ScriptDialog*>(&dialog), nullptr);
        EXPECT_EQ(Utf8(dialog.GetTitle()), "脚本将被发送到 Weftmaker 。只有你知道你正在做什么的情况下才编辑它...");
        // Copied out while the dialog exists, to be checked after the job has ended.
        shown = Named<wxTextCtrl>(&dialog, "script")->GetValue();
        ClickButton(dialog, wxID_CANCEL);
    }});
    // Cancelling the script dialog ends the whole job with TvkAbort and not with a return value,
    // so callers have to expect the exception.
    EXPECT_THROW(m_Unit->StitchJob(nullptr, m_Top->Get(), false, true), TvkAbort);
    EXPECT_EQ(script.Started(), 1);
    EXPECT_NE(shown.Find("IMG_100.jpg"), wxNOT_FOUND) << shown;
    EXPECT_EQ(Files("rowA"), before) << "no script, no panorama";
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Native("ran"))) << "the stitcher never started";
}

TEST_F(PresenterRoutesTest, TheLensDatabaseGivesTheChosenLens)
{
    OpenRowA();
    TorxLensDatabase database;
    // The reference is used up before the next AddOrReplace, so it does not matter whether adding
    // an entry moves the earlier ones.
    TorxLensDatabaseEntry& wide = database.AddOrReplace(wxString::FromUTF8("广角"));
    wide.lens.hfov = 97.5;
    wide.lens.a = 0.01;
    wide.shift.first = 3;
    database.AddOrReplace(wxString::FromUTF8("长焦")).lens.hfov = 10;
    // The folder may not exist yet, and the database has to be in place before the dialog opens.
    // An existing folder is no error here.
    std::filesystem::create_directories(GetUserDataFolder().utf8_string());
    database.SaveFile(GetUserDataFile("lensdb.orl"));
    // Remembered before the choice. The block releases the read lock before the dialog's result is
    // written to the project.
    double multiplier;
    {
        TbqReadLocker lock(&m_Unit->GetProject());
        multiplier = m_Unit->GetProject().lens.focalLengthMultiplier;
    }
    ModalScript script({[&](wxDialog& dialog) {
        auto* list = Named<wxListBox>(&dialog, "lenses");
        EXPECT_EQ(list->GetCount(), 2u);
        // The two lenses differ in hfov, 97.5 against 10, so the value found in the project
        // afterwards tells which one was taken.
        list->SetSelection(0);
        ClickButton(dialog, wxID_OK);
    }});
    m_Unit->ChooseLensFromDatabase(nullptr, {-1});
    EXPECT_EQ(script.Started(), 1);
    TbqReadLocker lock(&m_Unit->GetProject());
    EXPECT_EQ(m_Unit->GetProject().lens.hfov, 97.5);
    EXPECT_EQ(m_Unit->GetProject().lens.a, 0.01);
    EXPECT_EQ(m_Unit->GetProject().shift.first, 3);
    // The lens brings its angle, distortion and shift, but the multiplier belongs to the camera
    // and must not be overwritten.
    EXPECT_EQ(m_Unit->GetProject().lens.focalLengthMultiplier, multiplier) << "the camera's crop factor stays";
}

TEST_F(PresenterRoutesTest, BracketedExposuresAnswersLinkModeAndMethod)
{
    for (const bool ok : {true, false})
    {
        // Both start at 0 in each round, and the dialog is then moved to the answers that give 1.
        // OK must therefore return 1 and 1, while after Cancel the caller's variables must still
        // be 0.
        int linkMode = 0;
        int hdrMethod = 0;
        ModalScript script({[&](wxDialog& dialog) {
            auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow(kBracketedLinkModeId));
            ASSERT_NE(choice, nullptr);
            EXPECT_EQ(Utf8(choice->GetString(2)), "不启用 HDR 模式");
            EXPECT_EQ(Utf8(dialog.FindWindow(kBracketedTrueHdrId)->GetLabel()), "真正的 HDR");
            choice->SetSelection(1);
            dynamic_cast<wxRadioButton*>(dialog.FindWindow(kBracketedFusionId))->SetValue(true);
            ClickButton(dialog, ok ? wxID_OK : wxID_CANCEL);
        }});
        EXPECT_EQ(ShowBracketedExposuresDialog(nullptr, "x", linkMode, hdrMethod), ok);
        EXPECT_EQ(linkMode, ok ? 1 : 0);
        EXPECT_EQ(hdrMethod, ok ? 1 : 0);
    }
}
}
