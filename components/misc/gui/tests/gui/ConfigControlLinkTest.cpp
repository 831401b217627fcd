// Option-key links of a settings dialog: what each control shows of the store, what leaving a
// control and accepting the dialog store, and the messages for invalid entries.
#include "EventPump.h"
#include "FileTestSupport.h"
#include "GuiTestMain.h"
#include "ModalDialogs.h"
#include "TbqConfig.h"
#include "TbqConfigControlLink.h"
#include "TbqConfigLinkSet.h"
#include "TbqVariant.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Links the controls of a frame to keys of a TbqConfig and checks what passes between them. A test
// stores values, calls Link, which makes the controls show them, then changes the controls and
// ends with Accept or TypeAndLeave, which run the transfer while message boxes are recorded
// instead of waiting for a user. What the store holds afterwards is the result. The ids below tie
// a table row to its control, and the configuration lives in a temporary folder for the length of
// one test.
enum
{
    kNumber = 200,
    kText,
    kInteger,
    kChoice,
    kSlider,
    kCheck,
    kLabel,
    kButton,
};

class ConfigControlLinkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        // Set before the configuration is created, so that one placed by this variable lands in
        // the temporary folder and not among the user's own settings.
        environment.Set("XDG_CONFIG_HOME", folder.Native("cfg").c_str());
        config = std::make_unique<TbqConfig>("Orvex", false, true);
        frame = new wxFrame(nullptr, wxID_ANY, "settings", wxPoint(40, 40), wxSize(400, 320));
        auto* panel = new wxPanel(frame);
        number = new wxTextCtrl(panel, kNumber, "", wxPoint(5, 5));
        text = new wxTextCtrl(panel, kText, "", wxPoint(5, 40));
        integer = new wxTextCtrl(panel, kInteger, "", wxPoint(5, 75));
        choice = new wxChoice(panel, kChoice, wxPoint(5, 110));
        for (const char* item : {"a", "b", "c"})
            choice->Append(item);
        slider = new wxSlider(panel, kSlider, 0, 0, 50, wxPoint(5, 145), wxSize(150, -1));
        check = new wxCheckBox(panel, kCheck, "check", wxPoint(5, 180));
        label = new wxStaticText(panel, kLabel, "", wxPoint(5, 210));
        new wxButton(panel, kButton, "button", wxPoint(200, 5));
        frame->Show();
        PumpUntil([this] { return number->IsShownOnScreen(); }, "the controls on screen");
    }
    void TearDown() override
    {
        // The set was built on the frame's controls, so it goes before the frame does.
        links.reset();
        if (frame)
            frame->Destroy();
        PumpPending();
    }

    void Link(const std::vector<TbqConfigLinkDef>& rows)
    {
        // The assignment drops the previous set before AddLinks runs, so a test that links again
        // in a loop never has two sets working on the same control.
        links = std::make_unique<TbqConfigLinkSet>(*config);
        links->AddLinks(rows.data(), static_cast<int>(rows.size()), frame);
    }

    // Accepting the dialog; returns the messages shown.
    std::vector<RecordedMessage> Accept()
    {
        std::vector<RecordedMessage> shown;
        wxTEST_DIALOG(links->TransferFromControls(), RecordMessageBox(shown, wxID_OK, true));
        return shown;
    }

    // Types into the box (a start of the text first, when given), then moves the focus on;
    // returns the messages shown.
    std::vector<RecordedMessage> TypeAndLeave(wxTextCtrl* box, const wxString& typed, const wxString& then = wxString())
    {
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and so does not
        // compile in a function that returns one.
        EXPECT_TRUE(FocusOn(box));
        // SetValue sends a text event, which ChangeValue would not, so the link hears this as
        // typing.
        box->SetValue(typed);
        if (!then.empty())
            box->SetValue(then);
        std::vector<RecordedMessage> shown;
        // The link looks where the focus went once it is there, after the focus event.
        wxTEST_DIALOG(
            {
                FocusOn(box == text ? integer : text);
                PumpPending();
            },
            RecordMessageBox(shown, wxID_OK, true));
        return shown;
    }

    // Members are destroyed from the last to the first: the links before the configuration they
    // refer to, the configuration before the variable is put back, and the folder after these.
    TemporaryFolder folder;
    ScopedEnvironment environment;
    std::unique_ptr<TbqConfig> config;
    std::unique_ptr<TbqConfigLinkSet> links;
    wxFrame* frame = nullptr;
    wxTextCtrl* number = nullptr;
    wxTextCtrl* text = nullptr;
    wxTextCtrl* integer = nullptr;
    wxChoice* choice = nullptr;
    wxSlider* slider = nullptr;
    wxCheckBox* check = nullptr;
    wxStaticText* label = nullptr;
};

