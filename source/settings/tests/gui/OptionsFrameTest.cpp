// The preferences dialog: one control per option named and labelled by its key, of the kind
// of the option; accepted values stored, a cancelled dialog leaving the options file
// byte-identical, and the reset turning the nine warnings on again.
#include "OptionsFrame.h"
#include "EventPump.h"
#include "NumberFieldRefusals.h"
#include "SettingsTestSupport.h"
#include "TbqConfig.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
// These are the options the reset box writes. The reset test switches them all off first and reads
// each of them back after OK.
const char* const kWarningKeys[] = {
    "WarnHVCPWrongSettings",           "WarnSendBatchStitcherCloseProject", "WarnSendBatchStitcherTempProject",
    "WarnStitchControlPointsModified", "WarnStitchTIFF2GB",                 "WarnStitchPSD2GB",
    "WarnStitchTIFF4GB",               "WarnStitchPSD4GB",                  "WarnAlignImagesMissingCPS",
};

// Reads in binary mode, so that no newline translation can hide a difference. A file that cannot
// be opened gives an empty string, which is why the caller first asserts that the text is not
// empty.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OptionsFrameTest : public RowASettingsFixture
{
protected:
    TbqConfig& Config() { return m_Unit->GetConfig(); }

    // The search starts at the dialog, so a control of the same name in another window is not
    // picked up. A key without a control gives null, and the callers that cast the result at once
    // count on the key being there.
    static wxWindow* Option(wxDialog& dialog, const char* key)
    {
        return wxWindow::FindWindowByName(wxString::FromUTF8(key), &dialog);
    }

    // Runs ShowOptionsFrame with the action inside its loop.
    void ShowWith(ModalScript::Action action)
    {
        // The script has to exist before the dialog opens. The action must end the dialog, since
        // ShowOptionsFrame returns only after its modal loop. That also makes it fine for an
        // action to capture the caller's locals by reference. The count at the end catches a
        // dialog that did not open.
        ModalScript script({std::move(action)});
        ShowOptionsFrame(m_Unit.get(), m_Top->Get());
        EXPECT_EQ(script.Started(), 1);
    }
};

// One expected control: true in checkBox stands for a wxCheckBox, false for a wxTextCtrl.
struct OptionKind
{
    const char* key;
    bool checkBox;
};

TEST_F(OptionsFrameTest, EveryOptionHasOneControlNamedAndLabelledByItsKey)
{
    OptionsFrame dialog(m_Top->Get(), m_Unit.get());
    EXPECT_EQ(dialog.GetId(), 10198);
    EXPECT_EQ(dialog.GetSize(), wxSize(600, 600));
    const std::vector<wxString> keys = GetOptionsFrameKeys();
    std::vector<wxString> labels;
    std::vector<wxString> named;
    // The dialog's first child holds the labels and the option controls side by side. Labels are
    // told apart by the id wxID_STATIC, and what is left counts as a control. Children come in the
    // order they were created.
    for (wxWindow* child : dialog.GetChildren().front()->GetChildren())
    {
        if (child->GetId() == wxID_STATIC)
            labels.push_back(child->GetLabel());
        else
            named.push_back(child->GetName());
    }
    // Comparing ordered lists catches more than a missing key: a doubled label, a control without
    // a label or a swapped pair would fail as well.
    EXPECT_EQ(labels, keys);
    EXPECT_EQ(named, keys);
    // The main window's options, with and without a registered default, and a few of the
    // registered ones of other windows.
    const std::vector<OptionKind> expected = {
        {"ShowScriptOptimizer", true},  {"ShowScriptPreview", true},    {"ShowScriptStitch", true},
        {"CPAutoJump", true},           {"CPAutoAdd", true},            {"CPScrollLink", true},
        {"CPZoomAutoContrastEnabled", true}, {"CPZoomAutoContrastAmount", false}, {"CPZoomerWidth", false},
        {"CPZoomerHeight", false},      {"CPZoomerZoom", false},        {"ShowCPLabelsInZoomer", true},
        {"AutoAddAndLinkWithLessThan3CPs", true}, {"HideCPZoomerWhenMouseOutside", true}, {"ShowHelpBar", true},
        {"ShowToolBar", true},          {"AutoPanoApp", false},         {"RoundOffValuesWhenNotFocused", true},
        {"CPMaxTabRows", false},        {"ToolTipMode", false},         {"CPScrollBoxShowStatus", true},
        {"DisableSIMD", true},          {"ShowBalloons", true},         {"CPZoom", false},
        {"CPTabSplitterHeight", false}, {"WarnAlignImagesMissingCPS", true}, {"__DEBUG", true},
        {"AssumeFisheyeMaxMultiplier", false}, {"TemplateDir", false}, {"NumThreads", false},
    };
    for (const OptionKind& option : expected)
    {
        wxWindow* control = Option(dialog, option.key);
        ASSERT_NE(control, nullptr) << option.key;
        // Both casts are checked for each option, so a control that is neither a check box nor a
        // text box fails too.
        EXPECT_EQ(dynamic_cast<wxCheckBox*>(control) != nullptr, option.checkBox) << option.key;
        EXPECT_EQ(dynamic_cast<wxTextCtrl*>(control) != nullptr, !option.checkBox) << option.key;
    }
    // The reset box is found by its id, as it has no option key. It cannot be a direct child of
    // the container walked above, or the list of names would have one entry too many.
    EXPECT_EQ(Utf8(dialog.FindWindow(kOptionsResetWarningsId)->GetLabel()), "重置所有警告");
}

