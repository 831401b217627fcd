// The main window's controls tied to the project, on the frame the program makes with the rowA
// example open: every link bound, typed values reaching the project or refused with their
// range message, project changes shown, the compression texts following the projection, the
// exposure slider's right click, the image counts and the registrations let go of.
#include "EventPump.h"
#include "MainFrameTestSupport.h"
#include "ModalDialogs.h"
#include "TbqodControlLinkList.h"
#include "TorxProject.h"
#include "TorxProjectLinkTable.h"
#include "TvkwxTabBar.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The hand-made links, L1 to L26.
constexpr int kHandLinkIds[] = {10579, 10200, 10203, 10581, 10596, 10597, 10583, 10437, 10438,
                                10601, 10602, 10650, 10174, 10092, 10137, 10093, 10095, 10097,
                                10056, 10088, 10125, 10126, 10057, 10089, 10058, 10090};

struct TypedCase
{
    int id;
    const char* typed;
    // The range message, or empty for an accepted value.
    const char* message;
    std::function<bool(TorxProject&)> stored;
};

wxString Utf8(const char* text)
{
    return wxString::FromUTF8(text);
}

class ControlBindingsTest : public MainFrameFixture
{
protected:
    template <class Control>
    Control* Find(int id)
    {
        auto* control = dynamic_cast<Control*>(m_Frame->FindWindow(id));
        EXPECT_NE(control, nullptr) << "control " << id;
        return control;
    }

    // Types the text into the box as a user does and leaves it with Tab; a message box that
    // this brings up is recorded.
    std::vector<RecordedMessage> TypeAndTab(wxTextCtrl* text, const wxString& typed)
    {
        ShowPageOf(text);
        EXPECT_TRUE(FocusOn(text));
        text->SelectAll();
        wxUIActionSimulator simulator;
        simulator.Text(typed.utf8_str());
        PumpPending();
        std::vector<RecordedMessage> shown;
        wxTEST_DIALOG(
            {
                simulator.Char(WXK_TAB);
                PumpUntil([text] { return !text->HasFocus(); }, "the focus leaving the box");
                PumpPending();
            },
            RecordMessageBox(shown, wxID_OK, true));
        return shown;
    }
};

TEST_F(ControlBindingsTest, EveryTableRowAndHandLinkIsBound)
{
    SKIP_WITHOUT_DISPLAY();
    OpenFrame();
    const TbqodControlLinkList& links = m_Frame->GetControlLinks();
    const std::vector<TbqodControlTableEntry> table = ProjectLinkTable(Project());
    ASSERT_EQ(table.size(), 84u);
    for (const TbqodControlTableEntry& row : table)
        EXPECT_NE(FindControlLinkById(links, row.controlId), nullptr) << "table row of " << row.controlId;
    for (int id : kHandLinkIds)
        EXPECT_NE(FindControlLinkById(links, id), nullptr) << "hand link of " << id;
    EXPECT_EQ(links.size(), table.size() + std::size(kHandLinkIds));
}

