// The converter's window: its controls and their states, the rules that follow the list and
// the settings, drops, the help page, the kept position and one conversion through the
// progress window.
#include "ConverterInputs.h"
#include "DialogTestSupport.h"
#include "QTVRConverterDialog.h"
#include "QTVRSettingsPanel.h"
#include "QtvrPanelRanges.h"
#include "Screenshot.h"
#include "TbqFileDropTarget.h"
#include "TbqProgressWindow.h"
#include "TorxQtvrConversion.h"
#include "TvkException.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Shows the converter dialog anew for a test, changes it through its controls, its settings record
// or its methods, and checks that the other side follows. The fixture calls Make for the dialog,
// and the accessors find controls by id. Changes made with SetInt, SetBool and SetString reach the
// controls, though the text of an edit box may follow later and is waited for with PumpUntil. File
// choosers and questions are answered by m_Presenter from answers queued beforehand, so a test
// fills those before it clicks.
class QtvrConverterDialogTest : public ShownDialogFixture<qtvrconverterdialog>
{
protected:
    qtvrconverterdialog* Make(wxWindow* parent) override
    {
        return new qtvrconverterdialog(parent, kQtvrConverterId, wxString::FromUTF8("转换到 QTVR / 立方体"),
                                       wxDefaultPosition, wxSize(600, 500), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
                                       m_Unit.get());
    }

    wxListBox* List() const { return static_cast<wxListBox*>(Control(kQtvrInputListId)); }
    wxCheckBox* SameFolder() const { return static_cast<wxCheckBox*>(Control(kQtvrSameFolderId)); }
    wxChoice* Choice(int id) const { return static_cast<wxChoice*>(Control(id)); }
    std::string PathText() const { return Utf8(static_cast<wxTextCtrl*>(Control(kQtvrOutputPathId))->GetValue()); }
    // The reference points into the shown dialog and is dead once DestroyDialog has run; the test
    // that destroys it reads the config instead.
    TorxQtvrConverterSettings& Settings() { return m_Dialog->GetSettings(); }
};

std::vector<std::string> Items(const wxChoice* choice)
{
    std::vector<std::string> items;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        items.push_back(Utf8(choice->GetString(i)));
    return items;
}

TEST_F(QtvrConverterDialogTest, ANewDialogIsEmptyAndSetForTheMovie)
{
    EXPECT_EQ(m_Dialog->GetId(), 10445);
    EXPECT_EQ(m_Dialog->GetName(), "dialog");
    EXPECT_EQ(Utf8(m_Dialog->GetTitle()), "转换到 QTVR / 立方体");
    EXPECT_EQ(List()->GetCount(), 0u);
    EXPECT_FALSE(Control(wxID_OK)->IsEnabled());
    EXPECT_FALSE(Control(kQtvrRemoveId)->IsEnabled());
    EXPECT_EQ(Choice(kQtvrOutputKindId)->GetSelection(), 0);
    EXPECT_FALSE(Choice(kQtvrFaceFormatId)->IsShown());
    EXPECT_TRUE(SameFolder()->GetValue());
    EXPECT_TRUE(SameFolder()->IsEnabled());
    EXPECT_EQ(Utf8(SameFolder()->GetLabel()), "保存到 .mov 文件 在相同的文件夹");
    for (int id : {kQtvrSaveAsLabelId, kQtvrOutputPathId, kQtvrBrowseId})
        EXPECT_FALSE(Control(id)->IsEnabled()) << id;
    const std::vector<std::pair<int, const char*>> labels = {
        {kQtvrAddFilesId, "添加文件..."}, {kQtvrRemoveId, "移除"},      {kQtvrSaveAsLabelId, "另存为:"},
        {kQtvrBrowseId, "浏览..."},       {wxID_OK, "转换(&O)"},         {wxID_CANCEL, "关闭(&C)"},
        {wxID_HELP, "帮助"}};
    for (const auto& [id, label] : labels)
        EXPECT_EQ(Utf8(Control(id)->GetLabel()), label) << id;
    EXPECT_EQ(Items(Choice(kQtvrOutputKindId)),
              (std::vector<std::string>{"QuickTime VR (.mov)", "立方体表面长条 (6x1)", "立方体表面，6 个单独的文件"}));
    EXPECT_EQ(Items(Choice(kQtvrFaceFormatId)),
              (std::vector<std::string>{"TIFF (.tif)", "JPEG (.jpg)", "OpenEXR (.exr)", "HDR Radiance (.hdr)"}));
    EXPECT_EQ(Choice(kQtvrProjectionId)->GetCount(), 13u);
    EXPECT_EQ(Choice(kQtvrProjectionId)->GetSelection(), 2);
    EXPECT_EQ(Utf8(static_cast<wxTextCtrl*>(Control(kQtvrInputHfovId))->GetValue()), "360");
    EXPECT_TRUE(Control(kQtvrSettingsPanelId)->IsShown());
    EXPECT_TRUE(List()->HasFlag(wxLB_EXTENDED));
    EXPECT_TRUE(List()->HasFlag(wxLB_HSCROLL));
}

