// The file-format options dialog over the rowA project: the record of each format with its
// controls, an accepted edit written back under the project's write lock into the right
// record alone, Cancel and Radiance HDR leaving the project as it was.
#include "FileFormatOptionsDialog.h"
#include "QtvrPanelRanges.h"
#include "QTVRSettingsPanel.h"
#include "SettingsTestSupport.h"
#include "TorxProject.h"

#include <wx/checkbox.h>
#include <wx/choice.h>

#include <gtest/gtest.h>

namespace
{
// These tests edit format options in the dialog and then compare whole settings structs of the
// project, so a write to a wrong field or record is noticed as well as a missing one. Setting a
// wxWidgets choice or check box from code sends no event, so Select and Tick send the event a
// user's click would cause. The fixture listens to the project and notes each change with its key
// and the write nesting at that moment. SetFormats picks the record to edit and empties that list,
// so it comes after other preparation and before the dialog.
void Select(wxWindow* control, int index)
{
    auto* choice = static_cast<wxChoice*>(control);
    choice->SetSelection(index);
    wxCommandEvent select(wxEVT_CHOICE, choice->GetId());
    select.SetEventObject(choice);
    select.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(select);
}

// SetValue changes the box without notifying anyone, so the event is built by hand. Its integer
// carries the new state, which is what IsChecked reads in a handler.
void Tick(wxWindow* control, bool ticked)
{
    auto* box = static_cast<wxCheckBox*>(control);
    box->SetValue(ticked);
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    click.SetInt(ticked);
    box->GetEventHandler()->ProcessEvent(click);
}

// One change as the listener saw it. The key is the address of the changed record inside the
// project, so it is compared with addresses and not followed.
struct WriteRecord
{
    const void* key = nullptr;
    int writeNesting = 0;
};

// Adds a listener to the rowA project for the length of each test. The listener holds a bare
// pointer to the fixture, so it must be taken off before the fixture goes.
class FileFormatOptionsDialogTest : public RowASettingsFixture
{
protected:
    void SetUp() override
    {
        RowASettingsFixture::SetUp();
        // A skip raised in the base set-up only returns from that function, so this one has to
        // stop by itself before it touches the project.
        if (IsSkipped())
            return;
        // The first argument is null instead of one field's address, and changes to different
        // records arrive through this one registration. RemoveListener must be given the same
        // three arguments.
        Project().AddListener(nullptr, &FileFormatOptionsDialogTest::OnChanged, this);
    }

    void TearDown() override
    {
        // After a skipped set-up there may be no unit and so no project to remove the listener
        // from. The removal comes before the base tear-down, while the project can still be
        // reached.
        if (m_Unit)
            Project().RemoveListener(nullptr, &FileFormatOptionsDialogTest::OnChanged, this);
        RowASettingsFixture::TearDown();
    }

    // Sets both format numbers, though a dialog goes by only one of them: the output type, or the
    // HDR format when it is opened for HDR. Changes noted up to here are dropped, so m_Changes
    // then holds only what the dialog causes.
    void SetFormats(int outputFileType, int hdrFileFormat)
    {
        Project().SetInt(&Project().outputSettings.outputFileType, outputFileType);
        Project().SetInt(&Project().hdrSettings.fileFormat, hdrFileFormat);
        m_Changes.clear();
    }

    // Static because the project calls a plain function with an untyped pointer, which is the
    // fixture given at registration. The nesting is read here, during the notification, since the
    // lock is gone by the time the dialog has returned.
    static void OnChanged(void* test, const void* key)
    {
        auto* self = static_cast<FileFormatOptionsDialogTest*>(test);
        self->m_Changes.push_back({key, self->Project().GetWriteNesting()});
    }