TEST_F(ConfigControlLinkTest, StoredValuesShowAndReadBackByKind)
{
    config->SetValue("Opt/Number", TbqVariant(0.125));
    config->SetValue("Opt/Text", TbqVariant(wxString::FromUTF8("全景")));
    config->SetValue("Opt/Integer", TbqVariant(-7));
    config->SetValue("Opt/Choice", TbqVariant(2));
    config->SetValue("Opt/Slider", TbqVariant(33));
    config->SetValue("Opt/Check", TbqVariant(true));
    config->SetValue("Opt/Label", TbqVariant(12));
    Link({{kNumber, "Opt/Number", bqclNumber},
          {kText, "Opt/Text", bqclByControl},
          {kInteger, "Opt/Integer", bqclInteger},
          {kChoice, "Opt/Choice", bqclByControl},
          {kSlider, "Opt/Slider", bqclByControl},
          {kCheck, "Opt/Check", bqclByControl},
          {kLabel, "Opt/Label", bqclInteger},
          {kButton, "Opt/Button", bqclByControl},
          {999, "Opt/Missing", bqclInteger}});
    ASSERT_EQ(links->GetLinks().size(), 8u) << "the row without a control is skipped";
    EXPECT_EQ(number->GetValue(), "0.125");
    EXPECT_EQ(text->GetValue(), wxString::FromUTF8("全景"));
    EXPECT_EQ(integer->GetValue(), "-7");
    EXPECT_EQ(choice->GetSelection(), 2);
    EXPECT_EQ(slider->GetValue(), 33);
    EXPECT_TRUE(check->GetValue());
    EXPECT_EQ(label->GetLabel(), "12");
    // Links keep the order of the rows, so index 7 is the button, the eighth row.
    EXPECT_EQ(links->GetLinks()[7]->GetKind(), bqclByControl) << "a button fits no kind";

    number->SetValue("2.5");
    text->SetValue("abc");
    integer->SetValue("41");
    // Setting a choice or a check box from code sends no event, so accepting has to read the
    // controls itself to find these values.
    choice->SetSelection(1);
    slider->SetValue(7);
    check->SetValue(false);
    // Static text is for showing: the table below expects 12 in the store and not this 99.
    label->SetLabel("99");
    EXPECT_TRUE(Accept().empty());
    const struct
    {
        const char* key;
        int kind;
        wxString value;
    } expected[] = {{"Opt/Number", TbqVariant::Double, "2.5"}, {"Opt/Text", TbqVariant::String, "abc"},
                    {"Opt/Integer", TbqVariant::Int, "41"},    {"Opt/Choice", TbqVariant::Int, "1"},
                    {"Opt/Slider", TbqVariant::Int, "7"},      {"Opt/Check", TbqVariant::Bool, "0"},
                    {"Opt/Label", TbqVariant::Int, "12"}};
    for (const auto& row : expected)
    {
        SCOPED_TRACE(row.key);
        const TbqVariant stored = config->GetValue(row.key);
        EXPECT_EQ(stored.GetKind(), row.kind);
        EXPECT_EQ(stored.ToString(), row.value);
    }
    EXPECT_FALSE(config->HasValue("Opt/Button"));
}

TEST_F(ConfigControlLinkTest, AcceptingUntouchedNumbersKeepsEveryDigit)
{
    // More digits than the box shows. Storing the shown 0.123456789 would lose the rest, so
    // accepting must notice that the text still stands for the stored number.
    const double stored = 0.12345678912345678;
    config->SetValue("Opt/Number", TbqVariant(stored));
    Link({{kNumber, "Opt/Number", bqclNumber}});
    EXPECT_EQ(number->GetValue(), "0.123456789");
    EXPECT_TRUE(Accept().empty());
    EXPECT_EQ(config->GetValue("Opt/Number").AsDouble(), stored);

    // Typing something else and then the shown text again counts as unchanged too, and the long
    // value stays.
    number->SetValue("5");
    number->SetValue("0.123456789");
    EXPECT_TRUE(Accept().empty());
    EXPECT_EQ(config->GetValue("Opt/Number").AsDouble(), stored) << "the shown text stands for the stored value";
}

TEST_F(ConfigControlLinkTest, AChoiceWithoutItemForTheStoredValueKeepsIt)
{
    // The choice has items 0 to 2, so 7 selects nothing. Accepting must not store that missing
    // selection over the 7; a real selection made later is stored.
    config->SetValue("Opt/Choice", TbqVariant(7));
    Link({{kChoice, "Opt/Choice", bqclByControl}});
    EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
    EXPECT_TRUE(Accept().empty());
    EXPECT_EQ(config->GetValue("Opt/Choice").AsInt(), 7);
    choice->SetSelection(1);
    EXPECT_TRUE(Accept().empty());
    EXPECT_EQ(config->GetValue("Opt/Choice").AsInt(), 1);
}

