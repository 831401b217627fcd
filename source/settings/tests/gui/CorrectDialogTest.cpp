// The Correct command's dialog: the four ids it returns, the overwrite choice forced off where
// it is not offered, the quality taken to the nearest integer and left alone for TIFF sources,
// its place kept in the options file, and the data unit's Correct command reaching it through
// the stand-in Panorama Tools library.
#include "CorrectDialog.h"
#include "FakePano13Loader.h"
#include "NumberFieldRefusals.h"
#include "SettingsTestSupport.h"
#include "TbqConfig.h"
#include "TbqConfigFile.h"
#include "TorxProject.h"
#include "TvkException.h"

#include <wx/radiobut.h>

#include <gtest/gtest.h>

namespace
{
class CorrectDialogTest : public SettingsFixture
{
protected:
    TvkMemBitmap m_Source = RowAShot("IMG_100.jpg");
    TvkMemBitmap m_Corrected = RowAShot("IMG_101.jpg");
};

// One run of the dialog: what it is opened with, what the script does in it, and what must come
// back.
struct CorrectCase
{
    const char* name;
    int button;
    bool overwriteOffered;
    bool qualityShown;
    bool overwriteIn;
    // When false, the script picks the "copy" button instead, so one of the two is set in every
    // case.
    bool tickOverwrite;
    const char* typedQuality;
    int result;
    bool overwriteOut;
    int qualityOut;
};

TEST_F(CorrectDialogTest, ButtonsChoicesAndQuality)
{
    // 87.6 must come back as 88 and 87.4 as 87, which tells rounding from truncation. Skip and
    // Cancel tick overwrite and type 50, yet false and 100 must survive. With overwriting not
    // offered, true goes in and false must come out.
    const std::vector<CorrectCase> cases = {
        {"save copy", wxID_YES, true, true, false, false, "100", wxID_YES, false, 100},
        {"save overwriting", wxID_YES, true, true, false, true, "87.6", wxID_YES, true, 88},
        {"save all", wxID_YESTOALL, true, true, false, true, "87.4", wxID_YESTOALL, true, 87},
        {"skip keeps the answers", wxID_NO, true, true, false, true, "50", wxID_NO, false, 100},
        {"cancel keeps the answers", wxID_CANCEL, true, true, false, true, "50", wxID_CANCEL, false, 100},
        {"overwrite not offered", wxID_YES, false, true, true, true, "90", wxID_YES, false, 90},
        {"no quality for TIFF", wxID_YES, true, false, true, false, "10", wxID_YES, false, 100},
    };
    for (const CorrectCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool overwrite = c.overwriteIn;
        // Every case starts at 100, so an expected 100 after other text was typed means that the
        // field was ignored.
        int quality = 100;
        ModalScript script({[&](wxDialog& dialog) {
            auto* overwriteButton = Named<wxRadioButton>(&dialog, "overwrite");
            EXPECT_EQ(overwriteButton->IsEnabled(), c.overwriteOffered);
            // A caller's wish to overwrite shows in the dialog only if overwriting is offered.
            EXPECT_EQ(overwriteButton->GetValue(), c.overwriteIn && c.overwriteOffered);
            EXPECT_EQ(Named<wxWindow>(&dialog, "quality")->IsShown(), c.qualityShown);
            if (c.tickOverwrite)
                overwriteButton->SetValue(true);
            else
                Named<wxRadioButton>(&dialog, "copy")->SetValue(true);
            // The text is typed even where the field is hidden: the TIFF case enters 10 and must
            // still return 100.
            Type(&dialog, "quality", c.typedQuality);
            ClickButton(dialog, c.button);
        }});
        const int result = ShowCorrectDialog(nullptr, m_Source, m_Corrected, c.overwriteOffered, c.qualityShown,
                                             overwrite, quality, m_Unit->GetConfig());
        // Shows that the dialog really opened; otherwise the checks inside the script would be
        // skipped unnoticed.
        EXPECT_EQ(script.Started(), 1);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(overwrite, c.overwriteOut);
        EXPECT_EQ(quality, c.qualityOut);
    }
}

TEST_F(CorrectDialogTest, QualityOutOfRangeKeepsTheDialogOpen)
{
    bool overwrite = false;
    int quality = 70;
    std::vector<RecordedMessage> shown;
    ModalScript script({[&](wxDialog& dialog) {
        // 100.6 is over the limit of 100 whether or not it is rounded first.
        Type(&dialog, "quality", "100.6");
        // The refusal is a modal message box inside the click, so the click has to run under
        // wxTEST_DIALOG, which answers the box and lets it return.
        wxTEST_DIALOG(ClickButton(dialog, wxID_YES), RecordMessageBox(shown, wxID_OK));
        EXPECT_TRUE(dialog.IsModal()) << "still open";
        // The refused save left the dialog running, so the script must close it or the outer call
        // would not return.
        ClickButton(dialog, wxID_CANCEL);
    }});
    EXPECT_EQ(ShowCorrectDialog(nullptr, m_Source, m_Corrected, true, true, overwrite, quality, m_Unit->GetConfig()),
              wxID_CANCEL);
    // An assertion, since the next line reads the first element.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(Utf8(shown[0].message), "值应该不大于 100");
    EXPECT_EQ(quality, 70);
}

TEST_F(CorrectDialogTest, RefusedQualitiesLeaveTheQualityAsItWas)
{
    // -1 and 101 lie one step outside the accepted range of 0 to 100, each with the message it
    // must bring up.
    const NumberFieldRange quality{0, "quality", "-1", "值应该不少于 0", "101", "值应该不大于 100"};
    bool overwrite = false;
    int taken = 70;
    ModalScript script({[&](wxDialog& dialog) {
        ExpectRefusals(dialog, quality, {wxID_YES, wxID_CANCEL});
        // After the refusals a plain save must still succeed and return the 70 passed in, so no
        // refused entry has stuck.
        ClickButton(dialog, wxID_YES);
    }});
    EXPECT_EQ(ShowCorrectDialog(nullptr, m_Source, m_Corrected, true, true, overwrite, taken, m_Unit->GetConfig()),
              wxID_YES);
    EXPECT_EQ(taken, 70);
}

// The dialog's place reaches the options file under its form name whichever button closes it,
// as it was while shown.
TEST_F(CorrectDialogTest, ItsPlaceIsKeptUnderItsFormName)
{
    for (const int button : {wxID_YES, wxID_NO, wxID_CANCEL})
    {
        SCOPED_TRACE(button);
        bool overwrite = false;
        int quality = 100;
        wxRect shownRect;
        ModalScript script({[&](wxDialog& dialog) {
            // Position and width depend on the button id, so values left by an earlier pass cannot
            // satisfy a later one. With wxWidgets' ids 5103, 5104 and 5101 the left edge is asked
            // to be 37, 38 and 42, and the width 643, 644 and 641.
            dialog.SetSize(37 + button % 7, 41, 640 + button % 5, 420);
            // The rectangle is read back rather than assumed, as the window system may adjust what
            // was asked for.
            shownRect = dialog.GetRect();
            ClickButton(dialog, button);
        }});
        ShowCorrectDialog(nullptr, m_Source, m_Corrected, true, true, overwrite, quality, m_Unit->GetConfig());
        ASSERT_EQ(script.Started(), 1);
        // The values must be written out before the store is read back.
        m_Unit->GetConfig().Flush();
        TbqConfigValues stored = ReadStore();
        const wxString prefix = wxString::FromUTF8("FormPos/修正对话框/");
        const std::pair<const char*, int> expected[] = {{"Left", shownRect.x},
                                                        {"Top", shownRect.y},
                                                        {"Width", shownRect.width},
                                                        {"Height", shownRect.height}};
        for (const auto& [key, value] : expected)
        {
            SCOPED_TRACE(key);
            // Stops at a missing key, before the lookup below can run on it.
            ASSERT_EQ(stored.count(prefix + key), 1u);
            EXPECT_EQ(stored[prefix + key].AsInt(), value);
        }
    }
}

// The data unit's Correct command over the stand-in library: its dialog is this one, a save
// writes the corrected copy the project then names, Cancel ends the command with the project
// unchanged.
class CorrectCommandDialogTest : public CorrectDialogTest
{
protected:
    void SetUp() override
    {
        CorrectDialogTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before going on.
        if (IsSkipped())
            return;
        m_Fake->reset();
        // A 2 x 2 RGB result.
        m_Fake->answers()->correctionBitsPerPixel = 24;
        // The stand-in names no version.
        WriteStore({{"CheckCompatiblePano12", false}});
        TorxDataUnitServices services = Services();
        services.pano12Library = wxString::FromUTF8(FAKE_PANO13_PATH);
        // An empty callback, so no settings question comes up ahead of the dialog under test.
        services.askCorrectionSettings = [](TbqPano12Library&) {};
        // Replaces the fixture's unit last, once the option is stored and the services are filled
        // in.
        m_Unit = std::make_unique<TorxDataUnit>(false, services);
    }