TEST_F(OptionsFrameTest, ControlsShowTheStoredValuesAndOkStoresTheEdits)
{
    // Stored before the dialog is built, so that the boxes have something other than the starting
    // values to show.
    Config().SetValue("CPZoomerZoom", 4);
    Config().SetValue("AutoPanoApp", wxString("/usr/bin/gen"));
    ShowWith([](wxDialog& shown) {
        EXPECT_EQ(Utf8(static_cast<wxTextCtrl*>(Option(shown, "CPZoomerZoom"))->GetValue()), "4");
        EXPECT_EQ(Utf8(static_cast<wxTextCtrl*>(Option(shown, "AutoPanoApp"))->GetValue()), "/usr/bin/gen");
        // This value and the two check boxes below are not set by the test, so it relies on what
        // the options give at the start.
        EXPECT_EQ(Utf8(static_cast<wxTextCtrl*>(Option(shown, "AssumeFisheyeMaxMultiplier"))->GetValue()), "1.85");
        EXPECT_TRUE(static_cast<wxCheckBox*>(Option(shown, "ShowHelpBar"))->GetValue());
        EXPECT_FALSE(static_cast<wxCheckBox*>(Option(shown, "DisableSIMD"))->GetValue());
        static_cast<wxTextCtrl*>(Option(shown, "CPZoomerZoom"))->SetValue("6");
        static_cast<wxTextCtrl*>(Option(shown, "AssumeFisheyeMaxMultiplier"))->SetValue("2.5");
        // An empty text is a proper value for a text option and must replace the stored path. In a
        // number box the same empty entry is refused.
        static_cast<wxTextCtrl*>(Option(shown, "AutoPanoApp"))->SetValue("");
        static_cast<wxCheckBox*>(Option(shown, "ShowHelpBar"))->SetValue(false);
        static_cast<wxCheckBox*>(Option(shown, "DisableSIMD"))->SetValue(true);
        ClickButton(shown, wxID_OK);
    });
    // Read back with the accessor of each option's kind: the texts \"6\" and \"2.5\" have to
    // arrive as the numbers 6 and 2.5.
    EXPECT_EQ(Config().GetValue("CPZoomerZoom").AsInt(), 6);
    EXPECT_EQ(Config().GetValue("AssumeFisheyeMaxMultiplier").AsDouble(), 2.5);
    EXPECT_EQ(Utf8(Config().GetValue("AutoPanoApp").ToString()), "");
    EXPECT_FALSE(Config().GetValue("ShowHelpBar").AsBool());
    EXPECT_TRUE(Config().GetValue("DisableSIMD").AsBool());
    EXPECT_TRUE(Config().GetValue("CPAutoJump").AsBool()) << "an untouched option keeps its value";
}