struct AddCase
{
    // Each path goes in through an AddFiles call of its own; format and kind are the settings
    // expected after the last one.
    std::vector<const char*> batches;
    int format;
    int kind;
};

TEST_F(QtvrConverterDialogTest, TheFirstInputPicksTheFaceFormat)
{
    // A first input in EXR or HDR sets that face format and turns the movie into a strip; a later
    // input changes neither, as with a.jpg followed by b.exr, which stays JPEG and movie. The
    // upper-case extension matches, while .jpeg is not taken as .jpg and leaves the TIFF set
    // before the case.
    const std::vector<AddCase> cases = {
        {{"/p/a.exr", "/p/b.tif"}, kFaceFormatExr, kQtvrOutputStrip},
        {{"/p/a.HDR"}, kFaceFormatHdr, kQtvrOutputStrip},
        {{"/p/a.jpg", "/p/b.exr"}, kFaceFormatJpeg, kQtvrOutputMovie},
        {{"/p/a.tiff"}, kFaceFormatTiff, kQtvrOutputMovie},
        {{"/p/a.jpeg"}, kFaceFormatTiff, kQtvrOutputMovie},
    };
    for (const AddCase& c : cases)
    {
        SCOPED_TRACE(c.batches.front());
        // An empty list makes the next path a first input again, and the two settings go back
        // because the previous case left its own.
        List()->Clear();
        Settings().SetInt(&Settings().faceFormat, kFaceFormatTiff);
        Settings().SetInt(&Settings().outputKind, kQtvrOutputMovie);
        for (const char* path : c.batches)
            m_Dialog->AddFiles({wxString::FromUTF8(path)});
        EXPECT_EQ(Settings().faceFormat, c.format);
        EXPECT_EQ(Settings().outputKind, c.kind);
        EXPECT_EQ(Choice(kQtvrFaceFormatId)->GetSelection(), c.format);
        EXPECT_EQ(Choice(kQtvrFaceFormatId)->IsShown(), c.kind != kQtvrOutputMovie);
        EXPECT_EQ(List()->GetCount(), c.batches.size());
    }
}