TEST_F(ConfigControlLinkTest, LeavingAnInvalidEntryRestoresTheValueFromBefore)
{
    config->SetValue("Opt/Number", TbqVariant(1.5));
    // The row sets a minimum of 0 that is itself not allowed, hence the refusal of 0 further down,
    // while 0.5 passes.
    Link({{kNumber, "Opt/Number", bqclNumber, 0, true, false}, {kText, "Opt/Text", bqclText}});
    // Its valid start, 3, is no value of the user's.
    std::vector<RecordedMessage> shown = TypeAndLeave(number, "3", "30x");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, wxString::FromUTF8("30x 是无效的数字"));
    EXPECT_EQ(number->GetValue(), "1.5");
    // A readable number this time, refused by the limit and not by the parser, so the message
    // names the limit.
    shown = TypeAndLeave(number, "0");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, wxString::FromUTF8("值应该大于 0"));
    EXPECT_EQ(shown[0].caption, wxTheApp->GetAppName());
    EXPECT_EQ(shown[0].style & (wxICON_MASK | wxOK), wxICON_ERROR | wxOK);
    EXPECT_EQ(number->GetValue(), "1.5");
    EXPECT_TRUE(TypeAndLeave(number, "0.5").empty());
    EXPECT_EQ(number->GetValue(), "0.5");
    EXPECT_TRUE(Accept().empty());
    EXPECT_EQ(config->GetValue("Opt/Number").AsDouble(), 0.5);
}

// A valid start of the entry ("12" of "12abc") is no value of the user's: accepting stores
// the value from before again.
TEST_F(ConfigControlLinkTest, AcceptingNamesTheInvalidTextAndStoresNothingNew)
{
    struct Case
    {
        const char* locale;
        int kind;
        const char* valid;
        const char* invalid;
    };
    // Integers end at the 32-bit limits, and numbers must be finite. Under the German locale the
    // point stays the separator, so 0,5 is refused although that locale writes it so, and 1e3 is
    // no integer in spite of its whole value.
    const Case cases[] = {{"C", bqclInteger, "12", "abc"},
                          {"C", bqclInteger, "2147483647", "2147483648"},
                          {"C", bqclInteger, "-2147483648", "-2147483649"},
                          {"C", bqclNumber, "0.25", "nan"},
                          {"C", bqclNumber, "0.25", "1e999"},
                          {"de_DE.UTF-8", bqclNumber, "0.75", "0,5"},
                          {"de_DE.UTF-8", bqclInteger, "3", "1e3"}};
    // Copied into a string, because the next setlocale call may overwrite the text this pointer
    // leads to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.locale) + " " + c.invalid);
        if (!std::setlocale(LC_ALL, c.locale))
        {
            ADD_FAILURE() << "the locale " << c.locale << " is not installed";
            continue;
        }
        const TbqVariant stored = c.kind == bqclInteger ? TbqVariant(5) : TbqVariant(0.5);
        config->SetValue("Opt/Value", stored);
        // One box serves both kinds, the row's kind deciding how its text is read. The second link
        // holds a valid text and must add no message of its own.
        Link({{kInteger, "Opt/Value", c.kind}, {kText, "Opt/Other", bqclText}});
        integer->SetValue(c.valid);
        integer->SetValue(c.invalid);
        const std::vector<RecordedMessage> shown = Accept();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message, wxString(c.invalid) + wxString::FromUTF8(" 是无效的数字"));
        EXPECT_EQ(config->GetValue("Opt/Value").ToString(), stored.ToString());
        std::setlocale(LC_ALL, before.c_str());
    }
    std::setlocale(LC_ALL, before.c_str());
}

TEST_F(ConfigControlLinkTest, UnchangedValuesAreNotShownAgain)
{
    config->SetValue("Opt/Choice", TbqVariant(1));
    config->SetValue("Opt/Text", TbqVariant(wxString("same")));
    Link({{kChoice, "Opt/Choice", bqclByControl}, {kText, "Opt/Text", bqclText}});
    int textEvents = 0;
    // Bound after Link, so the event of the first showing is not counted. Showing the same text
    // again with SetValue would send an event and raise the count.
    text->Bind(wxEVT_TEXT, [&](wxCommandEvent& event) {
        ++textEvents;
        event.Skip();
    });
    for (const auto& link : links->GetLinks())
        link->UpdateControl();
    EXPECT_EQ(textEvents, 0);
    EXPECT_EQ(choice->GetSelection(), 1);
}
}