    std::vector<WriteRecord> m_Changes;
};

// A pair of format numbers, with hdr saying which of them counts, and the record and control ids
// expected for it. For {true, 0, 3} the output type 0 is ignored and the HDR format 3 leads to the
// Exr record.
struct FormatCase
{
    bool hdr;
    int outputFileType;
    int hdrFileFormat;
    TorxFormatRecord record;
    std::vector<int> controls;
};

TEST_F(FileFormatOptionsDialogTest, EachFormatShowsOneControlPerFieldOfItsRecord)
{
    const std::vector<int> tiff = {kFormatDepthId, kFormatCompressionId, kFormatAlphaId};
    const std::vector<int> psd = {kFormatDepthId, kFormatCompressionId, kFormatLayoutId};
    // Output types 2 and 3 share the Psd record, as do HDR formats 1 and 2, so the record does not
    // follow one to one from the format number.
    const std::vector<FormatCase> cases = {
        {false, 0, 4, TorxFormatRecord::Jpeg, {kFormatJpegQualityId, kFormatProgressiveId}},
        {false, 1, 4, TorxFormatRecord::Tiff, tiff},
        {false, 2, 4, TorxFormatRecord::Psd, psd},
        {false, 3, 4, TorxFormatRecord::Psd, psd},
        {false, 4, 4, TorxFormatRecord::Qtvr, {kFormatQtvrPanelId}},
        {true, 0, 0, TorxFormatRecord::Tiff, tiff},
        {true, 0, 1, TorxFormatRecord::Psd, psd},
        {true, 0, 2, TorxFormatRecord::Psd, psd},
        {true, 0, 3, TorxFormatRecord::Exr, {kFormatAlphaId}},
    };
    // Each id is looked up for each format, so a control that belongs to another record fails the
    // test just as a missing one does.
    const std::vector<int> all = {kFormatJpegQualityId, kFormatProgressiveId, kFormatDepthId,    kFormatCompressionId,
                                  kFormatAlphaId,       kFormatLayoutId,      kFormatQtvrPanelId};
    for (const FormatCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.hdr) + " " + std::to_string(c.outputFileType) + " " +
                     std::to_string(c.hdrFileFormat));
        SetFormats(c.outputFileType, c.hdrFileFormat);
        FileFormatOptionsDialog dialog(m_Top->Get(), &Project(), c.hdr);
        EXPECT_EQ(dialog.GetRecord(), c.record);
        for (int id : all)
        {
            const bool wanted = std::find(c.controls.begin(), c.controls.end(), id) != c.controls.end();
            EXPECT_EQ(dialog.FindWindow(id) != nullptr, wanted) << id;
        }
        if (c.record == TorxFormatRecord::Qtvr)
        {
            // The id alone would also match some other window, so the cast makes sure that the
            // QuickTime VR panel itself stands there.
            EXPECT_NE(dynamic_cast<QTVRSettingsPanel*>(dialog.FindWindow(kFormatQtvrPanelId)), nullptr);
            // All rows stay visible in this dialog.
            EXPECT_TRUE(dialog.FindWindow(kQtvrInitialPanId)->IsShown());
            EXPECT_TRUE(dialog.FindWindow(kQtvrQualityId)->IsShown());
        }
    }
}

TEST_F(FileFormatOptionsDialogTest, AcceptedJpegQualityReachesTheProjectUnderItsWriteLock)
{
    SetFormats(0, 4);
    const TorxOutputSettings before = Project().outputSettings;
    // Both edits below must differ from the starting record. With progressive already set or a
    // quality of 87, a lost write would pass unnoticed.
    ASSERT_FALSE(before.jpegParams.progressive);
    ASSERT_NE(before.jpegParams.quality, 87);
    FileFormatOptionsDialog* dialog = new FileFormatOptionsDialog(m_Top->Get(), &Project(), false);
    EXPECT_EQ(Utf8(static_cast<wxTextCtrl*>(dialog->FindWindow(kFormatJpegQualityId))->GetValue()),
              std::to_string(before.jpegParams.quality));
    const int result = RunModal(*dialog, [](wxDialog& shown) {
        // EnterText hands back the refusals the entry caused, so an empty result means that 87 was
        // taken.
        EXPECT_TRUE(EnterText(shown.FindWindow(kFormatJpegQualityId), "87").empty());
        Tick(shown.FindWindow(kFormatProgressiveId), true);
        ClickButton(shown, wxID_OK);
    });
    dialog->Destroy();
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(Project().outputSettings.jpegParams, (TorxJpegParams{true, 87}));
    TorxOutputSettings expected = before;
    expected.jpegParams = {true, 87};
    EXPECT_EQ(Project().outputSettings, expected) << "only the JPEG record changes";
    // Two fields were edited, yet one change is expected: the record is written as a whole, and
    // its own address is the key.
    ASSERT_EQ(m_Changes.size(), 1u);
    EXPECT_EQ(m_Changes[0].key, &Project().outputSettings.jpegParams);
    EXPECT_EQ(m_Changes[0].writeNesting, 1) << "written under the project's write lock";
}

