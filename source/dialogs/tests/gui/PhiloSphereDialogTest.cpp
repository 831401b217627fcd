// The PhiloSphere dialog: its controls, the linked width and height with their limits, the
// ratio question, the suggested names, a cancelled second save, the settings kept in the
// configuration and the help page.
#include "ConverterInputs.h"
#include "DialogTestSupport.h"
#include "NumberFieldRefusals.h"
#include "PhiloSphereDialog.h"
#include "TbqConfig.h"
#include "Screenshot.h"
#include "TvkException.h"

#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Compared whole with the message the dialog raises, so the line breaks and the spacing count as
// much as the words.
const char* const kRatioQuestion = "创建 PhiloSphere，360x180°等距圆柱图像是需要的。\n该图像有2:1的宽度/高度比例。\n"
                                    "选择的图像有不同的纵横比；\n大多数可能的结果将不是你所预期的。\n\n无论如何继续?";

class PhiloSphereDialogTest : public ShownDialogFixture<PhiloSphereDialog>
{
protected:
    // The settings are loaded before the dialog goes back to the fixture, so its boxes start from
    // stored values instead of whatever the constructor leaves.
    PhiloSphereDialog* Make(wxWindow* parent) override
    {
        auto* dialog = new PhiloSphereDialog(parent, m_Unit.get());
        dialog->LoadSettings();
        return dialog;
    }

    // The cast is unchecked: the id must be that of a text control.
    std::string Text(int id) const { return Utf8(static_cast<wxTextCtrl*>(Control(id))->GetValue()); }
};

TEST_F(PhiloSphereDialogTest, ControlsShowTheStoredSettings)
{
    EXPECT_EQ(m_Dialog->GetId(), 10362);
    EXPECT_EQ(m_Dialog->GetName(), "dialog");
    EXPECT_EQ(Utf8(m_Dialog->GetTitle()), "创建 PhiloSphere");
    EXPECT_NE(Control(kPhiloSphereIntroId), nullptr);
    EXPECT_EQ(Text(kPhiloSphereWidthId), "2500");
    EXPECT_EQ(Text(kPhiloSphereHeightId), "1550");
    EXPECT_EQ(Text(kPhiloSphereQualityId), "95");
    const std::vector<std::pair<int, const char*>> buttons = {{wxID_OK, "开始"}, {wxID_CANCEL, "取消(&C)"}, {wxID_HELP, "帮助"}};
    for (const auto& [id, label] : buttons)
        EXPECT_EQ(Utf8(Control(id)->GetLabel()), label) << id;
    // The labels share wxID_STATIC and can't be looked up one by one, so they are gathered from
    // the dialog's direct children. The comparison therefore fixes their order too.
    std::vector<std::string> statics;
    for (wxWindow* child : m_Dialog->GetChildren())
        if (child->GetId() == wxID_STATIC)
            statics.push_back(Utf8(child->GetLabel()));
    EXPECT_EQ(statics, (std::vector<std::string>{"输出尺寸:", "x", "像素", "JPEG 品质:", "%"}));
    ClickButton(*m_Dialog, wxID_HELP);
    EXPECT_EQ(s_HelpPages, std::vector<std::string>{"philosphere.htm"});
}

struct SizeEntry
{
    int id;
    const char* typed;
    const char* message; // empty: accepted
    // The width the settings must hold after the entry, also when the height or the quality was
    // typed or the entry was refused.
    int width;
};