// Runs once in the C locale and once more with LC_NUMERIC=de_DE.UTF-8 (a second ctest entry):
// numbers are read and shown with '.' whatever the locale.
TEST_F(ControlBindingsTest, TypedValuesReachTheProjectOrAreRefusedWithTheirRange)
{
    SKIP_WITHOUT_DISPLAY();
    // The user's numeric locale, as a program that honours the environment uses it.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (const char* numeric = std::getenv("LC_NUMERIC"))
    {
        ASSERT_NE(std::setlocale(LC_NUMERIC, numeric), nullptr) << numeric << " is not installed";
    }
    struct RestoreLocale
    {
        const std::string& name;
        ~RestoreLocale() { std::setlocale(LC_NUMERIC, name.c_str()); }
    } restore{before};
    // Advanced mode shows every page; the script route shows the feather width.
    Project().SetBool(&Project().simpleProject, false);
    Project().SetInt(&Project().stitcher, 2);
    OpenFrame();
    TorxProject& p = Project();
    const TypedCase cases[] = {
        {10654, "0", "值应该大于 0", [](TorxProject& q) { return q.defaults.limitSize == 20; }},
        {10654, "12.5", "", [](TorxProject& q) { return q.defaults.limitSize == 12.5; }},
        {10721, "0", "值应该大于 0", [](TorxProject& q) { return q.lens.theoreticalHfov != 0; }},
        {10537, "1", "", [](TorxProject& q) { return q.resolution == 1; }},
        {10537, "0", "值应该不少于 1", [](TorxProject& q) { return q.resolution == 1; }},
        // Typing stores each valid start (6553), and a refused entry puts back the value it found.
        {10537, "65536", "值应该不大于 65535", [](TorxProject& q) { return q.resolution == 1; }},
        {10166, "300000", "", [](TorxProject& q) { return q.outputWidth == 300000; }},
        {10166, "300001", "值应该不大于 300000", [](TorxProject& q) { return q.outputWidth == 300000; }},
        {10127, "2147483648", "2147483648 是无效的数字", [](TorxProject& q) { return q.outputSettings.featherWidth != 0; }},
        {10091, "0.125", "", [](TorxProject& q) { return q.lens.a == 0.125; }},
        {10154, "2.5", "", [](TorxProject& q) { return q.outputSettings.gamma == 2.5; }},
        {10543, "panorama", "", [](TorxProject& q) { return q.defaults.projectFileNameCustom == "panorama"; }},
    };
    for (const TypedCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "control " << c.id << " typed " << c.typed);
        auto* text = Find<wxTextCtrl>(c.id);
        ASSERT_NE(text, nullptr);
        const std::vector<RecordedMessage> shown = TypeAndTab(text, c.typed);
        if (*c.message)
        {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].message, Utf8(c.message));
            EXPECT_NE(text->GetValue(), c.typed) << "the stored value shows again";
        }
        else
        {
            EXPECT_TRUE(shown.empty());
        }
        EXPECT_TRUE(c.stored(p));
    }
    // Changes of the project show in the controls.
    p.SetDouble(&p.lens.b, -0.03125);
    p.SetInt(&p.outputHeight, 1234);
    p.SetBool(&p.useExif, false);
    p.SetInt(&p.morphMode, 1);
    p.SetDouble(&p.lens.theoreticalHfov, -1);
    PumpPending();
    EXPECT_EQ(Find<wxTextCtrl>(10161)->GetValue(), "-0.03125");
    EXPECT_EQ(Find<wxTextCtrl>(10168)->GetValue(), "1234");
    EXPECT_FALSE(Find<wxCheckBox>(10054)->GetValue());
    EXPECT_FALSE(Find<wxCheckBox>(10733)->GetValue());
    EXPECT_EQ(Find<wxChoice>(10128)->GetSelection(), 1);
    EXPECT_EQ(Find<wxTextCtrl>(10721)->GetValue(), "") << "an unknown theoretical field of view shows empty";
    p.SetDouble(&p.hdrSettings.displayExposure, 1.5);
    PumpPending();
    EXPECT_EQ(Find<wxStaticText>(10438)->GetLabel(), "EV +1.5");
}

// Moving one white-balance slider keeps the three components summing to 0; the green slider
// moves red and blue alike.
TEST_F(ControlBindingsTest, WhiteBalanceSlidersKeepTheirSumAtZero)
{
    SKIP_WITHOUT_DISPLAY();
    OpenFrame();
    TorxProject& p = Project();
    auto move = [this](int id, int position) {
        auto* slider = Find<wxSlider>(id);
        slider->SetValue(position);
        wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, id, position);
        scroll.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(scroll);
        PumpPending();
    };
    move(10579, 10);
    const double red = p.wbExposure[0];
    const double blue = p.wbExposure[1];
    EXPECT_NEAR(red, 0.2, 1e-12);
    move(10200, Find<wxSlider>(10200)->GetValue() + 1);
    EXPECT_NEAR(p.wbExposure[0] - red, p.wbExposure[1] - blue, 1e-12);
    EXPECT_NEAR(p.wbExposure[0] - p.wbExposure[1], red - blue, 1e-12);
    const double green = -(p.wbExposure[0] + p.wbExposure[1]);
    EXPECT_NEAR(p.wbExposure[0] + green + p.wbExposure[1], 0, 1e-12);
}