TEST_F(FileFormatOptionsDialogTest, HdrTiffEditGoesToTheHdrRecordOnly)
{
    // Both formats are TIFF here, so the LDR TIFF record is the one a mixed-up write would hit.
    // The comparison of the output settings at the end would show it.
    SetFormats(1, 0);
    const TorxOutputSettings output = Project().outputSettings;
    TorxTiffParams expected = Project().hdrSettings.tiffParams;
    expected.compression = 2;
    expected.alpha = 3;
    expected.depth = 2;
    bool confirmed = false;
    {
        ModalScript script({[](wxDialog& shown) {
            Select(shown.FindWindow(kFormatCompressionId), 2);
            Select(shown.FindWindow(kFormatAlphaId), 3);
            Select(shown.FindWindow(kFormatDepthId), 2);
            ClickButton(shown, wxID_OK);
        }});
        confirmed = ShowFileFormatOptionsDialog(m_Top->Get(), &Project(), true);
    }
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(Project().hdrSettings.tiffParams, expected);
    EXPECT_EQ(Project().outputSettings, output);
}

TEST_F(FileFormatOptionsDialogTest, CancelAndRadianceLeaveTheProjectAsItWas)
{
    // Output type 2 gives the first half a PSD record to edit, and HDR format 4 is Radiance for
    // the second half.
    SetFormats(2, 4);
    const TorxOutputSettings output = Project().outputSettings;
    const TorxHdrSettings hdr = Project().hdrSettings;
    {
        ModalScript script({[](wxDialog& shown) {
            Select(shown.FindWindow(kFormatLayoutId), 1);
            Select(shown.FindWindow(kFormatCompressionId), 0);
            ClickButton(shown, wxID_CANCEL);
        }});
        EXPECT_FALSE(ShowFileFormatOptionsDialog(m_Top->Get(), &Project(), false));
        EXPECT_EQ(script.Started(), 1);
    }
    {
        ModalScript script;
        // With no options to edit the function returns false at once, just as after Cancel, so a
        // caller cannot tell the two apart by the result.
        EXPECT_FALSE(ShowFileFormatOptionsDialog(m_Top->Get(), &Project(), true));
        EXPECT_EQ(script.Started(), 0) << "Radiance HDR has no options to show";
    }
    EXPECT_EQ(Project().outputSettings, output);
    EXPECT_EQ(Project().hdrSettings, hdr);
    // The listener must stay silent too: a write of equal values would pass the two comparisons
    // above but could still be announced as a change.
    EXPECT_TRUE(m_Changes.empty());
}

// Every field of every format record set apart from its default, the HDR records apart from
// the LDR ones: a record copied or written back without one of its fields, or into another
// format's record, shows as a difference.
void SetEveryRecordApart(TorxProject& project)
{
    // The records are assigned directly and not through the project's setters, so the locker is
    // held until the function returns.
    TbqUpdateLocker update(&project);
    TorxOutputSettings& output = project.outputSettings;
    output.jpegParams = {true, 61};
    output.tiffParams = {2, 1, 3};
    output.psdParams = {0, 2, 1};
    output.qtvrParams = {1024, 768, false, 1500, 55, true, 10, -170, 170, 5, -80, 80, 70, 20, 110};
    TorxHdrSettings& hdr = project.hdrSettings;
    hdr.tiffParams = {0, 2, 1};
    hdr.psdParams = {0, 1, 1};
    hdr.exrParams = {1};
}

// Tells how an EditCase is carried out: Text types its text into a box, Choice selects its index
// in a list.
enum class Edit
{
    Text,
    Choice,
};

// One edit of one control together with its expected effect. The two function pointers take
// lambdas without captures, so all they need comes in as arguments.
struct EditCase
{
    bool hdr;
    int outputFileType;
    int hdrFileFormat;
    int control;
    Edit edit;
    const char* text;
    int index;
    // The one field the edit changes, in the settings as they were, and the record holding it.
    void (*change)(TorxOutputSettings& output, TorxHdrSettings& hdr);
    // Gives the address of the record in the live project, to be compared with the key the
    // listener received. An address inside a copy of the settings would not match.
    const void* (*record)(TorxProject& project);
};