TEST_F(QtvrConverterDialogTest, TwoInputsKeepTheSameFolderAndDisableThePath)
{
    Settings().SetBool(&Settings().sameFolder, false);
    Settings().SetString(&Settings().outputPath, "/o/x.mov");
    m_Dialog->AddFiles({"/p/a.jpg"});
    EXPECT_TRUE(Control(kQtvrOutputPathId)->IsEnabled());
    EXPECT_TRUE(Control(wxID_OK)->IsEnabled());
    // The text box follows the setting with a delay, so its text is waited for, while the enabled
    // state is checked at once.
    EXPECT_TRUE(PumpUntil([this] { return PathText() == "/o/x.mov"; }, "the path shown"));
    m_Dialog->AddFiles({"/p/b.jpg"});
    // A single output path cannot serve two inputs, so the second one turns the setting itself
    // back on, not just the check box.
    EXPECT_TRUE(Settings().sameFolder);
    EXPECT_TRUE(SameFolder()->GetValue());
    EXPECT_FALSE(SameFolder()->IsEnabled());
    for (int id : {kQtvrSaveAsLabelId, kQtvrOutputPathId, kQtvrBrowseId})
        EXPECT_FALSE(Control(id)->IsEnabled()) << id;
    EXPECT_TRUE(PumpUntil([this] { return PathText().empty(); }, "the path blank while disabled"));
    // SetSelection sends no event, so the list event that lets the dialog enable Remove is sent by
    // hand.
    List()->SetSelection(1);
    wxCommandEvent selected(wxEVT_LISTBOX, kQtvrInputListId);
    selected.SetEventObject(List());
    List()->GetEventHandler()->ProcessEvent(selected);
    EXPECT_TRUE(Control(kQtvrRemoveId)->IsEnabled());
    ClickButton(*m_Dialog, kQtvrRemoveId);
    ASSERT_EQ(List()->GetCount(), 1u);
    EXPECT_EQ(Utf8(List()->GetString(0)), "/p/a.jpg");
    EXPECT_FALSE(Control(kQtvrRemoveId)->IsEnabled());
    EXPECT_TRUE(SameFolder()->IsEnabled());
}

struct KindCase
{
    int kind;
    int format;
    const char* path;
    const char* label;
    bool quality;
    bool movie;
};

TEST_F(QtvrConverterDialogTest, KindAndFormatSetThePathTheLabelAndThePanelRows)
{
    m_Dialog->AddFiles({"/p/x.jpg"});
    // The added .jpg has made the face format JPEG; the first case is to start from TIFF.
    Settings().SetInt(&Settings().faceFormat, kFaceFormatTiff);
    Settings().SetBool(&Settings().sameFolder, false);
    // The dot in the folder name checks that the extension is looked for in the file name. The
    // path is carried from case to case: x.mov becomes x.tif, x.jpg, x.exr and x.mov again.
    Settings().SetString(&Settings().outputPath, "/o.d/x.mov");
    const std::vector<KindCase> cases = {
        {kQtvrOutputFaces, kFaceFormatTiff, "/o.d/x.tif", "保存到 6 .tif files 在相同的文件夹", false, false},
        {kQtvrOutputFaces, kFaceFormatJpeg, "/o.d/x.jpg", "保存到 6 .jpg files 在相同的文件夹", true, false},
        {kQtvrOutputStrip, kFaceFormatExr, "/o.d/x.exr", "保存到 .cubic.exr 文件 在相同的文件夹", false, false},
        {kQtvrOutputMovie, kFaceFormatExr, "/o.d/x.mov", "保存到 .mov 文件 在相同的文件夹", true, true},
    };
    for (const KindCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        Choice(kQtvrOutputKindId)->SetSelection(c.kind);
        wxCommandEvent kind(wxEVT_CHOICE, kQtvrOutputKindId);
        kind.SetEventObject(Choice(kQtvrOutputKindId));
        kind.SetInt(c.kind);
        Choice(kQtvrOutputKindId)->GetEventHandler()->ProcessEvent(kind);
        // The kind goes in through the control and the format through the settings, so both ways
        // of changing are seen to update path, label and rows. In the last case the EXR format
        // stays set, yet the movie kind decides the extension.
        Settings().SetInt(&Settings().faceFormat, c.format);
        EXPECT_EQ(Settings().outputKind, c.kind);
        EXPECT_EQ(Utf8(Settings().outputPath), c.path);
        EXPECT_EQ(Utf8(SameFolder()->GetLabel()), c.label);
        // A longer label gets its room: GTK draws a check box narrower than its label wrongly.
        EXPECT_GE(SameFolder()->GetSize().x, SameFolder()->GetBestSize().x);
        EXPECT_EQ(Control(kQtvrQualityId)->IsShown(), c.quality);
        EXPECT_EQ(Control(kQtvrWindowWidthId)->IsShown(), c.movie);
        EXPECT_EQ(Control(kQtvrInitialPanId)->IsShown(), c.movie);
        EXPECT_TRUE(Control(kQtvrFaceSizeId)->IsShown());
        EXPECT_EQ(Choice(kQtvrFaceFormatId)->IsShown(), c.kind != kQtvrOutputMovie);
    }
}