TEST_F(OptionsFrameTest, CancelLeavesTheOptionsFileByteIdentical)
{
    Config().SetValue("CPZoomerZoom", 4);
    // Brings the 4 to disk, so that the first reading is a full picture. The second flush further
    // down would then write out anything that Cancel had let through.
    Config().Flush();
    const std::string before = FileBytes(OptionsFile());
    // Two unreadable files would both give an empty string and compare equal, so the first reading
    // must have content.
    ASSERT_FALSE(before.empty());
    ShowWith([](wxDialog& shown) {
        // One edit of each sort is made: a number, a check box and the reset, which would touch
        // nine further options. None of them may reach the file.
        static_cast<wxTextCtrl*>(Option(shown, "CPZoomerZoom"))->SetValue("9");
        static_cast<wxCheckBox*>(Option(shown, "ShowToolBar"))->SetValue(false);
        static_cast<wxCheckBox*>(shown.FindWindow(kOptionsResetWarningsId))->SetValue(true);
        // Moved, so that a position saved on Cancel would differ from none stored.
        shown.Move(37, 41);
        ClickButton(shown, wxID_CANCEL);
    });
    Config().Flush();
    // The unit is destroyed before the second reading, so that anything it writes while it goes
    // away is compared as well.
    m_Unit.reset();
    EXPECT_EQ(FileBytes(OptionsFile()), before);
}

TEST_F(OptionsFrameTest, OkKeepsThePositionUnderTheFormNameAndTheNextDialogStandsThere)
{
    ShowWith([](wxDialog& shown) {
        // An odd position is chosen, so that a default placement is unlikely to give the same
        // numbers by chance.
        shown.Move(37, 41);
        ClickButton(shown, wxID_OK);
    });
    EXPECT_EQ(Config().GetValue(wxString::FromUTF8("FormPos/选项/Left")).AsInt(), 37);
    EXPECT_EQ(Config().GetValue(wxString::FromUTF8("FormPos/选项/Top")).AsInt(), 41);
    EXPECT_FALSE(Config().HasValue(wxString::FromUTF8("FormPos/选项/Width"))) << "the size is fixed";
    // This dialog is not shown: the stored position and the fixed size must already be in place
    // when the constructor returns.
    OptionsFrame again(m_Top->Get(), m_Unit.get());
    EXPECT_EQ(again.GetPosition(), wxPoint(37, 41));
    EXPECT_EQ(again.GetSize(), wxSize(600, 600));
}

TEST_F(OptionsFrameTest, ResetTurnsTheNineWarningsOnAgainOnlyWhenTicked)
{
    // The round without the tick matters as much as the other one. It shows that a plain OK leaves
    // the warnings off, which a reset that always ran would not.
    for (bool reset : {false, true})
    {
        SCOPED_TRACE(reset);
        // Switched off again in each round, so that the value expected afterwards is simply that
        // of reset: false stays false, and a tick turns it to true.
        for (const char* key : kWarningKeys)
            Config().SetValue(key, false);
        ShowWith([reset](wxDialog& shown) {
            static_cast<wxCheckBox*>(shown.FindWindow(kOptionsResetWarningsId))->SetValue(reset);
            ClickButton(shown, wxID_OK);
        });
        for (const char* key : kWarningKeys)
            EXPECT_EQ(Config().GetValue(key).AsBool(), reset) << key;
    }
}

// One edit and the variant it must become. The kind is compared as well as the value, so an int
// that came back as a text would fail even though both print alike.
struct StoredCase
{
    const char* key;
    // Typed into its text box, or ticked when empty.
    const char* typed;
    // For a check box this is also the state that gets set, as there is no typed text to convert.
    TbqVariant stored;
};