TEST_F(FileFormatOptionsDialogTest, OkWritesTheEditedFieldAloneIntoTheFormatsOwnRecord)
{
    const std::vector<EditCase> cases = {
        {false, 0, 4, kFormatJpegQualityId, Edit::Text, "42", 0,
         [](TorxOutputSettings& o, TorxHdrSettings&) { o.jpegParams.quality = 42; },
         [](TorxProject& p) -> const void* { return &p.outputSettings.jpegParams; }},
        {false, 1, 4, kFormatDepthId, Edit::Choice, "", 0,
         [](TorxOutputSettings& o, TorxHdrSettings&) { o.tiffParams.depth = 0; },
         [](TorxProject& p) -> const void* { return &p.outputSettings.tiffParams; }},
        {false, 2, 4, kFormatLayoutId, Edit::Choice, "", 0,
         [](TorxOutputSettings& o, TorxHdrSettings&) { o.psdParams.layout = 0; },
         [](TorxProject& p) -> const void* { return &p.outputSettings.psdParams; }},
        {false, 3, 4, kFormatCompressionId, Edit::Choice, "", 1,
         [](TorxOutputSettings& o, TorxHdrSettings&) { o.psdParams.compression = 1; },
         [](TorxProject& p) -> const void* { return &p.outputSettings.psdParams; }},
        {false, 4, 4, kQtvrWindowWidthId, Edit::Text, "640", 0,
         [](TorxOutputSettings& o, TorxHdrSettings&) { o.qtvrParams.windowWidth = 640; },
         [](TorxProject& p) -> const void* { return &p.outputSettings.qtvrParams; }},
        {true, 1, 0, kFormatAlphaId, Edit::Choice, "", 2,
         [](TorxOutputSettings&, TorxHdrSettings& h) { h.tiffParams.alpha = 2; },
         [](TorxProject& p) -> const void* { return &p.hdrSettings.tiffParams; }},
        {true, 2, 1, kFormatDepthId, Edit::Choice, "", 0,
         [](TorxOutputSettings&, TorxHdrSettings& h) { h.psdParams.depth = 0; },
         [](TorxProject& p) -> const void* { return &p.hdrSettings.psdParams; }},
        {true, 0, 3, kFormatAlphaId, Edit::Choice, "", 0,
         [](TorxOutputSettings&, TorxHdrSettings& h) { h.exrParams.alpha = 0; },
         [](TorxProject& p) -> const void* { return &p.hdrSettings.exrParams; }},
    };
    for (const EditCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.hdr) + " " + std::to_string(c.outputFileType) + " " +
                     std::to_string(c.hdrFileFormat));
        // Done anew for each case, because the previous case has left its edit in the project.
        // SetFormats follows so that changes noted during this preparation are not counted.
        SetEveryRecordApart(Project());
        SetFormats(c.outputFileType, c.hdrFileFormat);
        TorxOutputSettings output = Project().outputSettings;
        TorxHdrSettings hdr = Project().hdrSettings;
        // The expected result is the settings as they were with the one field changed: for the
        // first case, a copy whose JPEG quality goes from 61 to 42. Comparing both structs whole
        // then covers the fields that must not move.
        c.change(output, hdr);
        {
            ModalScript script({[&c](wxDialog& shown) {
                if (c.edit == Edit::Text)
                {
                    EXPECT_TRUE(EnterText(shown.FindWindow(c.control), c.text).empty());
                }
                else
                {
                    Select(shown.FindWindow(c.control), c.index);
                }
                ClickButton(shown, wxID_OK);
            }});
            EXPECT_TRUE(ShowFileFormatOptionsDialog(m_Top->Get(), &Project(), c.hdr));
        }
        EXPECT_EQ(Project().outputSettings, output);
        EXPECT_EQ(Project().hdrSettings, hdr);
        // An assertion and not an expectation, since the next line reads the first element and the
        // list may be empty.
        ASSERT_EQ(m_Changes.size(), 1u);
        EXPECT_EQ(m_Changes[0].key, c.record(Project()));
    }
}