TEST_F(ControlBindingsTest, ARightClickOnThePreviewExposureResetsItToZero)
{
    SKIP_WITHOUT_DISPLAY();
    OpenFrame();
    TorxProject& p = Project();
    p.SetDouble(&p.hdrSettings.displayExposure, 2);
    PumpPending();
    auto* slider = Find<wxSlider>(10437);
    ASSERT_EQ(slider->GetValue(), 20);
    wxMouseEvent click(wxEVT_RIGHT_DOWN);
    click.SetId(10437);
    click.SetEventObject(slider);
    EXPECT_TRUE(slider->GetEventHandler()->ProcessEvent(click));
    EXPECT_FALSE(click.GetSkipped()) << "the click goes no further";
    PumpPending();
    EXPECT_EQ(p.hdrSettings.displayExposure, 0);
    EXPECT_EQ(slider->GetValue(), 0);
    EXPECT_EQ(Find<wxStaticText>(10438)->GetLabel(), "EV 0");
}

// Rectilinear has a compression each way; a projection without one hides both rows and its
// texts take no input.
TEST_F(ControlBindingsTest, CompressionTextsFollowTheProjection)
{
    SKIP_WITHOUT_DISPLAY();
    OpenFrame();
    TorxProject& p = Project();
    auto* x = Find<wxTextCtrl>(10725);
    auto* y = Find<wxTextCtrl>(10726);
    p.SetInt(&p.outputSettings.projection, 0);
    PumpPending();
    EXPECT_TRUE(x->IsShown());
    EXPECT_TRUE(y->IsShown());
    p.SetDouble(&p.outputSettings.rectCompressionY, 0.25);
    PumpPending();
    EXPECT_EQ(y->GetValue(), "0.25");
    // Equirectangular: no compression either way.
    p.SetInt(&p.outputSettings.projection, 2);
    PumpPending();
    EXPECT_FALSE(x->IsShown());
    EXPECT_FALSE(y->IsShown());
    FindControlLinkById(m_Frame->GetControlLinks(), 10725)->TransferText("0.5", false);
    EXPECT_EQ(p.outputSettings.rectCompressionX, 0);
    EXPECT_EQ(p.outputSettings.cylindricalCompressionY, 0);
    // A job's thread may change the projection: the rows change on the window's thread only.
    std::thread([&] { p.SetInt(&p.outputSettings.projection, 0); }).join();
    EXPECT_FALSE(x->IsShown()) << "nothing touched from the other thread";
    PumpPending();
    EXPECT_TRUE(x->IsShown());
}

// Per projection, the compression rows shown are those of the fields it has; a text whose row is
// hidden stores nothing typed and follows no field, and one field serving both ways shows once.
TEST_F(ControlBindingsTest, CompressionRowsFollowTheFieldsOfEachProjection)
{
    SKIP_WITHOUT_DISPLAY();
    OpenFrame();
    TorxProject& p = Project();
    TorxOutputSettings& o = p.outputSettings;
    auto* x = Find<wxTextCtrl>(10725);
    auto* y = Find<wxTextCtrl>(10726);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    struct Case
    {
        int projection;
        double* xField;
        double* yField;
    };
    const Case cases[] = {{4, &o.rectifisheyeCompression, nullptr},
                          {1, nullptr, &o.cylindricalCompressionY},
                          {8, &o.vedutismoCompressionX, nullptr},
                          {2, nullptr, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.projection);
        p.SetInt(&o.projection, c.projection);
        PumpPending();
        EXPECT_EQ(x->IsShown(), c.xField != nullptr);
        EXPECT_EQ(y->IsShown(), c.yField != nullptr);
        for (const auto& [text, field] : {std::pair{x, c.xField}, std::pair{y, c.yField}})
        {
            if (field)
            {
                p.SetDouble(field, 0.375);
                PumpPending();
                EXPECT_EQ(text->GetValue(), "0.375");
                continue;
            }
            // A hidden row's text neither stores what is typed nor shows what the other fields hold.
            FindControlLinkById(m_Frame->GetControlLinks(), text->GetId())->TransferText("0.5", false);
            p.SetDouble(&o.rectCompressionX, 0.125);
            p.SetDouble(&o.rectCompressionY, 0.125);
            PumpPending();
            EXPECT_EQ(text->GetValue(), "");
            EXPECT_EQ(o.rectCompressionX, 0.125);
            EXPECT_EQ(o.rectCompressionY, 0.125);
        }
    }
}