TEST_F(QtvrConverterDialogTest, OneDropOfTwoPathsAddsBoth)
{
    // wx hands back its base class; the cast gives null if the list carries another kind of
    // target.
    auto* target = dynamic_cast<TbqFileDropTarget*>(List()->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxArrayString files;
    files.Add("/p/one.tif");
    files.Add("/p/two.tif");
    EXPECT_TRUE(target->OnDropFiles(5, 5, files));
    EXPECT_TRUE(PumpUntil([this] { return List()->GetCount() == 2; }, "both dropped paths in the list"));
    EXPECT_EQ(Utf8(List()->GetString(1)), "/p/two.tif");
    EXPECT_EQ(Settings().faceFormat, kFaceFormatTiff);
}

TEST_F(QtvrConverterDialogTest, AddBrowseAndHelpGoThroughTheDataUnit)
{
    // One inner list answers one chooser, here with two files. With the answers used up, the next
    // chooser counts as cancelled, which the second click relies on.
    m_Presenter.choices = {{"/p/hall.tif", "/p/b.jpg"}};
    ClickButton(*m_Dialog, kQtvrAddFilesId);
    ASSERT_EQ(List()->GetCount(), 2u);
    // A cancelled chooser ends the handler with TvkAbort, which the safety net keeps silent.
    EXPECT_THROW(ClickButton(*m_Dialog, kQtvrAddFilesId), TvkAbort);
    EXPECT_EQ(List()->GetCount(), 2u) << "a cancelled chooser adds nothing";
    // With two inputs the output path is out of use; taking one away leaves /p/hall.tif as the
    // base of the suggestion.
    List()->Delete(1);
    Settings().SetBool(&Settings().sameFolder, false);
    m_Presenter.choices = {{"/o/out.mov"}};
    ClickButton(*m_Dialog, kQtvrBrowseId);
    // The one input is the suggestion, offered with the output's extension.
    EXPECT_EQ(Utf8(m_Presenter.requests.back().fileName), "hall.mov");
    EXPECT_EQ(Utf8(m_Presenter.requests.back().folder), "/p/");
    EXPECT_EQ(Utf8(Settings().outputPath), "/o/out.mov");
    EXPECT_THROW(ClickButton(*m_Dialog, kQtvrBrowseId), TvkAbort);
    EXPECT_EQ(Utf8(Settings().outputPath), "/o/out.mov") << "a cancelled chooser changes nothing";
    ClickButton(*m_Dialog, wxID_HELP);
    EXPECT_EQ(s_HelpPages, std::vector<std::string>{"qtvrconverter.htm"});
}

TEST_F(QtvrConverterDialogTest, ConvertChecksThenRunsInTheProgressWindow)
{
    ORVEX_REQUIRE_TOOLS("convert");
    const std::string input = MakeReferenceCopy(m_Folder, "small.jpg", "240x120!");
    m_Dialog->AddFiles({wxString::FromUTF8(input)});
    Settings().SetInt(&Settings().outputKind, kQtvrOutputStrip);
    Settings().SetInt(&Settings().faceFormat, kFaceFormatJpeg);
    Settings().qtvr.autoCubeFaceSize = false;
    // A strip holds six faces side by side: 6 x 4167 is 25002 pixels, just over the JPEG limit of
    // 25000, where 4166 would give 24996.
    Settings().qtvr.cubeFaceSize = 4167;
    EXPECT_EQ(MessageOf([this] { m_Dialog->Convert(); }),
              "Orvex 不能创建 JPEG 文件超过 25000 像素。请选择 TIFF 输出格式代替。");
    Settings().qtvr.cubeFaceSize = 40;
    // The output's name is the input's with .cubic.jpg, in the same folder. A file already there
    // brings up the question, and its old content shows whether a refused conversion wrote
    // anything.
    WriteBytes(m_Folder.Native("small.cubic.jpg"), "old");
    m_Presenter.answers = {wxID_CANCEL};
    EXPECT_THROW(m_Dialog->Convert(), TvkAbort);
    ASSERT_EQ(m_Presenter.messages.size(), 1u);
    EXPECT_EQ(Utf8(m_Presenter.messages[0].text), "输出文件:\n" + m_Folder.Native("small.cubic.jpg") + "\n已经存在。要覆写它吗?");
    EXPECT_EQ(ReadBytes(m_Folder.Native("small.cubic.jpg")), "old");
    m_Presenter.answers = {wxID_OK};
    // Armed before Convert, which returns after the progress window has closed; the script checks
    // the window's id and leaves the closing to the conversion.
    ModalScript script({[](wxDialog& shown) { EXPECT_EQ(shown.GetId(), kProgressWindowId); }});
    m_Dialog->Convert();
    EXPECT_EQ(script.Started(), 1);
    // Six faces of 40 pixels give 240 by 40.
    EXPECT_EQ(ToolOutput({"identify", "-format", "%w %h", m_Folder.Native("small.cubic.jpg")}), "240 40");
}

TEST_F(QtvrConverterDialogTest, PositionIsKeptUnderItsFormName)
{
    // The fixture's dialog has the same id as the one opened below, so it goes first.
    DestroyDialog();
    ModalScript script({[](wxDialog& shown) {
        EXPECT_EQ(shown.GetId(), kQtvrConverterId);
        shown.SetSize(wxRect(120, 80, 640, 560));
        // The window manager answers the move and the resize in its own time.
        EXPECT_TRUE(PumpUntil([&shown] { return shown.GetSize() == wxSize(640, 560); }, "the new size"));
        shown.EndModal(wxID_CANCEL);
    }});
    ShowQTVRConverterDialog(m_Top->Get(), m_Unit.get());
    EXPECT_EQ(script.Started(), 1);
    TbqConfig& config = m_Unit->GetConfig();
    EXPECT_EQ(config.GetValue("FormPos/ConvertQTVR/Width").AsInt(), 640);
    EXPECT_EQ(config.GetValue("FormPos/ConvertQTVR/Height").AsInt(), 560);
    // The left edge is checked for presence alone, since the window manager may place the window
    // elsewhere than asked.
    EXPECT_TRUE(config.HasValue("FormPos/ConvertQTVR/Left"));
}

// The input's field of view and the panel's boxes, all shown for the movie: each refused, and
// the settings a conversion would use are those from before. Convert is no way out here (it
// needs inputs), so the box is left for the Add button and each showing ends with Close.
TEST_F(QtvrConverterDialogTest, RefusedNumbersLeaveTheSettingsAsTheyWere)
{
    // A fixed face size, so that its box takes entries.
    Settings().SetBool(&Settings().qtvr.autoCubeFaceSize, false);
    std::vector<NumberFieldRange> ranges = {{kQtvrInputHfovId, "", "0", "值应该大于 0", "360.5", "值应该不大于 360"}};
    for (const NumberFieldRange& range : QtvrPanelRanges())
        ranges.push_back(range);
    // make_pair copies both values, so the state taken before an entry stays as it was and can be
    // compared with the one after. The input's field of view is listed apart because it belongs to
    // the dialog and not to the panel.
    ExpectRefusalsKeep(
        *m_Dialog, ranges, wxID_CANCEL, [this] { return std::make_pair(Settings().inputHfov, Settings().qtvr); },
        {kQtvrAddFilesId, wxID_CANCEL});
}

TEST_F(QtvrConverterDialogTest, ScreenshotWithTwoInputsAndSeparateJpegFaces)
{
    m_Dialog->AddFiles({"/photos/hall.jpg", "/photos/stairs.jpg"});
    EXPECT_TRUE(Control(wxID_OK)->IsEnabled());
    Settings().SetInt(&Settings().outputKind, kQtvrOutputFaces);
    Settings().SetInt(&Settings().faceFormat, kFaceFormatJpeg);
    // Two inputs leave the path box disabled, yet conversion is still offered, as the faces go
    // next to their inputs.
    EXPECT_TRUE(Control(wxID_OK)->IsEnabled());
    TAKE_SCREENSHOT(m_Dialog, "qtvr_converter_two_inputs_jpeg_faces");
}
}