    ScopedFakeLibrary m_Fake;
};

TEST_F(CorrectCommandDialogTest, TheCommandAsksThroughTheDialog)
{
    // The command works on a copy in the test's own folder, so what it writes stays out of the
    // example pictures.
    const std::string photo = m_Folder.Native("IMG_102.jpg");
    std::filesystem::copy_file(oracle::SourcePath("examples/rowA/IMG_102.jpg"), photo);
    for (const int button : {wxID_CANCEL, wxID_YES})
    {
        SCOPED_TRACE(button);
        {
            // The inner block releases the update lock before the command runs. Clearing the list
            // first gives each pass exactly one image, at the index 0 passed below.
            TbqUpdateLocker lock(&m_Unit->GetProject());
            m_Unit->GetProject().images.clear();
            m_Unit->GetProject().AppendImage()->fileName.Set(wxString::FromUTF8(photo));
        }
        ModalScript script({[&](wxDialog& dialog) {
            // The pointer form of dynamic_cast gives null for any other dialog, so a different one
            // fails here with its title.
            EXPECT_NE(dynamic_cast<CorrectDialog*>(&dialog), nullptr) << dialog.GetTitle();
            EXPECT_TRUE(Named<wxRadioButton>(&dialog, "overwrite")->IsEnabled()) << "a JPEG may be overwritten";
            Named<wxRadioButton>(&dialog, "copy")->SetValue(true);
            ClickButton(dialog, button);
        }});
        if (button == wxID_CANCEL)
        {
            // Cancel leaves the command as a TvkAbort exception, not as a return value.
            EXPECT_THROW(m_Unit->CorrectImages(m_Top->Get(), {0}), TvkAbort);
        }
        else
        {
            m_Unit->CorrectImages(m_Top->Get(), {0});
        }
        EXPECT_EQ(script.Started(), 1);
        // The project is read under its lock, taken only after the command has returned.
        TbqReadLocker lock(&m_Unit->GetProject());
        const std::string named = m_Unit->GetProject().images[0]->fileName.Get().utf8_string();
        if (button == wxID_CANCEL)
        {
            EXPECT_EQ(named, photo);
        }
        else
        {
            // After a save the project must name another file, and that file must exist on disk.
            EXPECT_NE(named, photo);
            EXPECT_TRUE(std::filesystem::exists(named)) << named;
        }
        // Checked on both passes: choosing "copy" must not remove the source either.
        EXPECT_TRUE(std::filesystem::exists(photo)) << "the photograph stays";
    }
}
}