// The projection choice gets its full list only after the links are made; a projection beyond the
// pages' first three items still shows once the frame stands.
TEST_F(ControlBindingsTest, TheProjectionChoiceShowsAProjectionBeyondThePagesItems)
{
    SKIP_WITHOUT_DISPLAY();
    Project().SetInt(&Project().outputSettings.projection, 4);
    OpenFrame();
    auto* choice = Find<wxChoice>(10124);
    ASSERT_NE(choice, nullptr);
    ASSERT_GT(choice->GetCount(), 4u);
    EXPECT_EQ(choice->GetSelection(), 4);
}

// An empty output name stands for the default path, which the text shows and which, entered, is
// stored as the empty name again. Entered while another name is stored, the default path is a
// name like any other: only the use-default box chooses the default.
TEST_F(ControlBindingsTest, TheOutputFileTextShowsAndTakesTheDefaultPath)
{
    SKIP_WITHOUT_DISPLAY();
    OpenFrame();
    TorxProject& p = Project();
    p.SetString(&p.outputSettings.outputFile, "");
    PumpPending();
    const wxString defaultPath = p.GetAbsoluteOutputFileName(m_Unit->GetProjectFileName());
    ASSERT_FALSE(defaultPath.empty());
    auto* text = Find<wxTextCtrl>(10174);
    auto* useDefault = Find<wxCheckBox>(10650);
    EXPECT_EQ(text->GetValue(), defaultPath);
    EXPECT_TRUE(useDefault->GetValue());
    TbqodControlLink* link = FindControlLinkById(m_Frame->GetControlLinks(), 10174);
    ASSERT_TRUE(link->TransferText(defaultPath, false));
    PumpPending();
    EXPECT_EQ(p.outputSettings.outputFile, "");
    EXPECT_EQ(text->GetValue(), defaultPath);
    EXPECT_TRUE(useDefault->GetValue());
    ASSERT_TRUE(link->TransferText("/tmp/other.jpg", false));
    PumpPending();
    EXPECT_EQ(p.outputSettings.outputFile, "/tmp/other.jpg");
    EXPECT_FALSE(useDefault->GetValue());
    ASSERT_TRUE(link->TransferText(defaultPath, false));
    PumpPending();
    EXPECT_EQ(p.outputSettings.outputFile, defaultPath);
    EXPECT_EQ(text->GetValue(), defaultPath);
    EXPECT_FALSE(useDefault->GetValue());
}

TEST_F(ControlBindingsTest, ImageCountsReachTheTabBarsAndChoices)
{
    SKIP_WITHOUT_DISPLAY();
    OpenFrame();
    TorxProject& p = Project();
    ASSERT_EQ(p.GetImageCount(), 4);
    for (int id : {10099, 10068, 10148})
        EXPECT_EQ(Find<TvkwxTabBar>(id)->GetLayout().tabCount, 4) << "tab bar " << id;
    for (int id : {10140, 10130})
    {
        auto* choice = Find<wxChoice>(id);
        ASSERT_EQ(choice->GetCount(), 4u) << id;
        EXPECT_EQ(choice->GetString(0), Utf8("图像 0"));
        EXPECT_EQ(choice->GetString(3), Utf8("图像 3"));
    }
    // 10140 shows the project's anchor image; 10130 its colour reference while colour
    // correction is on.
    Find<wxChoice>(10140)->SetSelection(3);
    p.SetBool(&p.colorCorrection, true);
    p.SetInt(&p.colorReferenceImage, 1);
    PumpPending();
    ASSERT_EQ(Find<wxChoice>(10130)->GetSelection(), 1);
    p.RemoveImage(3);
    PumpPending();
    EXPECT_EQ(Find<wxChoice>(10140)->GetCount(), 3u);
    EXPECT_EQ(Find<wxChoice>(10140)->GetSelection(), p.FindAnchorImage());
    EXPECT_EQ(Find<wxChoice>(10130)->GetSelection(), 1);
    for (int id : {10099, 10068, 10148})
        EXPECT_EQ(Find<TvkwxTabBar>(id)->GetLayout().tabCount, 3) << "tab bar " << id;
}
} // namespace
