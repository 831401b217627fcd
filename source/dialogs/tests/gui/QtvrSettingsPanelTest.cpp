// The QuickTime VR settings panel bound to a record in a test dialog: its rows and labels,
// the automatic face size, the limits of typed values and which rows show.
#include "DialogTestSupport.h"
#include "QTVRSettingsPanel.h"
#include "TbqLockableObservable.h"
#include "TorxFileFormatParams.h"

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// Puts the settings panel into a bare dialog and links it to a record that is nothing more than
// lockable, observable parameters. The tests type into the boxes or send events and then read the
// record, or read the controls to see what the record's values look like. SetUp makes record,
// dialog and panel before it links them, and TearDown takes links, record and dialog away in that
// order. Controls are mostly addressed by plain numbers, which pins their ids.
struct QtvrRecord : TbqLockableObservable
{
    TorxQtvrParams params;
};

class QtvrSettingsPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_Record = std::make_unique<QtvrRecord>();
        m_Dialog = new wxDialog(nullptr, wxID_ANY, "panel");
        m_Panel = new QTVRSettingsPanel(m_Dialog, 10480);
        // The links refer to the record's params, so the record has to exist before them and
        // outlast them; they are collected in m_Links for TearDown.
        m_Panel->LinkToParameters(&m_Record->params, m_Record.get(), m_Links);
        m_Dialog->Fit();
        m_Dialog->Show();
        PumpPending();
    }

    void TearDown() override
    {
        // A skip leaves SetUp before the dialog is made, so a null pointer here means there is
        // nothing to undo.
        if (!m_Dialog)
            return;
        // The record goes first, as in both dialogs that embed the panel.
        DeleteControlLinks(m_Links);
        m_Record.reset();
        // Destroy puts a top-level window on a list that is worked off when idle, hence the pump;
        // the panel goes with its parent.
        m_Dialog->Destroy();
        PumpPending();
    }

    wxWindow* Control(int id) const { return m_Panel->FindWindow(id); }
    wxString Text(int id) const { return static_cast<wxTextCtrl*>(Control(id))->GetValue(); }

    std::unique_ptr<QtvrRecord> m_Record;
    TbqodControlLinkList m_Links;
    wxDialog* m_Dialog = nullptr;
    QTVRSettingsPanel* m_Panel = nullptr;
};

TEST_F(QtvrSettingsPanelTest, RowsHoldTheirLabelsAndBoundValues)
{
    EXPECT_EQ(m_Panel->GetName(), "panel");
    const std::vector<std::pair<int, const char*>> labels = {
        {10744, "初始化窗口尺寸:"}, {10455, "像素"}, {10451, "自动"}, {10745, "JPEG 品质:"}, {10746, "初始值:"}};
    for (const auto& [id, label] : labels)
        EXPECT_EQ(Utf8(Control(id)->GetLabel()), label) << id;
    std::vector<std::string> statics;
    for (wxWindow* child : m_Panel->GetChildren())
        if (child->GetId() == wxID_STATIC)
            statics.push_back(Utf8(child->GetLabel()));
    EXPECT_EQ(statics, (std::vector<std::string>{"x", "像素", "立方体表面尺寸:", "%", "最小值:", "最大值:", "摇摄:",
                                                 "倾斜:", "视角:"}));
    // The values of a fresh record. The face size is left out, as the automatic mode that is on by
    // default blanks its box.
    const std::vector<std::pair<int, const char*>> values = {
        {10450, "800"}, {10453, "600"}, {10456, "70"},  {10457, "0"},   {10458, "-180"}, {10459, "180"},
        {10460, "0"},   {10461, "-90"}, {10462, "90"}, {10463, "90"}, {10464, "10"},   {10465, "120"}};
    for (const auto& [id, value] : values)
        EXPECT_EQ(Utf8(Text(id)), value) << id;
}