TEST_F(OptionsFrameTest, OkStoresEachOptionAsItsOwnKindAndTheFileKeepsIt)
{
    // \"4711\" is the telling case: it reads as a number, but AutoPanoApp holds a text and must
    // keep it as one. The negative height and the path with Chinese characters and a space test
    // the way through the file.
    const std::vector<StoredCase> cases = {
        {"CPZoomerZoom", "6", TbqVariant(6)},
        {"CPTabSplitterHeight", "-120", TbqVariant(-120)},
        {"AssumeFisheyeMaxMultiplier", "2.5", TbqVariant(2.5)},
        {"ShowHelpBar", nullptr, TbqVariant(false)},
        {"__DEBUG", nullptr, TbqVariant(true)},
        {"AutoPanoApp", "4711", TbqVariant(wxString("4711"))},
        {"TemplateDir", "/照片/模板 1", TbqVariant(wxString::FromUTF8("/照片/模板 1"))},
    };
    // All the edits go into one dialog and are stored by one OK, so storing one option must not
    // disturb another.
    ShowWith([&cases](wxDialog& shown) {
        for (const StoredCase& c : cases)
        {
            wxWindow* control = Option(shown, c.key);
            // A null typed text marks a check box. ShowHelpBar, for example, is set to false, the
            // value of its stored variant.
            if (c.typed)
            {
                static_cast<wxTextCtrl*>(control)->SetValue(wxString::FromUTF8(c.typed));
            }
            else
            {
                static_cast<wxCheckBox*>(control)->SetValue(c.stored.AsBool());
            }
        }
        ClickButton(shown, wxID_OK);
    });
    // ReadStore reads what is on disk, so the new values have to be written out first. Each case
    // is then checked twice, in the live options and in the file.
    Config().Flush();
    const TbqConfigValues file = ReadStore();
    for (const StoredCase& c : cases)
    {
        SCOPED_TRACE(c.key);
        const TbqVariant value = Config().GetValue(c.key);
        EXPECT_EQ(value.GetKind(), c.stored.GetKind());
        EXPECT_EQ(Utf8(value.ToString()), Utf8(c.stored.ToString()));
        const auto found = file.find(c.key);
        // The iterator is dereferenced below, so a key missing from the file has to end the test
        // here.
        ASSERT_NE(found, file.end());
        EXPECT_EQ(found->second.GetKind(), c.stored.GetKind());
        EXPECT_EQ(Utf8(found->second.ToString()), Utf8(c.stored.ToString()));
    }
}

struct InvalidEntry
{
    const char* key;
    // Typed one character after the other: the valid starts are taken while typing.
    const char* typed;
    // The whole message. It begins with the text as typed, so the message for an empty entry
    // starts with the space.
    const char* message;
};