// The cases run in order on one dialog, each starting from the width the last one left, so they
// can't be reordered freely. The height is 0.62 of the width: 1550 goes with 2500, and the width's
// limits of 100 and 25000 become 62 and 15500 for the height. After 24999 is accepted, the refused
// 99 must leave 24999 standing.
TEST_F(PhiloSphereDialogTest, WidthAndHeightFollowEachOtherWithinTheirLimits)
{
    const std::vector<SizeEntry> cases = {
        {kPhiloSphereHeightId, "1550", "", 2500}, {kPhiloSphereWidthId, "25000", "值应该少于 25000", 2500},
        {kPhiloSphereWidthId, "24999", "", 24999}, {kPhiloSphereWidthId, "99", "值应该不少于 100", 24999},
        {kPhiloSphereWidthId, "100", "", 100},     {kPhiloSphereHeightId, "61", "值应该不少于 62", 100},
        {kPhiloSphereHeightId, "15500", "值应该少于 15500", 100}, {kPhiloSphereWidthId, "2500", "", 2500},
        {kPhiloSphereQualityId, "101", "值应该不大于 100", 2500},
    };
    for (const SizeEntry& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
        const std::vector<RecordedMessage> shown = EnterText(Control(c.id), wxString::FromUTF8(c.typed));
        EXPECT_EQ(m_Dialog->GetSettings().outputWidth, c.width);
        if (*c.message)
        {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(Utf8(shown[0].message), c.message);
        }
        else
            EXPECT_TRUE(shown.empty());
    }
    // The height box may lag behind the width typed last, so events are pumped until it shows 2500
    // * 0.62 = 1550.
    EXPECT_TRUE(PumpUntil([this] { return Text(kPhiloSphereHeightId) == "1550"; }, "the height of width 2500"));
    // The refused 101 must not have replaced the quality.
    EXPECT_EQ(m_Dialog->GetSettings().jpegQuality, 95);
}

struct RatioCase
{
    // An ImageMagick geometry, whose "!" forces this exact size whatever the proportions of the
    // source.
    const char* size;
    bool asked;
};

// The width is held against twice the height: 401 against 400 is off by one and passes, 402
// against 400 is off by two and asks, 400 against 396 is off by four and asks.
TEST_F(PhiloSphereDialogTest, OnlyARatioOffByMoreThanOnePixelAsks)
{
    ORVEX_REQUIRE_TOOLS("convert");
    m_Dialog->GetSettings().SetInt(&m_Dialog->GetSettings().outputWidth, 200);
    for (const RatioCase& c : std::vector<RatioCase>{{"401x200!", false}, {"402x200!", true}, {"400x198!", true}})
    {
        SCOPED_TRACE(c.size);
        const std::string input = MakeReferenceCopy(m_Folder, "hall.jpg", c.size);
        // The presenter is shared by the rounds, so its records are emptied for the counts and
        // indexes below to belong to this image alone.
        m_Presenter.messages.clear();
        m_Presenter.requests.clear();
        m_Presenter.answers = {wxID_CANCEL};
        // Only the opening of the image gets a choice; a save offered after it finds none left,
        // which ends the start just as Cancel to the question does.
        m_Presenter.choices = {{wxString::FromUTF8(input)}};
        // Both paths end in TvkAbort, so the exception doesn't tell them apart; the numbers of
        // messages and requests do.
        EXPECT_THROW(m_Dialog->OnStart(), TvkAbort);
        ASSERT_EQ(m_Presenter.messages.size(), c.asked ? 1u : 0u);
        if (c.asked)
        {
            EXPECT_EQ(Utf8(m_Presenter.messages[0].text), kRatioQuestion);
            EXPECT_EQ(m_Presenter.requests.size(), 1u) << "no save is offered after Cancel";
        }
        else
        {
            ASSERT_EQ(m_Presenter.requests.size(), 2u) << "the render ran and part 1 was offered";
            EXPECT_EQ(Utf8(m_Presenter.requests[1].fileName), "hall_philo1.jpg");
            EXPECT_EQ(Utf8(m_Presenter.requests[1].folder), m_Folder.Native() + "/");
        }
        EXPECT_FALSE(std::filesystem::exists(m_Folder.Native("hall_philo1.jpg")));
    }
}

TEST_F(PhiloSphereDialogTest, CancellingTheSecondSaveKeepsPartOneAndTheDialog)
{
    ORVEX_REQUIRE_TOOLS("convert", "identify");
    const std::string input = MakeReferenceCopy(m_Folder, "hall.jpg", "400x200!");
    m_Dialog->GetSettings().SetInt(&m_Dialog->GetSettings().outputWidth, 200);
    m_Dialog->GetSettings().SetInt(&m_Dialog->GetSettings().jpegQuality, 80);
    // Choices for the image and for part 1, none for part 2: the third request is the one that is
    // cancelled.
    m_Presenter.choices = {{wxString::FromUTF8(input)}, {m_Folder.Path("hall_philo1.jpg")}};
    EXPECT_THROW(m_Dialog->OnStart(), TvkAbort);
    ASSERT_EQ(m_Presenter.requests.size(), 3u);
    EXPECT_EQ(Utf8(m_Presenter.requests[2].fileName), "hall_philo2.jpg");
    EXPECT_EQ(Utf8(m_Presenter.requests[2].title), "保存 Philosphere (part 2)");
    EXPECT_EQ(Utf8(m_Presenter.requests[2].filter), "JPEG 文件 (*.jpg, *.jpeg)|*.jpg;*.jpeg");
    // The width of 200 gives a height of 200 * 0.62 = 124, and 80 is the quality set above, so the
    // saved file proves that both settings reached the render.
    EXPECT_EQ(ToolOutput({"identify", "-format", "%w %h %Q", m_Folder.Native("hall_philo1.jpg")}), "200 124 80");
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Native("hall_philo2.jpg")));
    EXPECT_TRUE(m_Dialog->IsShown());
    EXPECT_EQ(m_Dialog->GetSettings().outputWidth, 200);
    EXPECT_EQ(Text(kPhiloSphereWidthId), "200");
}