TEST_F(QtvrSettingsPanelTest, AutomaticSizeDisablesAndBlanksTheFaceSize)
{
    auto* automatic = static_cast<wxCheckBox*>(Control(kQtvrAutoFaceSizeId));
    EXPECT_TRUE(automatic->GetValue());
    EXPECT_FALSE(Control(kQtvrFaceSizeId)->IsEnabled());
    EXPECT_FALSE(Control(kQtvrFaceSizeUnitId)->IsEnabled());
    EXPECT_TRUE(PumpUntil([this] { return Text(kQtvrFaceSizeId).empty(); }, "a blank face size"));
    // The second untick shows that blanking leaves the stored size alone: 1000 is back after the
    // box was empty.
    for (bool ticked : {false, true, false})
    {
        automatic->SetValue(ticked);
        wxCommandEvent click(wxEVT_CHECKBOX, kQtvrAutoFaceSizeId);
        click.SetEventObject(automatic);
        click.SetInt(ticked);
        automatic->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(m_Record->params.autoCubeFaceSize, ticked);
        EXPECT_EQ(Control(kQtvrFaceSizeId)->IsEnabled(), !ticked);
        EXPECT_EQ(Control(kQtvrFaceSizeUnitId)->IsEnabled(), !ticked);
        EXPECT_TRUE(PumpUntil([&] { return Utf8(Text(kQtvrFaceSizeId)) == (ticked ? "" : "1000"); },
                              "the face size shown or blanked"));
    }
}

struct Typed
{
    int id;
    const char* text;
    const char* message; // empty: accepted
    // Returning double lets the cases share one exact comparison, whatever the field's own type.
    std::function<double(const TorxQtvrParams&)> field;
    double stored;
};

TEST_F(QtvrSettingsPanelTest, TypedValuesAreAcceptedOrRefusedWithTheLinksMessage)
{
    // The record is not reset between cases, so a refused entry is expected to leave the value
    // accepted before it: 180.5 leaves 180, and 101 leaves 100. Where nothing was typed before,
    // the default stays, as with 90 and 800.
    const std::vector<Typed> cases = {
        {10457, "180", "", [](const TorxQtvrParams& p) { return p.initialPan; }, 180},
        {10457, "180.5", "值应该不大于 180", [](const TorxQtvrParams& p) { return p.initialPan; }, 180},
        {10460, "-90", "", [](const TorxQtvrParams& p) { return p.initialTilt; }, -90},
        {10463, "0", "值应该大于 0", [](const TorxQtvrParams& p) { return p.initialFov; }, 90},
        {10463, "0.1", "", [](const TorxQtvrParams& p) { return p.initialFov; }, 0.1},
        {10456, "0", "", [](const TorxQtvrParams& p) { return p.jpegQuality; }, 0},
        {10456, "100", "", [](const TorxQtvrParams& p) { return p.jpegQuality; }, 100},
        {10456, "101", "值应该不大于 100", [](const TorxQtvrParams& p) { return p.jpegQuality; }, 100},
        {10450, "0", "值应该大于 0", [](const TorxQtvrParams& p) { return p.windowWidth; }, 800},
        // The panel does not order minimum and maximum.
        {10459, "10", "", [](const TorxQtvrParams& p) { return p.maxPan; }, 10},
        {10458, "50", "", [](const TorxQtvrParams& p) { return p.minPan; }, 50},
    };
    for (const Typed& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
        const TorxQtvrParams before = m_Record->params;
        const std::vector<RecordedMessage> shown = EnterText(Control(c.id), wxString::FromUTF8(c.text));
        EXPECT_EQ(c.field(m_Record->params), c.stored);
        if (*c.message)
        {
            // ASSERT ends the test here if no message came, before the first one is read.
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(Utf8(shown[0].message), c.message);
            EXPECT_EQ(m_Record->params, before) << "a refused entry changes nothing";
        }
        else
            EXPECT_TRUE(shown.empty());
    }
}

struct RowsCase
{
    bool quality;
    bool movie;
    bool qualityShown;
};

TEST_F(QtvrSettingsPanelTest, VisibleRowsFollowTheFlags)
{
    // The movie flag brings the quality row with it, so {false, true} shows it. The closing pair
    // repeats the first, to see that rows once visible are hidden again.
    for (const RowsCase& c : std::vector<RowsCase>{{false, false, false}, {true, false, true}, {false, true, true},
                                                   {true, true, true}, {false, false, false}})
    {
        SCOPED_TRACE(std::to_string(c.quality) + std::to_string(c.movie));
        m_Panel->SetVisibleRows(c.quality, c.movie);
        for (int id : {10745, 10456})
            EXPECT_EQ(Control(id)->IsShown(), c.qualityShown) << id;
        for (int id : {10744, 10450, 10453, 10746, 10457, 10459, 10460, 10462, 10463, 10465})
            EXPECT_EQ(Control(id)->IsShown(), c.movie) << id;
        // Neither flag touches these, so they stay in view even when both are false.
        for (int id : {10454, 10455, 10451})
            EXPECT_TRUE(Control(id)->IsShown()) << id;
    }
}
}