TEST_F(OptionsFrameTest, AnInvalidEntryKeepsTheDialogOpenOnOkAndCancelIsSilent)
{
    // Each entry fails for its own reason. An int box has no use for \"4.5\", and 99999999999 is
    // larger than 2147483647. \"1e999\" is beyond the largest double, about 1.8e308, \"nan\" is
    // not finite, and \"-\" is the start of a number without digits.
    const InvalidEntry entries[] = {
        {"CPZoomerZoom", "12x", "12x 是无效的数字"},
        {"CPZoomerZoom", "4.5", "4.5 是无效的数字"},
        {"CPZoomerZoom", "99999999999", "99999999999 是无效的数字"},
        {"CPZoomerZoom", "abc", "abc 是无效的数字"},
        {"CPZoomerZoom", "", " 是无效的数字"},
        {"AssumeFisheyeMaxMultiplier", "2.5x", "2.5x 是无效的数字"},
        {"AssumeFisheyeMaxMultiplier", "1e999", "1e999 是无效的数字"},
        {"AssumeFisheyeMaxMultiplier", "nan", "nan 是无效的数字"},
        {"AssumeFisheyeMaxMultiplier", "-", "- 是无效的数字"},
    };
    // Each entry is run once with OK and once with Cancel, in a fresh dialog each time. The result
    // differs in the message and in the dialog staying open, but in both runs nothing is stored.
    for (const InvalidEntry& entry : entries)
        for (const int button : {wxID_OK, wxID_CANCEL})
        {
            SCOPED_TRACE(std::string(entry.key) + " \"" + entry.typed + "\" " + (button == wxID_OK ? "OK" : "Cancel"));
            // Set anew for every run and different from anything typed, so that a value that
            // slipped through shows up at the end, 40 in place of 31 for instance.
            Config().SetValue("CPZoomerZoom", 4);
            Config().SetValue("AssumeFisheyeMaxMultiplier", 1.75);
            Config().SetValue("CPZoomerWidth", 31);
            std::vector<RecordedMessage> told;
            bool stayedOpen = false;
            bool focusBack = false;
            wxString before;
            wxString kept;
            ShowWith([&](wxDialog& shown) {
                // A valid edit beside the invalid one, made first.
                TypeAsTheUser(static_cast<wxTextCtrl*>(Option(shown, "CPZoomerWidth")), "40");
                auto* box = static_cast<wxTextCtrl*>(Option(shown, entry.key));
                // Taken from the box itself, as the entries belong to two options whose boxes show
                // different values.
                before = box->GetValue();
                EXPECT_TRUE(FocusOn(box));
                TypeAsTheUser(box, wxString::FromUTF8(entry.typed));
                // A click on a button takes the focus before the click arrives.
                wxTEST_DIALOG(
                    {
                        FocusOn(shown.FindWindow(button));
                        ClickButton(shown, button);
                        PumpPending();
                    },
                    RecordMessageBox(told, wxID_OK, true), RecordMessageBox(told, wxID_OK, true));
                // These have to be read while the modal loop still runs. Once the dialog has
                // ended, IsModal is false whatever the button did.
                stayedOpen = shown.IsModal();
                focusBack = wxWindow::FindFocus() == box;
                kept = box->GetValue();
                // After a refused OK the dialog is still open, and ShowWith would not return. It
                // is ended with Cancel so that the cleanup itself stores nothing.
                if (stayedOpen)
                    shown.EndModal(wxID_CANCEL);
            });
            if (button == wxID_OK)
            {
                // An assertion, because the next line reads the first message.
                ASSERT_EQ(told.size(), 1u);
                EXPECT_EQ(Utf8(told[0].message), entry.message);
                EXPECT_TRUE(stayedOpen);
                EXPECT_TRUE(focusBack) << "the entry to mend has the focus";
                EXPECT_EQ(Utf8(kept), Utf8(before)) << "the value from before is back, to be mended";
            }
            else
            {
                // The first message is read only when the check fails, and then the list is not
                // empty.
                EXPECT_TRUE(told.empty()) << Utf8(told.front().message);
                EXPECT_FALSE(stayedOpen);
            }
            // Checked for both buttons. A refused OK stores nothing at all: the 40 typed into
            // CPZoomerWidth is valid but is held back along with the invalid entry.
            EXPECT_EQ(Config().GetValue("CPZoomerZoom").AsInt(), 4) << "nothing stored";
            EXPECT_EQ(Config().GetValue("AssumeFisheyeMaxMultiplier").AsDouble(), 1.75);
            EXPECT_EQ(Config().GetValue("CPZoomerWidth").AsInt(), 31) << "nor the valid edit";
        }
}