TEST_F(PhiloSphereDialogTest, SettingsSurviveACancelledDialog)
{
    // The fixture's own dialog goes first, because ShowPhiloSphereDialog makes the one the scripts
    // work on.
    DestroyDialog();
    ModalScript first({[](wxDialog& shown) {
        EXPECT_EQ(shown.GetId(), kPhiloSphereId);
        // No message back from EnterText means that the number was accepted.
        EXPECT_TRUE(EnterText(shown.FindWindow(kPhiloSphereWidthId), "3000").empty());
        EXPECT_TRUE(EnterText(shown.FindWindow(kPhiloSphereQualityId), "90").empty());
        shown.EndModal(wxID_CANCEL);
    }});
    ShowPhiloSphereDialog(m_Top->Get(), m_Unit.get());
    std::string shownWidth;
    ModalScript second({[&shownWidth](wxDialog& shown) {
        shownWidth = Utf8(static_cast<wxTextCtrl*>(shown.FindWindow(kPhiloSphereWidthId))->GetValue());
        shown.EndModal(wxID_CANCEL);
    }});
    ShowPhiloSphereDialog(m_Top->Get(), m_Unit.get());
    // The second dialog is a new one, so 3000 can only have come through the configuration,
    // written although the first ended with Cancel.
    EXPECT_EQ(shownWidth, "3000");
    EXPECT_EQ(m_Unit->GetConfig().GetValue("PhiloSphereWidth").AsInt(), 3000);
    EXPECT_EQ(m_Unit->GetConfig().GetValue("PhiloSphereJPEGQuality").AsInt(), 90);
    EXPECT_TRUE(m_Unit->GetConfig().HasValue("FormPos/PhiloSphere/Width"));
}

// Each box in a showing of its own, closed with Cancel, which keeps the settings in the
// configuration as they stand: as they were.
TEST_F(PhiloSphereDialogTest, RefusedNumbersLeaveTheSettingsAsTheyWere)
{
    DestroyDialog();
    TbqConfig& config = m_Unit->GetConfig();
    // A width other than the 2500 seen in the first test, so a fall back to that value would be
    // noticed. It also matters for typing: 25000 passes through 250 and 2500, both within the
    // range, and the refusal must bring back 2400 rather than keep such a start.
    config.SetValue("PhiloSphereWidth", 2400);
    // The names stay empty because each box is found by its id.
    const NumberFieldRange ranges[] = {
        {kPhiloSphereWidthId, "", "99", "值应该不少于 100", "25000", "值应该少于 25000"},
        // 0.62 of the width's range.
        {kPhiloSphereHeightId, "", "61", "值应该不少于 62", "15500", "值应该少于 15500"},
        {kPhiloSphereQualityId, "", "-1", "值应该不少于 0", "101", "值应该不大于 100"},
    };
    for (const NumberFieldRange& range : ranges)
    {
        SCOPED_TRACE("box " + std::to_string(range.id));
        ModalScript script({[&](wxDialog& shown) {
            ExpectRefusals(shown, range);
            ClickButton(shown, wxID_CANCEL);
        }});
        ShowPhiloSphereDialog(m_Top->Get(), m_Unit.get());
        EXPECT_EQ(config.GetValue("PhiloSphereWidth").AsInt(), 2400);
        EXPECT_EQ(config.GetValue("PhiloSphereJPEGQuality").AsInt(), 95);
    }
}

TEST_F(PhiloSphereDialogTest, Screenshot)
{
    TAKE_SCREENSHOT(m_Dialog, "philosphere_dialog");
}
}