TEST_F(FileFormatOptionsDialogTest, QualityTextThatIsNoQualityIsRefusedAndNothingWritten)
{
    SetEveryRecordApart(Project());
    SetFormats(0, 4);
    const TorxOutputSettings before = Project().outputSettings;
    {
        ModalScript script({[](wxDialog& shown) {
            // All the texts are typed in one showing. After each refusal the box must show 61
            // again, so the next text starts from the accepted value and not from the rejected
            // one.
            for (const char* typed : {"nan", "inf", "", "-5", "101", "1e3", "99999999999", "4x", "abc"})
            {
                SCOPED_TRACE(typed);
                EXPECT_EQ(EnterText(shown.FindWindow(kFormatJpegQualityId), wxString::FromUTF8(typed)).size(), 1u);
                EXPECT_EQ(Utf8(static_cast<wxTextCtrl*>(shown.FindWindow(kFormatJpegQualityId))->GetValue()), "61");
            }
            ClickButton(shown, wxID_OK);
        }});
        // OK still returns true, because it confirms the dialog even when no entry was taken. The
        // empty change list below shows that an unchanged record is not announced.
        EXPECT_TRUE(ShowFileFormatOptionsDialog(m_Top->Get(), &Project(), false));
    }
    EXPECT_EQ(Project().outputSettings, before);
    EXPECT_TRUE(m_Changes.empty());
}

// Each number box of the JPEG and QuickTime VR records, one showing of the dialog per box: the
// refusals of its range and of texts that are no finite number, then OK, which writes the
// record back as it was.
TEST_F(FileFormatOptionsDialogTest, RefusedNumbersLeaveTheRecordAsItWas)
{
    // An output type and the number boxes its record offers, so that one loop can serve both
    // formats.
    struct RecordBoxes
    {
        int outputFileType;
        std::vector<NumberFieldRange> ranges;
    };
    // These boxes are found by id, so the name stays empty. The JPEG quality runs from 0 to 100,
    // and -1 and 101 are the nearest whole numbers outside it.
    const RecordBoxes records[] = {
        {0, {{kFormatJpegQualityId, "", "-1", "值应该不少于 0", "101", "值应该不大于 100"}}},
        {4, QtvrPanelRanges()},
    };
    // A fixed face size, so that its box takes entries.
    Project().outputSettings.qtvrParams.autoCubeFaceSize = false;
    // Taken after the face size setting above, so that this preparation does not count as a
    // difference later.
    const TorxOutputSettings before = Project().outputSettings;
    for (const RecordBoxes& record : records)
        for (const NumberFieldRange& range : record.ranges)
        {
            SCOPED_TRACE("box " + std::to_string(range.id));
            SetFormats(record.outputFileType, 4);
            // A new dialog for each box keeps the cases apart: whatever one box wrongly let
            // through is written by its own OK and reported under its own id.
            ModalScript script({[&](wxDialog& shown) {
                ExpectRefusals(shown, range);
                ClickButton(shown, wxID_OK);
            }});
            EXPECT_TRUE(ShowFileFormatOptionsDialog(m_Top->Get(), &Project(), false));
            EXPECT_EQ(Project().outputSettings.jpegParams, before.jpegParams);
            EXPECT_EQ(Project().outputSettings.qtvrParams, before.qtvrParams);
        }
}

// The formats to show and the name given to the screenshot.
struct ShotCase
{
    bool hdr;
    int outputFileType;
    int hdrFileFormat;
    const char* name;
};

TEST_F(FileFormatOptionsDialogTest, Screenshots)
{
    for (const ShotCase& c : {ShotCase{false, 0, 4, "FileFormatJpeg"}, ShotCase{false, 4, 4, "FileFormatQtvr"},
                              ShotCase{false, 3, 4, "FileFormatPsb"}, ShotCase{true, 0, 3, "FileFormatExr"}})
    {
        SetFormats(c.outputFileType, c.hdrFileFormat);
        auto* dialog = new FileFormatOptionsDialog(m_Top->Get(), &Project(), c.hdr);
        // Shown without a modal loop, since ShowModal would not return until the dialog was closed
        // and the screenshot is taken from outside it.
        dialog->Show();
        TAKE_SCREENSHOT(dialog, c.name);
        dialog->Destroy();
        PumpPending();
    }
}
}