// The mouse of the display: the button takes the focus before its click comes.
TEST_F(OptionsFrameTest, ARealClickOnOkOrCancelActsAsTheButtonSays)
{
    for (const int button : {wxID_OK, wxID_CANCEL})
    {
        SCOPED_TRACE(button == wxID_OK ? "OK" : "Cancel");
        Config().SetValue("CPZoomerZoom", 4);
        std::vector<RecordedMessage> told;
        bool stayedOpen = false;
        bool focusBack = false;
        ShowWith([&](wxDialog& shown) {
            auto* box = static_cast<wxTextCtrl*>(Option(shown, "CPZoomerZoom"));
            EXPECT_TRUE(FocusOn(box));
            TypeAsTheUser(box, "12x");
            wxWindow* target = shown.FindWindow(button);
            wxUIActionSimulator simulator;
            // The top left corner in screen coordinates plus half the size is the middle of the
            // button. The move is pumped through first, so that the button has seen the pointer
            // before the click.
            simulator.MouseMove(target->GetScreenRect().GetPosition() + target->GetSize() / 2);
            PumpPending();
            // A simulated click arrives through the display's event queue at some later time, so
            // each button waits for its own result. OK waits until the message was told and the
            // focus is back on the box, Cancel until the modal loop has ended.
            wxTEST_DIALOG(
                {
                    simulator.MouseClick();
                    if (button == wxID_OK)
                        PumpUntil([&] { return !told.empty() && wxWindow::FindFocus() == box; }, "the message");
                    else
                        PumpUntil([&] { return !shown.IsModal(); }, "the dialog's end");
                    PumpPending();
                },
                RecordMessageBox(told, wxID_OK, true), RecordMessageBox(told, wxID_OK, true));
            stayedOpen = shown.IsModal();
            focusBack = wxWindow::FindFocus() == box;
            if (stayedOpen)
                shown.EndModal(wxID_CANCEL);
        });
        // OK gives exactly one message, although losing the focus and pressing the button could
        // each have caused one. Cancel gives none, even though the box loses the focus to it too.
        EXPECT_EQ(told.size(), button == wxID_OK ? 1u : 0u);
        EXPECT_EQ(stayedOpen, button == wxID_OK);
        if (button == wxID_OK)
        {
            EXPECT_TRUE(focusBack);
        }
        EXPECT_EQ(Config().GetValue("CPZoomerZoom").AsInt(), 4);
    }
}

TEST_F(OptionsFrameTest, LeavingAnInvalidEntryForAnotherOnePutsBackTheValueFromBefore)
{
    Config().SetValue("CPZoomerZoom", 4);
    std::vector<RecordedMessage> told;
    wxString shownAfter;
    ShowWith([&](wxDialog& shown) {
        auto* box = static_cast<wxTextCtrl*>(Option(shown, "CPZoomerZoom"));
        EXPECT_TRUE(FocusOn(box));
        TypeAsTheUser(box, "12x");
        // Here the focus goes to another option's box and not to a button, so the message comes
        // from leaving the entry alone.
        wxTEST_DIALOG(
            {
                FocusOn(Option(shown, "CPZoomerWidth"));
                PumpPending();
            },
            RecordMessageBox(told, wxID_OK, true));
        shownAfter = box->GetValue();
        // This OK goes through, because the box already shows a valid value again.
        ClickButton(shown, wxID_OK);
    });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(Utf8(told[0].message), "12x 是无效的数字");
    // While typing \"12x\" the box passed through 1 and 12, both valid starts. Going back to the
    // last valid text would give 12, but the value from before the edit is 4.
    EXPECT_EQ(Utf8(shownAfter), "4") << "not the valid start of what was typed";
    EXPECT_EQ(Config().GetValue("CPZoomerZoom").AsInt(), 4) << "what the box showed when OK was pressed";
}

// Every number the dialog offers, with the range its option can work with: the lowest and
// highest value taken (nothing where the option takes every whole number of 32 bits or any
// finite number), and for each side the first value refused with its message.
struct NumberRange
{
    // The values are kept as texts because they are typed into the boxes, and because some, such
    // as 2147483648, do not fit the option's own type.
    const char* key;
    const char* lowest;
    const char* below;
    const char* belowMessage;
    const char* highest;
    const char* above;
    const char* aboveMessage;
};

