// The panorama detection settings dialog: rows shown per mode, the dialog's height following
// them, the linked boxes with their limits and blank focal lengths, OK only for an existing
// folder, the folder chooser, and the settings replaced only on OK.
#include "DetectPanoramaSettingsDialog.h"
#include "DialogTestSupport.h"
#include "FileTestSupport.h"
#include "NumberFieldRefusals.h"
#include "Screenshot.h"
#include "TbqConfig.h"
#include "TorxDataUnit.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <map>

namespace
{
// Folder choosers answered from a queue (Cancel once it is empty) and recorded.
class FolderPresenter : public ChoosingPresenter
{
public:
    // The request is recorded before the queue is looked at, so a chooser that ends in Cancel is
    // counted too. On Cancel folder stays as the caller passed it.
    bool PresentFolderDialog(const TbqFolderDialogRequest& request, wxString& folder) override
    {
        folderRequests.push_back(request);
        if (folders.empty())
            return false;
        folder = folders.front();
        folders.pop_front();
        return true;
    }

    // Answers for the coming choosers, taken from the front, one for each chooser shown.
    std::deque<wxString> folders;
    std::vector<TbqFolderDialogRequest> folderRequests;
};

// The settings the tests start from. The -1 in minFocalLength stands for no bound and shows as an
// empty box. Fields not set here, such as sameIso, keep the defaults of TorxBatchFinderSettings,
// and BoxesStoreWithinTheirLimits counts on sameIso being true.
TorxBatchFinderSettings Settings(const wxString& folder)
{
    TorxBatchFinderSettings settings;
    settings.mode = 1;
    settings.sourceFolder = folder;
    settings.numImagesPerProject = 3;
    settings.secondsBetweenShots = 7;
    settings.minFocalLength = -1;
    settings.maxFocalLength = 24;
    settings.sameAperture = false;
    settings.imageExtensions = {"jpg"};
    return settings;
}

class DetectSettingsDialogTest : public ShownDialogFixture<DetectPanoramaSettingsDialog>
{
protected:
    DetectPanoramaSettingsDialog* Make(wxWindow* parent) override
    {
        auto* dialog = new DetectPanoramaSettingsDialog;
        dialog->Create(parent, m_Unit.get(), kDetectPanoramaSettingsId, "detect", wxDefaultPosition, wxSize(400, 300),
                       wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        // The record is filled after Create has built the dialog, and the boxes are still expected
        // to show these values, for example 3 images and 24 as the upper focal length. The source
        // folder is a real one, so that OK starts enabled.
        dialog->GetRecord().settings.Assign(Settings(m_Folder.Path()), &dialog->GetRecord());
        return dialog;
    }

    // Switches the mode as a user's choice would. SetSelection alone sends no event in wxWidgets,
    // so the choice event is built by hand and carries the same mode; without it the dialog would
    // not learn of the change. Returns once the dialog's height fits the rows now shown.
    void ChooseMode(int mode)
    {
        auto* choice = static_cast<wxChoice*>(Control(kDetectModeId));
        choice->SetSelection(mode);
        wxCommandEvent event(wxEVT_CHOICE, kDetectModeId);
        event.SetEventObject(choice);
        event.SetInt(mode);
        choice->GetEventHandler()->ProcessEvent(event);
        // The X server's answer to an earlier resize can arrive after this one was asked for;
        // the dialog has followed its rows once its client area holds exactly what they need.
        PumpUntil([this] { return m_Dialog->GetClientSize().y == m_Dialog->GetSizer()->GetMinSize().y; },
                  "the dialog fitted to its rows");
    }
    std::string Text(int id) const { return Utf8(static_cast<wxTextCtrl*>(Control(id))->GetValue()); }
    // The dialog's own record, which takes accepted entries at once, before OK is pressed.
    const TorxBatchFinderSettings& Working() { return m_Dialog->GetRecord().settings; }

    TemporaryFolder m_Folder;
    FolderPresenter m_Folders;
};

TEST_F(DetectSettingsDialogTest, EachModeShowsItsRowsAndTheHeightFollows)
{
    struct ModeCase
    {
        int mode;
        std::map<int, bool> shown;
    };
    // The controls whose presence depends on the mode. The source folder box is not among them, as
    // it has to be visible in each mode and is checked on its own.
    const std::vector<int> optional = {kDetectImagesLabelId,      kDetectImagesId,          kDetectOrMoreId,
                                       kDetectSecondsLabelId,     kDetectSecondsId,         kDetectFocalLengthLabelId,
                                       kDetectMinFocalLengthId,   kDetectMaxFocalLengthId,  kDetectSameFocalLengthId,
                                       kDetectSameExposureTimeId, kDetectSameApertureId,    kDetectSameIsoId};
    // Builds a full map over the optional controls, with false for those not named. This way a
    // control that stays visible by mistake fails as well: only({}) expects all twelve to be
    // hidden.
    auto only = [&](std::set<int> visible) {
        std::map<int, bool> shown;
        for (const int id : optional)
            shown[id] = visible.count(id) > 0;
        return shown;
    };
    // Mode 0 comes a second time after mode 2, so the dialog has to hide rows and shrink again,
    // not just grow.
    const ModeCase cases[] = {
        {0, only({})},
        {1, only({kDetectImagesLabelId, kDetectImagesId})},
        {2, only(std::set<int>(optional.begin(), optional.end()))},
        {0, only({})},
    };
    std::map<int, int> heights;
    for (const ModeCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ChooseMode(c.mode);
        EXPECT_EQ(Working().mode, c.mode);
        for (const auto& [id, shown] : c.shown)
            EXPECT_EQ(Control(id)->IsShown(), shown) << id;
        EXPECT_TRUE(Control(kDetectSourceFolderId)->IsShown());
        // The display's answer to an earlier size may come after the new one was set.
        EXPECT_TRUE(PumpUntil(
            [this] { return m_Dialog->GetSize().y == m_Dialog->GetSizer()->ComputeFittingWindowSize(m_Dialog).y; },
            "the mode's height"));
        const int height = m_Dialog->GetSize().y;
        // Only the second visit to mode 0 gets in here; the first visit to a mode just stores its
        // height.
        if (heights.count(c.mode))
        {
            EXPECT_EQ(height, heights[c.mode]) << "the same rows, the same height";
        }
        heights[c.mode] = height;
    }
    // More rows have to make a taller dialog: none of the optional controls in mode 0, the image
    // count in mode 1, all of them in mode 2.
    EXPECT_LT(heights[0], heights[1]);
    EXPECT_LT(heights[1], heights[2]);
}

TEST_F(DetectSettingsDialogTest, BoxesStoreWithinTheirLimits)
{
    EXPECT_EQ(Text(kDetectMinFocalLengthId), "") << "no lower bound shows empty";
    EXPECT_EQ(Text(kDetectMaxFocalLengthId), "24");
    EXPECT_EQ(Text(kDetectImagesId), "3");
    EXPECT_EQ(static_cast<wxChoice*>(Control(kDetectModeId))->GetSelection(), 1);
    EXPECT_FALSE(static_cast<wxCheckBox*>(Control(kDetectSameApertureId))->GetValue());
    EXPECT_TRUE(static_cast<wxCheckBox*>(Control(kDetectSameIsoId))->GetValue());
    // Mode 2 shows the seconds and focal length boxes, which mode 1 hides, before anything is
    // typed into them.
    ChooseMode(2);

    struct Entry
    {
        int id;
        const char* typed;
        const char* message; // empty: accepted
    };
    // The entries run in this order on one dialog, so the last accepted text of each box decides
    // the values checked after the loop. The limits are inclusive: 1 image and 0 seconds are
    // taken, while 0 images and -1 seconds bring up a message.
    const Entry entries[] = {
        {kDetectImagesId, "0", "值应该不少于 1"},
        {kDetectImagesId, "x", "x 是无效的数字"},
        {kDetectSecondsId, "-1", "值应该不少于 0"},
        {kDetectSecondsId, "0", ""},
        {kDetectMaxFocalLengthId, "", ""},
        {kDetectMinFocalLengthId, "-0.5", "值应该不少于 0"},
        {kDetectMinFocalLengthId, "17.5", ""},
        {kDetectImagesId, "1", ""},
    };
    for (const Entry& e : entries)
    {
        const std::vector<RecordedMessage> shown = EnterText(Control(e.id), wxString::FromUTF8(e.typed));
        if (*e.message)
        {
            // This has to stop the test when it fails, because the next line reads the first
            // message.
            ASSERT_EQ(shown.size(), 1u) << e.typed;
            EXPECT_EQ(Utf8(shown[0].message), e.message);
        }
        else
        {
            EXPECT_TRUE(shown.empty()) << e.typed;
        }
    }
    EXPECT_EQ(Working().numImagesPerProject, 1);
    EXPECT_EQ(Working().secondsBetweenShots, 0);
    EXPECT_EQ(Working().maxFocalLength, -1) << "an empty box is no bound";
    EXPECT_EQ(Working().minFocalLength, 17.5);
}

TEST_F(DetectSettingsDialogTest, OkWaitsForAnExistingFolder)
{
    wxWindow* ok = Control(kDetectOkId);
    // Enabled from the start, since the record came with the path of an existing temporary folder.
    EXPECT_TRUE(ok->IsEnabled());
    for (const char* typed : {"   ", "/no/such/folder"})
    {
        EnterText(Control(kDetectSourceFolderId), typed);
        EXPECT_FALSE(ok->IsEnabled()) << typed;
    }
    // One answer for two clicks on the browse button: the first click receives this folder, the
    // second finds the queue empty and is cancelled.
    m_Folders.folders.push_back(m_Folder.Path());
    ClickButton(*m_Dialog, kDetectBrowseId);
    EXPECT_TRUE(ok->IsEnabled());
    EXPECT_EQ(Text(kDetectSourceFolderId), m_Folder.Native());
    ClickButton(*m_Dialog, kDetectBrowseId);
    EXPECT_EQ(Text(kDetectSourceFolderId), m_Folder.Native()) << "Cancel changes nothing";
    // The cancelled chooser is recorded too, hence two requests.
    ASSERT_EQ(m_Folders.folderRequests.size(), 2u);
    const TbqFolderDialogRequest& request = m_Folders.folderRequests[0];
    EXPECT_EQ(request.parent, m_Dialog);
    EXPECT_EQ(Utf8(request.prompt), "选定源图像文件夹:");
    // The chooser is asked to start from the text typed last, even though no such folder exists.
    EXPECT_EQ(request.folder, "/no/such/folder");
    EXPECT_EQ(request.name, "wxDirCtrl");
}

TEST_F(DetectSettingsDialogTest, ModeTwoPicture)
{
    // Made in mode 2 before it shows: a window resized while shown reaches the screen later
    // than the toolkit reports.
    DestroyDialog();
    // m_Dialog has to point to the new dialog before ChooseMode, whose wait reads the client size
    // through it.
    m_Dialog = Make(m_Top->Get());
    ChooseMode(2);
    m_Dialog->Show();
    TAKE_SCREENSHOT(m_Dialog, "detect_settings_mode2");
}

// The dialog as the builder shows it: Cancel keeps the settings, OK replaces them all.
class ShowDetectSettingsTest : public DialogFixture
{
protected:
    TemporaryFolder m_Folder;
};

TEST_F(ShowDetectSettingsTest, OnlyOkReplacesTheSettings)
{
    ScopedTopFrame top;
    TemporaryFolder other;
    // Both passes make the same edits and differ only in the closing button. Cancel therefore
    // shows that the edits stay in the dialog until OK hands them over.
    for (const int button : {kDetectCancelId, kDetectOkId})
    {
        SCOPED_TRACE(button);
        TorxBatchFinderSettings settings = Settings(m_Folder.Path());
        // The script has to be in place before the dialog is shown, because the modal call below
        // returns only after the script has clicked a button.
        ModalScript script;
        script.Add([&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetId(), kDetectPanoramaSettingsId);
            EXPECT_EQ(Utf8(dialog.GetTitle()), "检测全景图设置");
            auto* choice = static_cast<wxChoice*>(dialog.FindWindow(kDetectModeId));
            choice->SetSelection(2);
            wxCommandEvent event(wxEVT_CHOICE, kDetectModeId);
            event.SetEventObject(choice);
            event.SetInt(2);
            choice->GetEventHandler()->ProcessEvent(event);
            EnterText(dialog.FindWindow(kDetectSourceFolderId), other.Path());
            EnterText(dialog.FindWindow(kDetectSecondsId), "30");
            EnterText(dialog.FindWindow(kDetectMinFocalLengthId), "10");
            auto* iso = static_cast<wxCheckBox*>(dialog.FindWindow(kDetectSameIsoId));
            // As with the choice, SetValue sends no event, so the tick event is processed by hand.
            iso->SetValue(false);
            wxCommandEvent tick(wxEVT_CHECKBOX, kDetectSameIsoId);
            tick.SetEventObject(iso);
            tick.SetInt(0);
            iso->GetEventHandler()->ProcessEvent(tick);
            ClickButton(dialog, button);
        });
        const bool ok = ShowDetectPanoramaSettingsDialog(top.Get(), settings, m_Unit.get());
        EXPECT_EQ(script.Started(), 1);
        EXPECT_EQ(ok, button == kDetectOkId);
        // Built afresh instead of copied from settings, so a change that slips through on Cancel
        // is noticed. After OK the five edited fields differ, and the others, such as the image
        // count of 3, must come through untouched.
        TorxBatchFinderSettings expected = Settings(m_Folder.Path());
        if (ok)
        {
            expected.mode = 2;
            expected.sourceFolder = other.Path();
            expected.secondsBetweenShots = 30;
            expected.minFocalLength = 10;
            expected.sameIso = false;
        }
        EXPECT_EQ(settings.mode, expected.mode);
        EXPECT_EQ(settings.sourceFolder, expected.sourceFolder);
        EXPECT_EQ(settings.numImagesPerProject, expected.numImagesPerProject);
        EXPECT_EQ(settings.secondsBetweenShots, expected.secondsBetweenShots);
        EXPECT_EQ(settings.minFocalLength, expected.minFocalLength);
        EXPECT_EQ(settings.maxFocalLength, expected.maxFocalLength);
        EXPECT_EQ(settings.sameFocalLength, expected.sameFocalLength);
        EXPECT_EQ(settings.sameAperture, expected.sameAperture);
        EXPECT_EQ(settings.sameIso, expected.sameIso);
        EXPECT_EQ(settings.imageExtensions, expected.imageExtensions);
        PumpPending();
        // The window's width is kept in the configuration whichever button closes the dialog; the
        // Cancel pass comes first and shows that OK is not needed for it.
        EXPECT_TRUE(m_Unit->GetConfig().HasValue("FormPos/DetectPanoramaSettings/Width"));
    }
}

// Every box shown (grouping by time), each in a showing of its own ended with OK: the counts
// take every whole number of 32 bits from their least on, the focal lengths every finite one;
// what OK hands back is what came in.
TEST_F(ShowDetectSettingsTest, RefusedNumbersLeaveTheSettingsAsTheyWere)
{
    ScopedTopFrame top;
    // Each box gets a text below its least value and one too large for its type. 2147483648 is one
    // more than the largest signed 32 bit number, and 1e309 lies beyond the largest finite double,
    // about 1.8e308, so both are refused as not being numbers.
    const NumberFieldRange ranges[] = {
        {kDetectImagesId, "", "0", "值应该不少于 1", "2147483648", NotANumber("2147483648")},
        {kDetectSecondsId, "", "-1", "值应该不少于 0", "99999999999", NotANumber("99999999999")},
        {kDetectMinFocalLengthId, "", "-1", "值应该不少于 0", "1e309", NotANumber("1e309")},
        {kDetectMaxFocalLengthId, "", "-0.5", "值应该不少于 0", "1e309", NotANumber("1e309")},
    };
    TorxBatchFinderSettings before = Settings(m_Folder.Path());
    // Mode 2 makes the four boxes visible, and a lower focal length of 10 gives that box a number
    // to keep where -1 would leave it empty.
    before.mode = 2;
    before.minFocalLength = 10;
    for (const NumberFieldRange& range : ranges)
    {
        SCOPED_TRACE("box " + std::to_string(range.id));
        TorxBatchFinderSettings settings = before;
        // OK follows the refusals in the same showing, so a refused number that had reached the
        // record would come back in settings.
        ModalScript script({[&](wxDialog& shown) {
            ExpectRefusals(shown, range, {kDetectOkId, kDetectCancelId});
            ClickButton(shown, kDetectOkId);
        }});
        EXPECT_TRUE(ShowDetectPanoramaSettingsDialog(top.Get(), settings, m_Unit.get()));
        EXPECT_EQ(settings.numImagesPerProject, before.numImagesPerProject);
        EXPECT_EQ(settings.secondsBetweenShots, before.secondsBetweenShots);
        EXPECT_EQ(settings.minFocalLength, before.minFocalLength);
        EXPECT_EQ(settings.maxFocalLength, before.maxFocalLength);
    }
}
}