// There are two sorts of refusal. A limit of the option is named in the message, as for -1 in
// ToolTipMode. A value the type cannot hold is called no number at all, as for 2147483648, one
// more than the largest int of 32 bits. The test of the ranges tells the two apart by the message
// text, so the wording here matters.
const NumberRange kNumberRanges[] = {
    // 2 and above show the tooltips too.
    {"ToolTipMode", "0", "-1", "值应该不少于 0", "2147483647", "2147483648", "2147483648 是无效的数字"},
    {"CPZoomerWidth", "1", "-5", "值应该不少于 1", "1000", "1001", "值应该不大于 1000"},
    {"CPZoomerHeight", "1", "0", "值应该不少于 1", "1000", "1001", "值应该不大于 1000"},
    {"CPZoomerZoom", "1", "0", "值应该不少于 1", "20", "21", "值应该不大于 20"},
    {"CPZoom", "-20", "-21", "值应该不少于 -20", "20", "21", "值应该不大于 20"},
    {"CPZoomAutoContrastAmount", "0", "-1", "值应该不少于 0", "100", "101", "值应该不大于 100"},
    {"CPMaxTabRows", "1", "0", "值应该不少于 1", "100", "101", "值应该不大于 100"},
    {"CPAutoBlockSize1", "1", "0", "值应该不少于 1", "100", "101", "值应该不大于 100"},
    {"CPAutoDeviation1", "0", "-1", "值应该不少于 0", "1000", "1001", "值应该不大于 1000"},
    {"CPAutoThreshold1", "0", "-1", "值应该不少于 0", "100", "101", "值应该不大于 100"},
    {"PanoEditorWindowColor", "0", "-1", "值应该不少于 0", "16777215", "16777216", "值应该不大于 16777215"},
    {"PanoEditorPanoBackgroundColor", "0", "-1", "值应该不少于 0", "16777215", "16777216", "值应该不大于 16777215"},
    {"PanoEditorMaxTabRows", "1", "0", "值应该不少于 1", "100", "101", "值应该不大于 100"},
    {"CPGeneratorNumCPsPerImagePair", "1", "0", "值应该不少于 1", "10000", "10001", "值应该不大于 10000"},
    // 0 or less: no limit.
    {"CPGeneratorNumCPsPerProject", "-2147483648", "-2147483649", "-2147483649 是无效的数字", "2147483647", "2147483648",
     "2147483648 是无效的数字"},
    {"AssumeFisheyeMaxFocalLength", "0", "-1", "值应该不少于 0", "2147483647", "2147483648", "2147483648 是无效的数字"},
    {"AssumeFisheyeMaxEquivFocalLength", "0", "-1", "值应该不少于 0", "2147483647", "2147483648",
     "2147483648 是无效的数字"},
    {"AssumeFisheyeMaxMultiplier", "0", "-0.5", "值应该不少于 0", "1e308", "1e309", "1e309 是无效的数字"},
    {"AutoAddRelatedImagesThreshold", "0", "-1", "值应该不少于 0", "2147483647", "2147483648", "2147483648 是无效的数字"},
    // -1 (or 0) is one worker per processor.
    {"NumThreads", "-1", "-2", "值应该不少于 -1", "1024", "1025", "值应该不大于 1024"},
    {"MaxRamPercentage", "1", "0", "值应该不少于 1", "100", "101", "值应该不大于 100"},
    {"MaxDiskConcurrency", "-1", "-2", "值应该不少于 -1", "1024", "1025", "值应该不大于 1024"},
    {"PhiloSphereWidth", "100", "99", "值应该不少于 100", "24999", "25000", "值应该不大于 24999"},
    {"PhiloSphereJPEGQuality", "0", "-1", "值应该不少于 0", "100", "101", "值应该不大于 100"},
    {"CrashReportPort", "1", "0", "值应该不少于 1", "65535", "65536", "值应该不大于 65535"},
    {"LicenseAcceptedVersion", "0", "-1", "值应该不少于 0", "2147483647", "2147483648", "2147483648 是无效的数字"},
    {"UpdateCheckPort", "1", "0", "值应该不少于 1", "65535", "65536", "值应该不大于 65535"},
    // The list's height is held between its smallest and the page's room when applied.
    {"CPTabSplitterHeight", "-2147483648", "-2147483649", "-2147483649 是无效的数字", "2147483647", "2147483648",
     "2147483648 是无效的数字"},
};

// The options whose box holds a text, not a number.
const char* const kTextOptions[] = {"AutoPanoApp", "TemplateDir", "BatchListDir", "CrashReportHost", "UpdateCheckHost"};

// Comparing the two sets works both ways: a new number option without a row fails, and so does a
// row whose option is no longer offered. The other tests of the ranges can then rely on the table
// being complete.
TEST_F(OptionsFrameTest, EveryNumberBoxIsInTheTableOfRanges)
{
    OptionsFrame dialog(m_Top->Get(), m_Unit.get());
    std::set<std::string> numbers;
    for (const wxString& key : GetOptionsFrameKeys())
    {
        // Check boxes are passed over here. The temporary string lives until the end of the whole
        // condition, so the pointer into it is good for the search.
        if (!dynamic_cast<wxTextCtrl*>(Option(dialog, key.utf8_string().c_str())))
            continue;
        const std::string name = key.utf8_string();
        // Text and number options both use a wxTextCtrl, so the control cannot tell them apart. A
        // new text option has to be added to kTextOptions, or it is counted as a number without a
        // row.
        if (std::find(std::begin(kTextOptions), std::end(kTextOptions), name) == std::end(kTextOptions))
            numbers.insert(name);
    }
    std::set<std::string> ranged;
    for (const NumberRange& range : kNumberRanges)
        ranged.insert(range.key);
    EXPECT_EQ(numbers, ranged);
}

// A value outside the range, and a number that is not finite, is refused as a text that is no
// number is: OK keeps the dialog open with the focus on the box, which shows its value from
// before again, and the message names the limit; nothing is stored. The limits themselves are
// taken.
TEST_F(OptionsFrameTest, ValuesOutsideTheirRangeAndNonFiniteNumbersAreRefused)
{
    for (const NumberRange& range : kNumberRanges)
    {
        SCOPED_TRACE(range.key);
        // Where both ends are limits, the message names the whole range on a second line.
        const bool twoLimits = std::string(range.aboveMessage).find("是无效的数字") == std::string::npos;
        // For CPZoomerZoom, whose upper message names a limit, this adds a second line giving the
        // range 1 to 20. ToolTipMode is bounded by its type at the upper end and gets nothing. The
        // same addition goes to both messages of a row.
        const std::string named =
            twoLimits ? std::string("\n允许的范围: ") + range.lowest + " 到 " + range.highest : std::string();
        const NumberFieldRange box{0, range.key, range.below, range.belowMessage + named, range.above,
                                   range.aboveMessage + named};
        // Kept as it was before the dialog, as the options have different starting values.
        // Comparing the texts later suits ints and doubles alike.
        const TbqVariant stored = Config().GetValue(range.key);
        ShowWith([&](wxDialog& shown) {
            ExpectRefusals(shown, box);
            // After the refusals the box shows its earlier value again, so this OK must be
            // accepted and stores that same value.
            ClickButton(shown, wxID_OK);
        });
        EXPECT_EQ(Config().GetValue(range.key).ToString(), stored.ToString()) << "nothing new stored";
    }

    // All the lowest values go into one dialog and all the highest into another, so the limits
    // also have to be accepted together.
    for (const bool lowest : {true, false})
    {
        SCOPED_TRACE(lowest ? "lowest" : "highest");
        ShowWith([&](wxDialog& shown) {
            for (const NumberRange& range : kNumberRanges)
                static_cast<wxTextCtrl*>(Option(shown, range.key))
                    ->SetValue(wxString::FromUTF8(lowest ? range.lowest : range.highest));
            ClickButton(shown, wxID_OK);
            // A refused limit leaves the dialog open. It is reported and the dialog ended by hand,
            // so that the test fails and does not hang.
            if (shown.IsModal())
            {
                ADD_FAILURE() << "a limit was refused";
                shown.EndModal(wxID_CANCEL);
            }
        });
        // The expected number is parsed from the same text that was typed. Ints of 32 bits fit a
        // double exactly, so the comparison needs no tolerance, and 1e308 is still finite.
        for (const NumberRange& range : kNumberRanges)
            EXPECT_EQ(Config().GetValue(range.key).AsDouble(), std::strtod(lowest ? range.lowest : range.highest, nullptr))
                << range.key;
    }
}

TEST_F(OptionsFrameTest, Screenshot)
{
    auto* dialog = new OptionsFrame(m_Top->Get(), m_Unit.get());
    dialog->Show();
    TAKE_SCREENSHOT(dialog, "OptionsFrame");
    // Destroy only queues a top-level window for deletion. The pump after it lets the deletion
    // happen while the parent window and the data unit still exist.
    dialog->Destroy();
    PumpPending();
}
}
